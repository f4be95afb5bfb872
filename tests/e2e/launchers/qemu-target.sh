#!/bin/bash
# A target's dynamically linked programs under qemu-user, with the target's
# own libfaketime preloaded into the emulated program.
#   QEMU              qemu-user for the target, on its cpu model, with the
#                     target's root and libraries (cmake/qemu.cmake)
#   FAKETIME_LIBRARY  the target's libfaketime.so.1
#   CLOCK_FAILS_LIBRARY  a preload for the target whose clock fails
#   TIME64_BRIDGE     time64_bridge.cpp's library, on a 32-bit target whose
#                     libfaketime fakes only the 32-bit clock; past 2038 it
#                     gives the instant, which such a libfaketime cannot
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

read -ra qemu <<<"$QEMU"
[ "$empty_argv" = 1 ] && qemu+=(-0 '')
set_env=()
if [ "$date" = fails ]; then
	set_env=("LD_PRELOAD=$CLOCK_FAILS_LIBRARY")
elif [ "$date" != now ]; then
	set_env=("LD_PRELOAD=${TIME64_BRIDGE:+$TIME64_BRIDGE:}$FAKETIME_LIBRARY" "${faked[@]}")
	if [ -n "${TIME64_BRIDGE:-}" ]; then
		seconds=$(env "${tz[@]}" date -d "$date" +%s) || exit 2
		[ "$seconds" -gt 2147483647 ] && set_env+=("TIME64_BRIDGE_SECONDS=$seconds")
	fi
fi
qemu_env=()
[ ${#set_env[@]} -gt 0 ] && qemu_env=("QEMU_SET_ENV=$(
	IFS=,
	echo "${set_env[*]}"
)")
"${isolation[@]}" env "${tz[@]}" "${qemu_env[@]}" "${qemu[@]}" "$program" "$@"
