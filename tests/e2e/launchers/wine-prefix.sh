#!/bin/bash
# Makes a fresh wine prefix for one test run, on the real clock, and stops
# wine from updating it when a faked date makes it look stale; then checks
# what it made: wineboot's status, the registry it wrote, cmd.exe, and the
# stop of the updates.
#   WINE, WINESERVER, WINEPREFIX as for windows.sh
set -u
# shellcheck source=../lib/lib.sh
. "$(dirname "$0")/../lib/lib.sh"
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
WINEDEBUG=-all "$WINE" wineboot --init >"$scratch/wineboot" 2>&1
status=$?
expect "wineboot --init: status $status: $(tail -n 3 "$scratch/wineboot")" test "$status" = 0
"$WINESERVER" -w
for file in system.reg user.reg drive_c/windows/system32/cmd.exe; do
	expect "no $file in $WINEPREFIX" test -s "$WINEPREFIX/$file"
done
echo disable >"$WINEPREFIX/.update-timestamp"
expect "$WINEPREFIX/.update-timestamp does not stop the updates" \
	test "$(cat "$WINEPREFIX/.update-timestamp" 2>/dev/null)" = disable
finish
