#!/bin/bash
# End-to-end tests of the POSIX programs on frozen dates, through
# libfaketime. Every row asserts the exit status and that nothing was written
# to either stream.
#
# usage: posix.sh dates|input|zones|no_clock|clock|clock_input BINDIR
#   dates, input  on faked dates
#   zones         the ways of naming a zone, and damaged zone files
#   no_clock      with a clock that fails (CLOCK_FAILS_LIBRARY preloaded)
#   clock         today's date against date(1), on the real clock
#   clock_input   the input rows on the real clock (static programs)
#   FAKETIME_LIBRARY  libfaketime.so.1
#   EXEC_EMPTY_ARGV   helper that starts a program with no argument list
#   EMULATOR          the command that runs the target's programs (qemu-user
#                     and its options), if they are not the host's
#   FAKETIME_IN_EMULATOR  1 for static programs, which load no library:
#                     libfaketime (then the host's) goes into the emulator,
#                     which reads the clock for them
#   PRELOAD_FIRST     a library to preload ahead of libfaketime (a sanitizer
#                     runtime), if any
#   TIME64_BRIDGE     time64_bridge.cpp's library, on a 32-bit target whose
#                     libfaketime fakes only the 32-bit clock
#   CLOCK_FAILS_LIBRARY  fixtures/clock_fails.cpp's library, for no_clock
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

group=$1
bin=$(cd "$2" && pwd) || exit 2

zone=
local_time=
when=
seconds=
clock_fails=
local_zone=

# at 'YYYY-MM-DD hh:mm:ss' ZONE: the local time that the following rows run
# at, read as wall-clock time in ZONE. libfaketime reads it in the program's
# TZ, as date(1) does here; a count of seconds would not do, since it takes
# the -1 of the second before 1970 for an offset.
at() {
	zone=$2
	local_time=$1
	when="$1 $2"
	seconds=$(TZ=$zone date -d "$1" +%s) || exit 2
}

# Runs a command at the time of the last 'at', or on the real clock in
# $zone if there was none.
read -ra emulator <<<"${EMULATOR:-}"
run_at() {
	local faked=()
	if [ -n "$local_time" ]; then
		faked=("LD_PRELOAD=${PRELOAD_FIRST:+$PRELOAD_FIRST:}${TIME64_BRIDGE:+$TIME64_BRIDGE:}$FAKETIME_LIBRARY"
			"FAKETIME=$local_time" FAKETIME_DONT_FAKE_MONOTONIC=1)
		# Past 2038 the bridge gives the instant: such a libfaketime
		# cannot.
		if [ -n "${TIME64_BRIDGE:-}" ] && [ "$seconds" -gt 2147483647 ]; then
			faked+=("TIME64_BRIDGE_SECONDS=$seconds")
		fi
	elif [ -n "$clock_fails" ]; then
		faked=("LD_PRELOAD=${PRELOAD_FIRST:+$PRELOAD_FIRST:}$CLOCK_FAILS_LIBRARY")
	fi
	# With local_zone set, TZ is unset and that file is /etc/localtime.
	local tz=("TZ=$zone") isolation=()
	[ -n "$local_zone" ] && tz=(-u TZ) isolation=(--localtime "$local_zone")
	if [ ${#emulator[@]} -eq 0 ]; then
		isolated "${isolation[@]}" env "${tz[@]}" "${faked[@]}" "$@"
	elif [ ${#faked[@]} -eq 0 ]; then
		isolated "${isolation[@]}" env "${tz[@]}" "${emulator[@]}" "$@"
	elif [ "${FAKETIME_IN_EMULATOR:-0}" = 1 ]; then
		isolated "${isolation[@]}" env "${tz[@]}" "${faked[@]}" "${emulator[@]}" "$@"
	else
		# libfaketime goes into the emulated program, not into qemu.
		local IFS=,
		isolated "${isolation[@]}" env "${tz[@]}" QEMU_SET_ENV="${faked[*]}" "${emulator[@]}" "$@"
	fi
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

# damage_transition_types ZONE_FILE: every transition of the 64-bit block
# given the type 255, which the file does not have.
damage_transition_types() {
	local v1 second times count
	v1=$(($(read32 "$1" 20) + $(read32 "$1" 24) + 8 * $(read32 "$1" 28) + 5 * $(read32 "$1" 32) +
		6 * $(read32 "$1" 36) + $(read32 "$1" 40)))
	second=$((44 + v1))
	times=$(read32 "$1" $((second + 32)))
	for ((count = 0; count < times; count++)); do printf '\xff'; done |
		dd of="$1" bs=1 seek=$((second + 44 + 8 * times)) conv=notrunc status=none
}

# The ways of naming a zone, as glibc reads them and date(1) with it: the
# static programs on musl must read them the same way. Each time is local
# time in the zone as glibc reads it, chosen where another reading of the
# zone gives another date.
zones() {
	local here=$scratch/zones zone file
	mkdir -p "$here/dir"
	cp /usr/share/zoneinfo/Asia/Tokyo "$here/dir/Here"
	# Damaged copies of Tokyo, which glibc reads as UTC: cut in its data,
	# cut by the last ten bytes, every transition of a type that is not
	# there; and the magic followed by 0xFF.
	head -c 303 /usr/share/zoneinfo/Asia/Tokyo >"$here/cut"
	head -c -10 /usr/share/zoneinfo/Asia/Tokyo >"$here/short"
	cp /usr/share/zoneinfo/Asia/Tokyo "$here/types"
	damage_transition_types "$here/types"
	{ printf 'TZif'; head -c 40 /dev/zero | tr '\0' '\377'; } >"$here/ff"
	# No Asia/ here, so that ./Asia/Tokyo is found only under the zone
	# directory, as glibc looks for it.
	cd "$here" || exit 2

	# tzdata's files for the four US names, not rule-less POSIX strings:
	# in winter an hour before and after midnight, and in summer.
	for zone in EST5EDT CST6CDT MST7MDT PST8PDT; do
		at '2026-01-15 23:30:00' "$zone"
		row 1 dayofmonth 15
		row 0 dayofmonth 16
		at '2026-01-16 00:30:00' "$zone"
		row 1 dayofmonth 16
		at '2026-07-15 23:30:00' "$zone"
		row 1 dayofmonth 15
		at '2026-07-16 00:30:00' "$zone"
		row 1 dayofmonth 16
	done

	# Tokyo's Monday morning, the 16th, is still Sunday the 15th in UTC.
	for zone in Asia/Tokyo ./Asia/Tokyo :Asia/Tokyo Asia/../Asia/Tokyo \
		/usr/share/zoneinfo/Asia/Tokyo :/usr/share/zoneinfo/Asia/Tokyo; do
		at '2026-03-16 08:00:00' "$zone"
		row 1 dayofmonth 16
		row 1 dayofweek 1
	done
	export TZDIR=$here/dir
	at '2026-03-16 08:00:00' Here
	row 1 dayofmonth 16
	row 1 dayofweek 1
	unset TZDIR

	# POSIX strings with rules, quoted names, the empty TZ (UTC).
	at '2026-01-15 23:30:00' 'EST5EDT,M3.2.0/2,M11.1.0/2'
	row 1 dayofmonth 15
	at '2026-03-16 08:00:00' '<+09>-9'
	row 1 dayofmonth 16
	at '2026-10-04 01:30:00' 'AEST-10AEDT,M10.1.0,M4.1.0/3'
	row 1 dayofmonth 4
	at '2026-03-15 23:30:00' ''
	row 1 dayofmonth 15
	row 0 dayofmonth 16

	# Damaged files: UTC, never a signal or a byte written.
	for file in cut short types ff; do
		at '2026-03-15 23:30:00' "$here/$file"
		row 1 dayofmonth 15
		row 0 dayofmonth 16
		row 1 dayofweek 0
	done

	# TZ unset: /etc/localtime, here Tokyo's file, then a damaged one.
	local_zone=/usr/share/zoneinfo/Asia/Tokyo
	at '2026-03-16 08:00:00' UTC
	when="2026-03-16 08:00:00 in /etc/localtime, Tokyo's"
	row 1 dayofmonth 16
	local_zone=$here/ff
	at '2026-03-15 23:30:00' UTC
	when="2026-03-15 23:30:00 in /etc/localtime, damaged"
	row 1 dayofmonth 15
	row 0 dayofmonth 16
	local_zone=
	cd - >/dev/null || exit 2
}

# Input that must end in a plain status, with nothing written and no crash,
# on a day whose fields are $day and $weekday.
input_rows() {
	local big many=() byte status starter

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
		# qemu-user cannot start a program with no argument at all; its
		# -0 '' gives what those kernels do.
		if [ ${#emulator[@]} -eq 0 ]; then
			starter=("$EXEC_EMPTY_ARGV")
		else
			starter=(-0 '')
		fi
		run_at "${starter[@]}" "$bin/$program" >"$scratch/out" 2>"$scratch/err"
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

# A clock that cannot be read gives no date, which matches nothing: not the
# 1 January 1970 of a zero left in place (the 31 December before it west of
# Greenwich), not the 0 of an empty argument, not the fields of the date
# that stands for none.
no_clock() {
	local zone_name day
	clock_fails=1
	for zone_name in UTC America/Los_Angeles; do
		zone=$zone_name when="no clock, $zone_name"
		for day in 1 31 0 ''; do row 0 dayofmonth "$day"; done
		for day in 4 3 0 -1 ''; do row 0 dayofweek "$day"; done
	done
}

# Today's fields as date(1) sees them, for the rows of the real clock.
clock_rows() {
	local row program arg expected
	for row in "dayofmonth $day 1" "dayofmonth $((day + 65536)) 1" \
		"dayofmonth $((day % 31 + 1)) 0" "dayofweek $weekday 1" \
		"dayofweek $(((weekday + 1) % 7)) 0" "dayofweek $((weekday + 7)) 0"; do
		read -r program arg expected <<<"$row"
		row "$expected" "$program" "$arg"
	done
}

# on_real_clock ROWS: runs the rows on the real clock, for builds that
# cannot preload libfaketime (static ones), with $day and $weekday today's
# in a zone whose date is seldom the UTC date; again if the day changed
# during the run.
on_real_clock() {
	local before after
	zone=Pacific/Chatham # +12:45
	for _ in 1 2 3; do
		before=$(TZ=$zone date +'%-d %w')
		read -r day weekday <<<"$before"
		when="$before (day, weekday) $zone"
		passed=0 failed=0
		"$1"
		after=$(TZ=$zone date +'%-d %w')
		[ "$after" = "$before" ] && return
	done
}

clock() { on_real_clock clock_rows; }
clock_input() { on_real_clock input_rows; }

"$group"
finish
