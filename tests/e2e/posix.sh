#!/bin/bash
# End-to-end tests of the POSIX programs on frozen dates, through
# libfaketime. Every row asserts the exit status and that nothing was written
# to either stream.
#
# usage: posix.sh dates|input|clock BINDIR
#   FAKETIME_LIBRARY  libfaketime.so.1
#   EXEC_EMPTY_ARGV   helper that starts a program with no argument list
#   PRELOAD_FIRST     a library to preload ahead of libfaketime (a sanitizer
#                     runtime), if any
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

group=$1
bin=$2

zone=
local_time=
when=

# at 'YYYY-MM-DD hh:mm:ss' ZONE: the local time that the following rows run
# at, read as wall-clock time in ZONE. libfaketime reads it in the program's
# TZ, as date(1) does here; a count of seconds would not do, since it takes
# the -1 of the second before 1970 for an offset.
at() {
	zone=$2
	local_time=$1
	when="$1 $2"
	TZ=$zone date -d "$1" >/dev/null || exit 2
}

run_faked() {
	TZ=$zone LD_PRELOAD=${PRELOAD_FIRST:+$PRELOAD_FIRST:}$FAKETIME_LIBRARY \
		FAKETIME=$local_time FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
}

# t EXPECTED PROGRAM ARGS...
t() {
	local expected=$1 program=$2
	shift 2
	local status
	run_faked "$bin/$program" "$@" >"$scratch/out" 2>"$scratch/err"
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

# Input that must end in a plain status, with nothing written and no crash.
input() {
	at '2026-12-15 12:00:00' America/Chicago # a Tuesday
	local big many=() byte status

	printf -v big '%0*d' 131071 15 # the longest argument Linux passes
	t 1 dayofmonth "$big"
	printf -v big '%0*d' 131071 16
	t 0 dayofmonth "$big"

	for _ in $(seq 5000); do many+=(15); done
	t 0 dayofmonth "${many[@]}"
	t 0 dayofweek "${many[@]}"

	# Every byte value in front of 15: blanks and + are skipped, 0 is a
	# digit, everything else stops the conversion at 0.
	for byte in $(seq 1 255); do
		printf -v arg "\\x$(printf '%02x' "$byte")15"
		case $byte in
		9 | 10 | 11 | 12 | 13 | 32 | 43 | 48) t 1 dayofmonth "$arg" ;;
		*) t 0 dayofmonth "$arg" ;;
		esac
	done
	t 0 dayofweek $'\xa0'2

	# Closed streams: nothing to write to, and nothing tried.
	for program in dayofmonth dayofweek; do
		run_faked "$bin/$program" 15 >&- 2>&-
		status=$?
		[ "$program" = dayofmonth ] && expected=1 || expected=0
		check "$program 15 with stdout and stderr closed" "$expected" "$status" /dev/null /dev/null

		run_faked "$EXEC_EMPTY_ARGV" "$bin/$program" >"$scratch/out" 2>"$scratch/err"
		status=$?
		check "$program started with an empty argument list" 0 "$status" "$scratch/out" "$scratch/err"
	done
}

# The real clock, for builds that cannot preload libfaketime (static ones):
# today's fields as date(1) sees them, read again afterwards in case the
# day changed during the run.
clock() {
	local before after day weekday row program arg expected status
	zone=Pacific/Chatham # +12:45: the local date is seldom the UTC date
	for _ in 1 2 3; do
		before=$(TZ=$zone date +'%-d %w')
		read -r day weekday <<<"$before"
		passed=0 failed=0
		for row in "dayofmonth $day 1" "dayofmonth $((day + 65536)) 1" \
			"dayofmonth $((day % 31 + 1)) 0" "dayofweek $weekday 1" \
			"dayofweek $(((weekday + 1) % 7)) 0" "dayofweek $((weekday + 7)) 0"; do
			read -r program arg expected <<<"$row"
			TZ=$zone "$bin/$program" "$arg" >"$scratch/out" 2>"$scratch/err"
			status=$?
			check "$before: $program $arg" "$expected" "$status" "$scratch/out" "$scratch/err"
		done
		after=$(TZ=$zone date +'%-d %w')
		[ "$after" = "$before" ] && return
	done
}

"$group"
finish
