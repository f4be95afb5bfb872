#!/bin/bash
# End-to-end tests of the POSIX programs on frozen dates. Every row asserts
# the exit status and that nothing was written to either stream.
#
# usage: posix.sh dates|input|argv|zones|rewrite|rewrite_reads|no_clock|clock BINDIR
#   dates, input  on faked dates
#   argv          what the launcher's -0 hands a program (ARGV_PROBE)
#   zones         the ways of naming a zone, and damaged zone files
#   rewrite       a zone file rewritten while the programs read it
#   rewrite_reads the same, with READS_AGAIN (fixtures/reads_again.cpp)
#                 reading it many times in one run, for emulated builds,
#                 which would start the emulator for each run
#   no_clock      with a clock that fails
#   clock         today's date against date(1), on the real clock
#   LAUNCHER      runs one program on one date (launchers/common.sh): the
#                 one for this kind of build, with its own settings
#   ARGV_PROBE    for argv: fixtures/argv_probe.cpp's program, which tells
#                 whether the launcher's -0 gave it an empty argument list
set -u
# shellcheck source=lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"

group=$1
bin=$(cd "$2" && pwd) || exit 2

# The date and zone of the rows that follow: at sets them.
zone=UTC
date=now
when=

# at 'YYYY-MM-DD hh:mm:ss' ZONE: the local time that the following rows run
# at, read as wall-clock time in ZONE. libfaketime reads it in the program's
# TZ, as date(1) does here; a count of seconds would not do, since it takes
# the -1 of the second before 1970 for an offset.
at() {
	date=$1 zone=$2 when="$1 $2"
}

run_at() {
	"$LAUNCHER" "$date" "$zone" "$@"
}

# row EXPECTED PROGRAM ARGS...: one run, its status and its silence.
row() {
	local expected=$1 program=$2
	shift 2
	local status
	run_at "$bin/$program" "$@" >"$scratch/out" 2>"$scratch/err"
	status=$?
	check "$when: $program$(show_args "$@")" "$expected" "$status" "$scratch/out" "$scratch/err"
}

# A row of a case table (read_cases).
table_row() {
	local words
	at "$1 $2" "$3"
	split_line "$5" words
	row "$4" "${words[@]}"
}

dates() {
	read_cases cases.txt table_row
	read_cases posix.txt table_row
}

# read32 FILE OFFSET: the big-endian 32-bit number there.
read32() {
	local bytes a b c d
	bytes=$(od -A n -t u1 -j "$2" -N 4 "$1")
	read -r a b c d <<<"$bytes"
	echo $(((a << 24) | (b << 16) | (c << 8) | d))
}

# layout ZONE_FILE: where the 64-bit block's parts begin, as variables:
# second (its header), times, types (the records of six bytes) and footer
# (the newline before the footer's string).
layout() {
	local v1 is_ut is_std leaps chars
	v1=$(($(read32 "$1" 20) + $(read32 "$1" 24) + 8 * $(read32 "$1" 28) + 5 * $(read32 "$1" 32) +
		6 * $(read32 "$1" 36) + $(read32 "$1" 40)))
	second=$((44 + v1))
	is_ut=$(read32 "$1" $((second + 20)))
	is_std=$(read32 "$1" $((second + 24)))
	leaps=$(read32 "$1" $((second + 28)))
	times=$(read32 "$1" $((second + 32)))
	types=$((second + 44 + 9 * times))
	chars=$(read32 "$1" $((second + 40)))
	footer=$((types + 6 * $(read32 "$1" $((second + 36))) + chars + 12 * leaps + is_std + is_ut))
}

# put_bytes FILE OFFSET BYTES...: the bytes (octal escapes) written there.
put_bytes() {
	local file=$1 at=$2
	shift 2
	printf "$@" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}

# with_footer FILE FOOTER: FILE with its footer's string replaced.
with_footer() {
	local last
	last=$(tail -n 1 "$1")
	head -c -$((${#last} + 1)) "$1"
	printf '%s\n' "$2"
}

# The zone files the table names with @, made from tzdata's.
zone_fixtures() {
	local tokyo=/usr/share/zoneinfo/Asia/Tokyo berlin=/usr/share/zoneinfo/Europe/Berlin
	local second times types footer count
	cp "$tokyo" Here
	layout "$tokyo"
	# Cut in its data, cut by the last ten bytes, every transition of a
	# type that is not there, the magic followed by 0xFF, a daylight flag
	# of 2, which glibc rejects.
	head -c 303 "$tokyo" >cut_in_data
	head -c -10 "$tokyo" >cut_short
	cp "$tokyo" bad_types
	for ((count = 0; count < times; count++)); do printf '\377'; done |
		dd of=bad_types bs=1 seek=$((second + 44 + 8 * times)) conv=notrunc status=none
	{ printf 'TZif'; head -c 40 /dev/zero | tr '\0' '\377'; } >magic_only
	cp "$tokyo" daylight_flag
	put_bytes daylight_flag $((types + 4)) '\002'
	# Version 1 alone: the first block, its version byte 0; version 2 with
	# an empty footer.
	head -c "$second" "$tokyo" >version1
	put_bytes version1 4 '\000'
	head -c $((footer + 1)) "$tokyo" >no_footer
	printf '\n' >>no_footer
	# Footers that are not sound under transitions that are.
	with_footer "$berlin" 'CET-25CEST,M3.5.0,M10.5.0/3' >footer_hours
	with_footer "$berlin" 'CET-1CEST,M100000.5.0,M10.5.0/3' >footer_month
	# A zone directory of its own, with files whose names are also TZ
	# strings: one damaged, one sound.
	cp Here dir/Here
	cp magic_only dir/XYZ11
	cp Here dir/ABC-3
}

# A table row whose zone may name a fixture: @NAME, after localtime: or in
# tzdir:DIR:VALUE too.
zone_row() {
	local zone=${3//@/$PWD/}
	[ "$zone" = '""' ] && zone=
	table_row "$1" "$2" "$zone" "$4" "$5"
}

zones() {
	local here=$scratch/zones
	mkdir -p "$here/dir"
	cd "$here" || exit 2
	zone_fixtures
	read_cases zones.txt zone_row
	cd - >/dev/null || exit 2
}

# rewriting FILE: Tokyo's zone file at FILE, rewritten in place as cp does
# it, with New York's and Tokyo's over and over, in the background until
# writer (its process) is stopped.
rewriting() {
	cp /usr/share/zoneinfo/Asia/Tokyo "$1"
	while :; do
		cat /usr/share/zoneinfo/America/New_York >"$1"
		cat /usr/share/zoneinfo/Asia/Tokyo >"$1"
	done 2>/dev/null &
	writer=$!
}

stop_rewriting() {
	kill "$writer"
	wait "$writer" 2>/dev/null
}

# A zone file rewritten while the programs read it over and over: each run
# answers 0 or 1 and writes nothing, never a signal, whatever state of the
# file it reads.
rewrite() {
	local file=$scratch/zone writer status runs=2000 i
	rewriting "$file"
	for ((i = 0; i < runs; i++)); do
		"$LAUNCHER" now "$file" "$bin/dayofmonth" 15 >"$scratch/out" 2>"$scratch/err"
		status=$?
		if [ "$status" -gt 1 ] || [ -s "$scratch/out" ] || [ -s "$scratch/err" ]; then
			check "run $i of $runs with $file rewritten meanwhile" 1 "$status" "$scratch/out" "$scratch/err"
			break
		fi
	done
	stop_rewriting
	[ "$i" -eq "$runs" ] && pass
}

# The same in one process, which reads the date through the programs' date
# source again and again: ten times the reads, for one start of qemu.
rewrite_reads() {
	local file=$scratch/zone writer status reads=20000
	rewriting "$file"
	"$LAUNCHER" now "$file" "$READS_AGAIN" "$reads" >"$scratch/out" 2>"$scratch/err"
	status=$?
	stop_rewriting
	check "$reads reads of $file rewritten meanwhile, in one process" 0 "$status" "$scratch/out" "$scratch/err"
}

# Input that must end in a plain status, with nothing written and no crash,
# on a day whose fields are $day and $weekday.
input_rows() {
	local big many=() byte status

	printf -v big '%0*d' 131071 "$day" # the longest argument Linux passes
	row 1 dayofmonth "$big"
	printf -v big '%0*d' 131071 $((day % 31 + 1))
	row 0 dayofmonth "$big"

	for _ in $(seq 5000); do many+=("$day"); done
	row 0 dayofmonth "${many[@]}"
	row 0 dayofweek "${many[@]}"

	# Every byte value in front of the day: blanks and + are skipped, 0 is a
	# digit, everything else stops the conversion at 0 (a digit makes
	# another number, - the negative day).
	for byte in $(seq 1 255); do
		printf -v arg "\\x$(printf '%02x' "$byte")$day"
		case $byte in
		9 | 10 | 11 | 12 | 13 | 32 | 43 | 48) row 1 dayofmonth "$arg" ;;
		*) row 0 dayofmonth "$arg" ;;
		esac
	done
	# 0xA0 is no blank: the weekday after it is 0, which only Sunday is.
	row $((weekday == 0)) dayofweek $'\xa0'"$weekday"

	# Closed streams: nothing to write to, and nothing tried.
	for program in dayofmonth dayofweek; do
		[ "$program" = dayofmonth ] && arg=$day || arg=$weekday
		run_at "$bin/$program" "$arg" >&- 2>&-
		status=$?
		check "$program $arg with stdout and stderr closed" 1 "$status" /dev/null /dev/null

		# Linux 5.18 and later hand a program started with an empty argument
		# list one empty argument instead, so on those kernels this proves
		# the no-argument case, not argc 0 (the driver's unit test has that).
		run_at -0 "$bin/$program" >"$scratch/out" 2>"$scratch/err"
		status=$?
		check "$program started by execve with an empty argument list" 0 "$status" \
			"$scratch/out" "$scratch/err"
	done
}

input() {
	at '2026-12-15 12:00:00' America/Chicago # a Tuesday
	day=15 weekday=2
	input_rows
}

# What the launcher's -0 hands a program, which the input rows cannot tell:
# no name, as the probe, built beside the programs, answers.
argv() {
	local status
	at '2026-12-15 12:00:00' America/Chicago
	run_at -0 "$ARGV_PROBE" >"$scratch/out" 2>"$scratch/err"
	status=$?
	check "the launcher's -0: the probe got a name or an argument" 0 "$status" "$scratch/out" "$scratch/err"
}

# A clock that cannot be read gives no date, which matches nothing: not the
# 1 January 1970 of a zero left in place (the 31 December before it west of
# Greenwich), not today's of a clock that did not fail, not the 0 of an
# empty argument, not the fields of the date that stands for none.
no_clock() {
	local zone_name day today weekday
	for zone_name in UTC America/Los_Angeles; do
		at fails "$zone_name"
		read -r today weekday < <(TZ=$zone_name date +'%-d %w')
		for day in 1 31 "$today" 0 ''; do row 0 dayofmonth "$day"; done
		for day in 4 3 "$weekday" 0 -1 ''; do row 0 dayofweek "$day"; done
	done
}

# A row of the real clock (clock.txt), today's fields in its zone put in;
# the first row's in first_today, to tell whether the day changed.
clock_row() {
	local line=$5 words day weekday
	read_today=$(TZ=$3 date +'%-d %w')
	first_today=${first_today:-$read_today}
	read -r day weekday <<<"$read_today"
	line=${line//\{day\}/$day}
	line=${line//\{day+65536\}/$((day + 65536))}
	line=${line//\{next_day\}/$((day % 31 + 1))}
	line=${line//\{weekday\}/$weekday}
	line=${line//\{next_weekday\}/$(((weekday + 1) % 7))}
	line=${line//\{weekday+7\}/$((weekday + 7))}
	if [[ $line == *\{* ]]; then
		fail "clock.txt: a field it does not know: $5"
		return
	fi
	date=now zone=$3 when="$read_today (day, weekday) $3"
	split_line "$line" words
	row "$4" "${words[@]}"
	clock_zone=$3
}

# The rows of the real clock, for builds that cannot fake it; again if the
# day changed during the run.
clock() {
	for _ in 1 2 3; do
		passed=0 failed=0 first_today=
		read_cases clock.txt clock_row
		[ "$(TZ=$clock_zone date +'%-d %w')" = "$first_today" ] && return
	done
}

"$group"
finish
