#!/bin/bash
# Programs whose clock calls are system calls that qemu-user makes for them:
# static programs of any processor, which load no library, and a target's
# that qemu gives no vDSO (riscv64, which Debian has no libfaketime of).
# qemu runs them with the build machine's libfaketime preloaded into it,
# and the programs' own loader, if any, never sees it.
#   QEMU              qemu-user for the programs' processor (qemu-x86_64 too),
#                     on its cpu model, with the target's root and libraries
#                     for a program that loads them (cmake/qemu.cmake)
#   FAKETIME_LIBRARY  the build machine's libfaketime.so.1
#   CLOCK_FAILS_LIBRARY  a preload for the build machine whose clock fails,
#                     in qemu, which then fails the programs' clock calls
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

read -ra qemu <<<"$QEMU"
qemu+=(-U LD_PRELOAD)
# qemu-user cannot start a program with no argument at all; -0 '' gives
# what Linux 5.18 and later give such a program, one empty argument.
[ "$empty_argv" = 1 ] && qemu+=(-0 '')
case $date in
now) preload=() ;;
fails) preload=("LD_PRELOAD=$CLOCK_FAILS_LIBRARY") ;;
*) preload=("LD_PRELOAD=$FAKETIME_LIBRARY" "${faked[@]}") ;;
esac
"${isolation[@]}" env "${tz[@]}" "${preload[@]}" "${qemu[@]}" "$program" "$@"
