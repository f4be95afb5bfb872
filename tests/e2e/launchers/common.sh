# shellcheck shell=bash disable=SC2034 # the launchers that source it use what it sets
# What every POSIX launcher shares. A launcher runs one program on one date:
#
#   LAUNCHER DATE ZONE [-0] PROGRAM [ARG...]
#
#   DATE     'YYYY-MM-DD hh:mm:ss', wall-clock time in ZONE; 'now' for the
#            real clock; 'fails' for a clock that cannot be read
#   ZONE     the TZ value; 'localtime:FILE' for TZ unset with
#            /etc/localtime a link to FILE; 'tzdir:DIR:VALUE' for TZ=VALUE
#            with TZDIR=DIR (DIR may be empty)
#   -0       start PROGRAM with an empty argument list
#
# and exits with the program's status. Each launcher is one kind of build;
# CMake names the one that runs its programs (LAUNCHER). Sourced, not run.
# shellcheck source=../lib/isolated.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib/isolated.sh"

date=$1 zone=$2
shift 2
empty_argv=0
if [ "${1:-}" = -0 ]; then
	empty_argv=1
	shift
fi
program=$1
shift

# The zone as an env(1) argument, and the isolation that goes with it: a
# faked clock leaves libfaketime's files in /dev/shm, which the namespace
# takes away with it.
if [[ $zone == localtime:* ]]; then
	tz=(-u TZ)
	isolation=(isolated --localtime "${zone#localtime:}")
elif [[ $zone =~ ^tzdir:([^:]*):(.*)$ ]]; then
	tz=("TZDIR=${BASH_REMATCH[1]}" "TZ=${BASH_REMATCH[2]}")
	isolation=(isolated)
else
	tz=("TZ=$zone")
	isolation=(isolated)
fi
[ "$date" = now ] && [ "${tz[0]}" != -u ] && isolation=()

# libfaketime's settings for the date. With TZ unset, the instant that
# date(1) makes of the date in FILE: libfaketime would read the date in the
# zone that the program reads, and a program that read another zone (an
# empty TZ, or /etc/localtime not FILE) would then still see the date.
faked=("FAKETIME=$date" FAKETIME_DONT_FAKE_MONOTONIC=1)
if [[ $zone == localtime:* ]] && [ "$date" != now ] && [ "$date" != fails ]; then
	seconds=$(TZ=${zone#localtime:} date -d "$date" +%s) || exit 2
	faked=("FAKETIME=$seconds" FAKETIME_FMT=%s FAKETIME_DONT_FAKE_MONOTONIC=1)
fi
