#!/bin/bash
# wine and its server in the i386 root (wine32-root.sh), for the 32-bit
# Windows programs. Each call runs in mount and PID namespaces of its own,
# with its own /proc, /dev/shm and /tmp, and the build tree bound in at its
# own path, so that every path means inside what it means outside. Nothing of
# i386 touches the host, and no 64-bit process is faked: one would share
# libfaketime's semaphore with the 32-bit ones, whose layout differs, and
# they would wait on it for ever.
#   wine32/wine ARGS..., wine32/wineserver ARGS...  (links to this script,
#                  which takes the program from the name it is called by)
#   I386_ROOT      the root
#   WINE32_BIND    the directory bound in at the same path (a build tree)
#   WINE32_BRIDGE  fixtures/time64_bridge_i386.cpp's library, under it
#   FAKETIME       @DATE, if set: the clocks of the 32-bit processes start at
#                  the local time DATE and run on (libfaketime for the
#                  32-bit calls, the bridge for the 64-bit ones)
set -u
# shellcheck source=../lib/isolated.sh
. "$(dirname "$(readlink -f "$0")")/../lib/isolated.sh"
case ${0##*/} in
wine) program=/usr/lib/wine/wine ;;
# Each call of wine has a server of its own, which ends with it (below):
# there is none left for wineserver -k or -w to reach.
wineserver) exit 0 ;;
*)
	echo "usage: wine32/wine ARGS... or wine32/wineserver ARGS..." >&2
	exit 2
	;;
esac
faked=()
if [ -n "${FAKETIME:-}" ]; then
	start=$(date -d "${FAKETIME#@}" +%s) || exit 2
	faked=("LD_PRELOAD=$WINE32_BRIDGE:/usr/lib/i386-linux-gnu/faketime/libfaketimeMT.so.1"
		"BRIDGE_START_SECONDS=$start")
fi
# Inside: the server starts first, persisting no longer than its last
# client, and the call ends once the server has: it writes the registry as
# it ends, and the end of the PID namespace would kill it first.
# shellcheck disable=SC2016 # expanded by the shell inside
inside='cd "$1" || exit 2
shift
/usr/lib/wine/wineserver32 -p0
"$@"
status=$?
/usr/lib/wine/wineserver32 -w
exit $status'
# shellcheck disable=SC2016 # expanded by the shell of the namespace
namespaced --pid --fork -- sh -c '
	root=$1 bind=$2
	shift 2
	mount -t proc proc "$root/proc" &&
		mount -t tmpfs daytest-shm "$root/dev/shm" &&
		mount -t tmpfs daytest-tmp "$root/tmp" &&
		mkdir -p "$root$bind" && mount --bind "$bind" "$root$bind" &&
		exec chroot "$root" "$@"' sh "$I386_ROOT" "$WINE32_BIND" \
	env -u LD_PRELOAD "${faked[@]}" sh -c "$inside" sh "$PWD" "$program" "$@"
