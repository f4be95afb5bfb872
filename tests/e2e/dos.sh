#!/bin/bash
# End-to-end tests of the DOS programs in DOSBox, from real batch files.
# DOSBox takes the host's local date as the DOS date, so it runs under
# libfaketime with a running clock. Each date gets one batch file; each row
# branches on IF ERRORLEVEL and records the outcome, and the programs'
# output goes to a file that must stay empty.
#
# usage: dos.sh BINDIR     (DAYOFMON.COM and DAYOFWEE.COM)
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

bin=$1
# The local date in Los Angeles is the UTC date only until 16:00 or 17:00:
# the evening rows fail if anything along the way used UTC.
export TZ=America/Los_Angeles

dates=()
declare -A batch expected_results

# on 'YYYY-MM-DD hh:mm:ss': the local time the following rows run at.
on() {
	current=$1
	dates+=("$1")
	batch[$1]=
	expected_results[$1]=
}

# r EXPECTED 'COMMAND LINE': one row, the line typed as it stands.
r() {
	local n=$(($(wc -l <<<"${expected_results[$current]}")))
	batch[$current]+="$2 >>OUT.TXT"$'\r\n'
	batch[$current]+="IF ERRORLEVEL 2 ECHO $n=more >>RES.TXT"$'\r\n'
	batch[$current]+="IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO $n=1 >>RES.TXT"$'\r\n'
	batch[$current]+="IF NOT ERRORLEVEL 1 ECHO $n=0 >>RES.TXT"$'\r\n'
	expected_results[$current]+="$n=$1 $2"$'\n'
}

on '2026-03-15 20:00:00' # Sunday the 15th
r 1 'dayofmonth 15'
r 1 'DAYOFMON.COM 15'
r 1 'dayofmon 15'
r 0 'dayofmonth 14'
r 0 'dayofmonth 16'
r 1 'dayofmonth "15"'
r 1 'dayofmonth   15  '
r 1 'dayofmonth " 15"'
r 1 'dayofmonth "15 15"'
r 0 'dayofmonth "1 5"'
r 1 'dayofmonth 1"5"'
r 1 'dayofmonth 1"5'
r 1 'dayofmonth 015'
r 1 'dayofmonth +15'
r 1 'dayofmonth 15th'
r 1 'dayofmonth 15.9'
r 0 'dayofmonth -15'
r 1 'dayofmonth 65551'
r 1 'dayofmonth -65521'
r 1 'dayofmonth 4295032847'
r 0 'dayofmonth'
r 0 'dayofmonth 15 15'
r 0 'dayofmonth ""'
r 0 'dayofmonth 0'
r 0 'dayofmonth 32'
r 1 'dayofweek 0'
r 1 'dayofwee 0'
r 1 'dayofweek ""'
r 1 'dayofweek Sunday'
r 1 'dayofweek 65536'
r 1 'dayofweek -65536'
r 0 'dayofweek 7'
r 0 'dayofweek -1'
r 0 'dayofweek 1'
r 0 'dayofweek'
r 0 'dayofweek 0 0'

on '2026-03-16 20:00:00' # Monday
r 1 'dayofweek 1'
r 1 'dayofweek 65537'
r 0 'dayofweek 0'
r 0 'dayofweek ""'
r 1 'dayofmonth 16'

on '2026-12-26 20:00:00' # Saturday
r 1 'dayofweek 6'
r 0 'dayofweek 0'
r 1 'dayofmonth 26'
r 0 'dayofmonth 27'

on '2024-02-29 20:00:00' # 29 February, a Thursday
r 1 'dayofmonth 29'
r 1 'dayofweek 4'
r 0 'dayofmonth 1'
r 0 'dayofweek 5'

on '2026-04-30 20:00:00' # the end of a 30-day month, a Thursday
r 1 'dayofmonth 30'
r 0 'dayofmonth 31'
r 0 'dayofmonth 1'
r 1 'dayofweek 4'

# Runs one date's batch file in DOSBox; leaves its folder in $drive.
run_dosbox() {
	drive=$scratch/$1
	mkdir -p "$drive"
	cp "$bin/DAYOFMON.COM" "$bin/DAYOFWEE.COM" "$drive/"
	printf '@ECHO OFF\r\n%sECHO DONE >>RES.TXT\r\n' "$2" >"$drive/TEST.BAT"
	: >"$drive/OUT.TXT"
	cat >"$drive/dosbox.conf" <<-CONF
		[sdl]
		output=surface
		[dosbox]
		memsize=4
		[cpu]
		core=normal
		cycles=max
		[mixer]
		nosound=true
		[speaker]
		pcspeaker=false
		[autoexec]
		mount c "$drive"
		c:
		call TEST.BAT
		exit
	CONF
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
		faketime -m "$3" dosbox -conf "$drive/dosbox.conf" -noconsole >"$drive/dosbox.log" 2>&1
}

i=0
for date in "${dates[@]}"; do
	i=$((i + 1))
	run_dosbox "d$i" "${batch[$date]}" "$date"
	got=$(tr -d '\r ' <"$drive/RES.TXT" 2>/dev/null)
	if [ "$(tail -n 1 <<<"$got")" != DONE ]; then
		fail "$date: the batch file did not run to its end; DOSBox said:"
		tail -n 20 "$drive/dosbox.log"
		continue
	fi
	while read -r n_expected line; do
		[ -n "$n_expected" ] || continue
		n=${n_expected%%=*}
		result=$(grep "^$n=" <<<"$got" | tr '\n' ' ')
		want="$n_expected "
		if [ "$result" = "$want" ]; then
			passed=$((passed + 1))
		else
			fail "$date: $line: got '${result% }', expected '$n_expected'"
		fi
	done <<<"${expected_results[$date]}"
	if [ -s "$drive/OUT.TXT" ]; then
		fail "$date: the programs wrote $(wc -c <"$drive/OUT.TXT") bytes"
	fi
done
finish
