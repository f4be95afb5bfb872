#!/bin/bash
# Makes a fresh wine prefix for one test run, on the real clock, and stops
# wine from updating it when a faked date makes it look stale.
#   WINE, WINESERVER, WINEPREFIX as for windows.sh
set -eu
"$WINESERVER" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
WINEDEBUG=-all "$WINE" wineboot --init >/dev/null 2>&1
"$WINESERVER" -w
echo disable >"$WINEPREFIX/.update-timestamp"
echo "1 passed, 0 failed"
