#!/bin/bash
# End-to-end tests of the Windows programs in wine's cmd.exe, from real batch
# files. wine runs under libfaketime with a running clock and inherits the
# fake date.
#
# usage: windows.sh BINDIR     (holding dayofmonth.exe and dayofweek.exe)
#   WINE, WINESERVER  the wine loader and server
#   WINEPREFIX        a prefix made beforehand (wine-prefix.sh)
set -u
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
with_errorlevel_variable=1
# shellcheck source=batch.sh
. "$here/batch.sh"

bin=$1
export WINEDEBUG=-all

run_interpreter() {
	cp "$bin/dayofmonth.exe" "$bin/dayofweek.exe" "$1/"
	# A server left from another date would keep that date's clock.
	"$WINESERVER" -k 2>/dev/null
	(cd "$1" && timeout 120 faketime -m "$2" "$WINE" cmd /c TEST.BAT >"$1/wine.log" 2>&1) ||
		{
			echo "wine failed:"
			tail -n 20 "$1/wine.log"
		}
	"$WINESERVER" -k 2>/dev/null
}

common_rows

# The full name, and the idiom's reason: a missing program sets 9009, which
# IF ERRORLEVEL 1 alone would take for a match.
on '2026-03-15 20:00:00'
r 1 'dayofmonth.exe 15'
r 1 'DAYOFWEEK.EXE 0'
r 9009 'nosuchprogram 15 2>NUL'

run_batches
finish
