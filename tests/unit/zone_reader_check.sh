#!/bin/bash
# Our zone readers, built for a processor whose glibc cannot be installed
# beside the host's, against the host's glibc on the same zone files and
# instants: the program names every zone and the instants to compare at,
# date(1) reads each zone's instants with the host's glibc, and the program
# compares glibc's readings with its own (zone_reader_check.cpp).
#   zone_reader_check.sh PROGRAM [RUNNER...]   RUNNER: the target's qemu
set -u
# shellcheck source=../e2e/lib/lib.sh
. "$(dirname "$0")/../e2e/lib/lib.sh"
program=$1
shift

"$@" "$program" instants >"$scratch/instants"
expect "zone_reader_check instants: status $?" test $? = 0
# One file of instants for each zone, and the zones' TZ values in order.
mkdir "$scratch/zones"
awk -v dir="$scratch/zones" '
	/^tz / { if (zone) close(zone); zone = dir "/" ++n; print substr($0, 4) > (dir "/names"); next }
	{ print > zone }' "$scratch/instants"
zones=$(wc -l <"$scratch/zones/names")
expect "zones to compare: $zones" test "$zones" -gt 500
n=0 failures=0
while IFS= read -r tz; do
	n=$((n + 1))
	printf 'tz %s\n' "$tz"
	[ -e "$scratch/zones/$n" ] || continue
	# Each reading after its instant as given: date's own %s is made back
	# from the local time, which names two instants where the clocks went
	# back.
	TZ=$tz LC_ALL=C date -f "$scratch/zones/$n" '+%Y %m %d %w %H %M %S %::z' >"$scratch/reading" ||
		failures=$((failures + 1))
	cut -c2- "$scratch/zones/$n" | paste -d ' ' - "$scratch/reading"
done <"$scratch/zones/names" >"$scratch/glibc"
expect "date(1) failed on the instants of $failures zones" test "$failures" = 0
"$@" "$program" compare <"$scratch/glibc"
expect "zone_reader_check compare: status $?" test $? = 0
finish
