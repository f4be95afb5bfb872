#!/bin/bash
# End-to-end tests of the Windows programs in wine, the two ways a user
# starts them: from real batch files in cmd.exe, and from the host, which
# hands wine the arguments in UTF-8 for it to pass on as UTF-16. wine runs
# under libfaketime with a running clock and inherits the fake date.
#
# usage: windows.sh batch|host|docs BINDIR SOURCE_DIR
#   (BINDIR holding dayofmonth.exe and dayofweek.exe)
#   WINE, WINESERVER  the wine loader and server
#   WINEPREFIX        a prefix made beforehand (wine-prefix.sh)
#   FAKETIME_MT_LIBRARY  libfaketimeMT.so.1
set -u
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
with_errorlevel_variable=1
# shellcheck source=examples.sh
. "$here/examples.sh"
# shellcheck source=batch.sh
. "$here/batch.sh"

mode=$1
bin=$2
source_dir=$3
export WINEDEBUG=-all
# wine reads the host's arguments in the locale's character set.
export LC_ALL=C.UTF-8

run_interpreter() {
	cp "$bin/dayofmonth.exe" "$bin/dayofweek.exe" "$1/"
	# A server left from another date would keep that date's clock.
	"$WINESERVER" -k 2>/dev/null
	(cd "$1" && running_clock_at "$2" "$WINE" cmd /c TEST.BAT >"$1/wine.log" 2>&1) ||
		{
			echo "wine failed:"
			tail -n 20 "$1/wine.log"
		}
	"$WINESERVER" -k 2>/dev/null
}

batch() {
	common_rows

	# The full name, and the idiom's reason: a missing program sets 9009,
	# which IF ERRORLEVEL 1 alone would take for a match.
	on '2026-03-15 20:00:00'
	r 1 'dayofmonth.exe 15'
	r 1 'DAYOFWEEK.EXE 0'
	r 9009 'nosuchprogram 15 2>NUL'

	run_batches
}

# on_date 'YYYY-MM-DD hh:mm:ss': the date of the rows that follow. A server
# left from another date would keep that date's clock.
on_date() {
	current=$1
	"$WINESERVER" -k 2>/dev/null
}

# h EXPECTED PROGRAM ARGUMENT: one program started from the host, on the date
# of the last on_date. A start that never reached the program would exit 1,
# which reads as a match (seen once in about 150 starts, while wine was
# started through faketime(1); none since, see running_clock_at); so a
# wrong status is tried once more, with a note, and only a second wrong
# one, as any real fault gives, fails.
h() {
	local status try
	for try in 1 2; do
		(cd "$bin" && running_clock_at "$current" "$WINE" "$2.exe" "$3" >"$scratch/out" 2>"$scratch/err")
		status=$?
		[ "$status" = "$1" ] && break
		[ "$try" = 1 ] && echo "note: $current: $2 $3: status $status, expected $1; once more"
	done
	check "$current: $2 $3" "$1" "$status" "$scratch/out" "$scratch/err"
}

# Characters that the ANSI code pages' best-fit tables turn into ASCII
# digits, signs and blanks, each beside its ASCII twin, on a date when the
# twin matches.
host() {
	on_date '2026-03-15 20:00:00' # Sunday the 15th
	h 1 dayofmonth 15
	h 0 dayofmonth １５ # fullwidth
	h 0 dayofmonth ₁₅   # subscript
	h 0 dayofmonth ¹⁵   # superscript
	h 0 dayofmonth 1⁵
	h 1 dayofmonth -65521
	h 0 dayofmonth −65521 # U+2212 MINUS SIGN
	h 0 dayofmonth －65521 # fullwidth hyphen-minus
	h 1 dayofmonth +15
	h 0 dayofmonth ＋15
	h 1 dayofmonth ' 15'
	h 0 dayofmonth '　15' # U+3000 IDEOGRAPHIC SPACE
	h 1 dayofweek 0

	on_date '2026-03-16 20:00:00' # Monday the 16th
	h 1 dayofweek 1
	h 0 dayofweek １
	h 0 dayofweek ¹
	h 0 dayofweek ₁
	h 1 dayofmonth 16
	h 0 dayofmonth １６
	"$WINESERVER" -k 2>/dev/null
	"$WINESERVER" -w
}

docs() { batch_examples cmd; }

"$mode"
finish
