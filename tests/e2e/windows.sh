#!/bin/bash
# End-to-end tests of the Windows programs in wine, the two ways a user
# starts them: from real batch files in cmd.exe, and from the host, which
# hands wine the arguments in UTF-8 for it to pass on as UTF-16. wine runs
# under libfaketime with a running clock and inherits the fake date.
#
# usage: windows.sh cases|host|docs BINDIR SOURCE_DIR [TABLE...]
#   cases  the case tables: every platform's, the batch files', cmd.exe's
#          own; or the TABLEs given
#   host   windows-host.txt, each program started from the host
#   docs   the README's and the manual pages' cmd examples
#   BINDIR holds dayofmonth.exe and dayofweek.exe; - for the programs that
#          cmd.exe finds on its PATH (those of an installed package)
#   WINE, WINESERVER  the wine loader and server
#   WINEPREFIX        a prefix made beforehand (wine-prefix.sh)
#   FAKETIME_MT_LIBRARY  libfaketimeMT.so.1
set -u
here=$(dirname "$0")
# shellcheck source=lib/lib.sh
. "$here/lib/lib.sh"
# shellcheck source=lib/examples.sh
. "$here/lib/examples.sh"
# shellcheck source=lib/batch.sh
. "$here/lib/batch.sh"

mode=$1
bin=$2
source_dir=$3
export WINEDEBUG=-all
# wine reads the host's arguments in the locale's character set.
export LC_ALL=C.UTF-8

# The interpreter (batch.sh): cmd.exe in wine, started in the drive. A
# server left from another date would keep that date's clock.
cmd_exe() {
	[ "$bin" = - ] || cp "$bin/dayofmonth.exe" "$bin/dayofweek.exe" "$1/"
	"$WINESERVER" -k 2>/dev/null
	# With WINEDEBUG=-all wine writes nothing of its own: what it wrote is
	# shown whether or not cmd.exe failed (a program that could not start
	# makes a row fail, and cmd.exe says why here).
	(cd "$1" && running_clock_at "$2" "$3" "$WINE" cmd /c TEST.BAT >"$1/wine.log" 2>&1) ||
		echo "wine failed"
	if [ -s "$1/wine.log" ]; then
		echo "wine wrote:"
		tail -n 20 "$1/wine.log"
	fi
	"$WINESERVER" -k 2>/dev/null
}

# A row of windows-host.txt: the program started from the host. A server
# left from another date would keep that date's clock.
host_time=
host_row() {
	local words status
	split_line "$5" words
	if [ "$host_time" != "$1 $2 $3" ]; then
		"$WINESERVER" -k 2>/dev/null
		host_time="$1 $2 $3"
	fi
	(cd "$bin" && running_clock_at "$1 $2" "$3" "$WINE" "${words[0]}.exe" "${words[@]:1}" \
		>"$scratch/out" 2>"$scratch/err")
	status=$?
	check "$1 $2 $3: $5" "$4" "$status" "$scratch/out" "$scratch/err"
}

case $mode in
cases)
	tables=("${@:4}")
	[ ${#tables[@]} -gt 0 ] || tables=(cases.txt batch.txt windows.txt)
	batch_cases cmd_exe 1 "${tables[@]}"
	;;
host)
	read_cases windows-host.txt host_row
	"$WINESERVER" -k 2>/dev/null
	"$WINESERVER" -w
	;;
docs) batch_examples cmd_exe cmd "$source_dir" ;;
*) fail "unknown mode $mode" ;;
esac
finish
