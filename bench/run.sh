#!/bin/bash
# Start-up cost of the programs, side by side with the floor and with what
# users would write instead: wall-clock medians (hyperfine) and instruction
# counts (callgrind), as ratios. A measurement, never a test: its runs as
# measured, each with its date and machine, are in bench/results.txt.
#
# usage: bench/run.sh [RUNS]     (from anywhere; builds what it needs;
#                                 scripts/setup bench installs its tools)
# The zone is whatever TZ says (unset: /etc/localtime); try TZ=Europe/Berlin.
set -eu
unset CDPATH
cd "$(dirname "$0")/.."
runs=${1:-1000}

for tool in hyperfine valgrind cc musl-gcc python3; do
	command -v "$tool" >/dev/null || {
		echo "bench/run.sh needs $tool (Debian: apt-get install hyperfine valgrind gcc musl-tools python3)" >&2
		exit 2
	}
done

for preset in amd64-glibc amd64-musl; do
	[ -d "build/$preset" ] || cmake --preset "$preset" >/dev/null
	cmake --build --preset "$preset" --target dayofmonth >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -static -o "$work/empty-glibc" "$work/empty.c"
musl-gcc -O2 -static -o "$work/empty-musl" "$work/empty.c"
cp "$work/empty-musl" "$work/empty-musl-copy"

day=$(date +%-d)
names=(
	"/bin/true"
	"amd64-glibc dayofmonth"
	"empty static glibc program"
	"empty static musl program"
	"amd64-musl dayofmonth"
	"sh idiom with date"
	"date +%d"
	"the same empty musl program"
)
commands=(
	"/bin/true"
	"build/amd64-glibc/bin/dayofmonth $day"
	"$work/empty-glibc"
	"$work/empty-musl"
	"build/amd64-musl/bin/dayofmonth $day"
	"sh -c '[ \"\$(date +%-d)\" -eq $day ]'"
	"date +%d"
	"$work/empty-musl-copy"
)

# Exec timings drift with whatever else the machine does, and a command
# runs slower after a heavy one (sh, date) than after a light one. So the
# runs are spread over many short rounds, each of which times every command
# in a new random order, and the median is taken over all of a command's
# runs. The last line times a copy of the empty musl program, to show how
# far apart the same program comes out. -i: a match is status 1, which
# hyperfine would take for a failure.
rounds=$((runs >= 10 ? runs / 10 : 1))
for round in $(seq "$rounds"); do
	order=()
	for i in $(shuf -e "${!commands[@]}"); do
		order+=(-n "$i" "${commands[$i]}")
	done
	hyperfine -N -i --warmup 3 --runs $((runs / rounds)) --style none \
		--export-json "$work/wall-$round.json" "${order[@]}" >/dev/null 2>&1
done
mapfile -t medians < <(python3 - "$work"/wall-*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(int(result["command"]), []).extend(result["times"])
for i in sorted(times):
    print(f"{statistics.median(times[i]) * 1e6:.1f}")
PY
)

instructions() {
	# shellcheck disable=SC2086 # the command line is split as hyperfine splits it
	eval "valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null $1" 2>&1 |
		awk '/Collected :/ { sum += $4 } END { print sum }'
}
counts=()
for command in "${commands[@]}"; do
	counts+=("$(instructions "$command")")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

echo "zone: ${TZ:-$(readlink /etc/localtime 2>/dev/null || echo unset)}; $runs runs each in $rounds rounds; $(nproc) cores"
printf '%-28s %12s %14s   %-26s\n' "command" "wall median" "instructions" "ratios (wall, instructions)"
for i in "${!names[@]}"; do
	case $i in
	1) against="vs /bin/true: $(ratio "${medians[1]}" "${medians[0]}"), $(ratio "${counts[1]}" "${counts[0]}")" ;;
	4) against="vs empty musl: $(ratio "${medians[4]}" "${medians[3]}"), $(ratio "${counts[4]}" "${counts[3]}")" ;;
	5) against="vs amd64-musl: $(ratio "${medians[5]}" "${medians[4]}"), $(ratio "${counts[5]}" "${counts[4]}")" ;;
	6) against="vs amd64-glibc: $(ratio "${medians[6]}" "${medians[1]}"), $(ratio "${counts[6]}" "${counts[1]}")" ;;
	7) against="vs empty musl: $(ratio "${medians[7]}" "${medians[3]}"), the timing's noise" ;;
	*) against= ;;
	esac
	printf '%-28s %10s us %14s%s\n' "${names[$i]}" "${medians[$i]}" "${counts[$i]}" "${against:+   $against}"
done

# The static program reads the zone file, which costs more with rules than
# without: its instructions against the empty static glibc program, in a
# zone without and one with daylight saving time.
echo
printf '%-28s %14s %14s\n' "instructions" "TZ=UTC" "TZ=Europe/Berlin"
for i in 2 4; do
	printf '%-28s %14s %14s\n' "${names[$i]}" "$(TZ=UTC instructions "${commands[$i]}")" \
		"$(TZ=Europe/Berlin instructions "${commands[$i]}")"
done | tee "$work/zones"
awk 'NR == 1 { u = $(NF - 1); b = $NF } NR == 2 { printf "%-28s %14.2fx %13.2fx\n", "ratio", $(NF - 1) / u, $NF / b }' "$work/zones"
