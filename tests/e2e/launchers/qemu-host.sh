#!/bin/bash
# Static programs of any processor, which load no library: qemu-user runs
# them and reads the clock for them, with the build machine's libfaketime
# preloaded into qemu.
#   QEMU              qemu-user for the programs' processor (qemu-x86_64 too),
#                     on its cpu model (cmake/qemu.cmake)
#   FAKETIME_LIBRARY  the build machine's libfaketime.so.1
#   CLOCK_FAILS_LIBRARY  a preload for the build machine whose clock fails,
#                     in qemu, which then fails the programs' clock calls
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

read -ra qemu <<<"$QEMU"
# qemu-user cannot start a program with no argument at all; -0 '' gives
# what Linux 5.18 and later give such a program, one empty argument.
[ "$empty_argv" = 1 ] && qemu+=(-0 '')
case $date in
now) preload=() ;;
fails) preload=("LD_PRELOAD=$CLOCK_FAILS_LIBRARY") ;;
*) preload=("LD_PRELOAD=$FAKETIME_LIBRARY" "${faked[@]}") ;;
esac
"${isolation[@]}" env "${tz[@]}" "${preload[@]}" "${qemu[@]}" "$program" "$@"
