#!/bin/bash
# End-to-end tests of the POSIX programs on frozen dates, through
# libfaketime. Every row asserts the exit status and that nothing was written
# to either stream.
#
# usage: posix.sh dates|input|clock|clock_input BINDIR
#   dates, input  on faked dates (programs that load libfaketime)
#   clock         today's date against date(1), on the real clock
#   clock_input   the input rows on the real clock (static programs)
#   FAKETIME_LIBRARY  libfaketime.so.1
#   EXEC_EMPTY_ARGV   helper that starts a program with no argument list
#   EMULATOR          the command that runs the target's programs (qemu-user
#                     and its options), if they are not the host's
#   PRELOAD_FIRST     a library to preload ahead of libfaketime (a sanitizer
#                     runtime), if any
#   TIME64_BRIDGE     time64_bridge.cpp's library, on a 32-bit target whose
#                     libfaketime fakes only the 32-bit clock
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

group=$1
bin=$2

zone=
local_time=
when=
seconds=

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
	fi
	if [ ${#emulator[@]} -eq 0 ]; then
		env TZ="$zone" "${faked[@]}" "$@"
	elif [ ${#faked[@]} -eq 0 ]; then
		TZ=$zone "${emulator[@]}" "$@"
	else
		# libfaketime goes into the emulated program, not into qemu.
		local IFS=,
		TZ=$zone QEMU_SET_ENV="${faked[*]}" "${emulator[@]}" "$@"
	fi
}

# t EXPECTED PROGRAM ARGS...
t() {
	local expected=$1 program=$2
	shift 2
	local status
	run_at "$bin/$program" "$@" >"$scratch/out" 2>"$scratch/err"
	status=$?
	check "$when: $program$(show_args "$@")" "$expected" "$status" "$scratch/out" "$scratch/err"
}

dates() {
	# Friday 15 March 2024 in Auckland is still Thursday the 14th in UTC
	# until 13:00 local: a program that read UTC would fail here.
	at '2024-03-15 09:00:00' Pacific/Auckland
	t 1 dayofmonth 15
	t 0 dayofmonth 14
	t 0 dayofmonth 16
	t 1 dayofmonth 015
	t 1 dayofmonth +15
	t 1 dayofmonth 15th
	t 1 dayofmonth 15.9
	t 1 dayofmonth ' 	15'
	t 1 dayofmonth 65551
	t 1 dayofmonth -65521
	t 0 dayofmonth -15
	t 0 dayofmonth
	t 0 dayofmonth 15 15
	t 0 dayofmonth 0
	t 0 dayofmonth 32
	t 0 dayofmonth ''
	t 0 dayofmonth fifteen
	t 1 dayofweek 5
	t 0 dayofweek 4
	t 0 dayofweek
	t 0 dayofweek 5 5

	# The same instant in Honolulu is the evening of Thursday the 14th.
	at '2024-03-14 10:00:00' Pacific/Honolulu
	t 1 dayofmonth 14
	t 0 dayofmonth 15
	t 1 dayofweek 4

	# Sunday: 0, the empty argument and words are 0 too; 7 is not Sunday.
	at '2026-03-01 12:00:00' Europe/Berlin
	t 1 dayofweek 0
	t 1 dayofweek ''
	t 1 dayofweek Monday
	t 1 dayofweek 65536
	t 1 dayofweek -65536
	t 1 dayofweek -0
	t 0 dayofweek 7
	t 0 dayofweek -1
	t 0 dayofweek 1
	t 1 dayofmonth 1

	# Monday
	at '2026-03-02 00:00:00' Europe/Berlin
	t 1 dayofweek 1
	t 1 dayofweek 65537
	t 0 dayofweek 0

	# Saturday, the last second before midnight, on the clocks of New York.
	at '2026-12-26 23:59:59' America/New_York
	t 1 dayofweek 6
	t 0 dayofweek 0
	t 1 dayofmonth 26
	t 0 dayofmonth 27

	# Wednesday
	at '2026-12-23 08:00:00' Asia/Kolkata
	t 1 dayofweek 3
	t 0 dayofweek 2
	t 0 dayofweek 4

	# 29 February and the day after, in a leap year.
	at '2024-02-29 18:00:00' America/Sao_Paulo
	t 1 dayofmonth 29
	t 1 dayofweek 4
	at '2024-03-01 00:00:00' America/Sao_Paulo
	t 1 dayofmonth 1
	t 0 dayofmonth 29
	t 0 dayofmonth 30

	# The end of a 30-day month: 31 never matches.
	at '2026-04-30 23:59:59' Australia/Adelaide
	t 1 dayofmonth 30
	t 0 dayofmonth 31
	at '2026-05-01 00:00:00' Australia/Adelaide
	t 1 dayofmonth 1
	t 0 dayofmonth 31

	# The 31st, in a zone with a quarter-hour offset.
	at '2026-12-31 23:45:00' Asia/Kathmandu
	t 1 dayofmonth 31
	t 1 dayofweek 4

	# The night daylight saving time starts in Europe.
	at '2026-03-29 03:30:00' Europe/Berlin
	t 1 dayofmonth 29
	t 1 dayofweek 0

	# Past 2038, where a 32-bit time_t has run out.
	at '2038-01-19 12:00:00' Asia/Tokyo
	t 1 dayofmonth 19
	t 1 dayofweek 2
	at '2100-02-28 22:00:00' Pacific/Kiritimati
	t 1 dayofmonth 28
	t 1 dayofweek 0
	at '2100-03-01 01:00:00' Pacific/Kiritimati
	t 1 dayofmonth 1
	t 1 dayofweek 1

	# The second before 1970, whose time() is -1, the value of a failure.
	at '1969-12-31 23:59:59' UTC
	t 1 dayofmonth 31
	t 1 dayofweek 3
	at '1970-01-01 08:59:59' Asia/Tokyo
	t 1 dayofmonth 1
	t 1 dayofweek 4
	t 0 dayofmonth 31

	# A POSIX TZ string rather than a zone file.
	at '2026-07-04 23:30:00' EST5EDT,M3.2.0,M11.1.0
	t 1 dayofmonth 4
	t 1 dayofweek 6
}

# Input that must end in a plain status, with nothing written and no crash,
# on a day whose fields are $day and $weekday.
input_rows() {
	local big many=() byte status starter

	printf -v big '%0*d' 131071 "$day" # the longest argument Linux passes
	t 1 dayofmonth "$big"
	printf -v big '%0*d' 131071 $((day % 31 + 1))
	t 0 dayofmonth "$big"

	for _ in $(seq 5000); do many+=("$day"); done
	t 0 dayofmonth "${many[@]}"
	t 0 dayofweek "${many[@]}"

	# Every byte value in front of the day: blanks and + are skipped, 0 is a
	# digit, everything else stops the conversion at 0 (a digit makes
	# another number, - the negative day).
	for byte in $(seq 1 255); do
		printf -v arg "\\x$(printf '%02x' "$byte")$day"
		case $byte in
		9 | 10 | 11 | 12 | 13 | 32 | 43 | 48) t 1 dayofmonth "$arg" ;;
		*) t 0 dayofmonth "$arg" ;;
		esac
	done
	# 0xA0 is no blank: the weekday after it is 0, which only Sunday is.
	t $((weekday == 0)) dayofweek $'\xa0'"$weekday"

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

# Today's fields as date(1) sees them, for the rows of the real clock.
clock_rows() {
	local row program arg expected
	for row in "dayofmonth $day 1" "dayofmonth $((day + 65536)) 1" \
		"dayofmonth $((day % 31 + 1)) 0" "dayofweek $weekday 1" \
		"dayofweek $(((weekday + 1) % 7)) 0" "dayofweek $((weekday + 7)) 0"; do
		read -r program arg expected <<<"$row"
		t "$expected" "$program" "$arg"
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
