# shellcheck shell=bash disable=SC2154 # lib.sh sets scratch
# The examples of the README, the manual pages and the DOS and Windows
# packages' texts, read from the files themselves, so that a test runs what
# a user copies. Sourced, not run.
#
# A README example is a fenced block whose info string names its kind: sh,
# crontab, systemd, make, cmd (cmd.exe) or dosbatch (MS-DOS). A manual
# page's example is a literal display (.Bd -literal ... .Ed) in EXAMPLES: a
# crontab if it holds a schedule, a unit if it has an Exec line or a
# section, a batch file for both interpreters if it tests ERRORLEVEL, sh
# otherwise. A package text's example (README.TXT) is a block of lines
# indented by two blanks that tests ERRORLEVEL: a cmd.exe batch file in the
# Windows text, an MS-DOS one in the DOS and FreeDOS texts.
#
# An example runs on a day it matches and on the day after, when its job
# must not run; one whose comment says what it means (the comment line
# before a crontab line, or the end of an sh line after '# ') runs on the
# days of every combination of its conditions, and its job must run on
# those days that the meaning holds for (means).
#
# Not run here: the README's bat blocks, the Windows README.TXT's msiexec
# lines, which the installer's tests run and compare with them
# (packaging/msi/check.py); and, with no interpreter for them, powershell
# blocks (wine has none: keep them few, to what Windows PowerShell 5.1 and
# PowerShell 7 both take) and the FreeDOS README.TXT's FDINST lines, which
# are checked by reading.

# documented_examples KIND SOURCE_DIR: the examples of KIND in the README,
# both manual pages and the package texts of that kind's system.
documented_examples() {
	local texts=()
	case $1 in
	cmd) texts=("$2/packaging/windows/README.TXT") ;;
	dosbatch) texts=("$2"/packaging/dos/*.TXT "$2/packaging/freedos/README.TXT") ;;
	esac
	# A directory of fixtures may hold some of them alone; count_examples
	# sees that every one is there in the sources.
	local file present=()
	for file in "$2/README.md" "$2/dayofmonth/dayofmonth.1" "$2/dayofweek/dayofweek.1" "${texts[@]}"; do
		[ ! -e "$file" ] || present+=("$file")
	done
	examples "$1" "${present[@]}"
}

# examples KIND FILE...: each block of that kind, each line of it on a line
# of its own, every block followed by a line '@@'.
examples() {
	local kind=$1
	shift
	local file
	for file; do
		case $file in
		*.md)
			awk -v kind="$kind" '
				/^```/ {
					if (open) { if (mine) print "@@"; open = 0 }
					else { open = 1; mine = substr($0, 4) == kind }
					next
				}
				open && mine' "$file"
			;;
		*.TXT)
			awk '
				function flush() {
					if (batch) { for (i = 0; i < n; i++) print line[i]; print "@@" }
					n = 0; batch = 0
				}
				{ sub(/\r$/, "") }
				/^  / { line[n++] = substr($0, 3); if ($0 ~ /ERRORLEVEL/) batch = 1; next }
				{ flush() }
				END { flush() }' "$file"
			;;
		*.[1-9])
			awk -v kind="$kind" '
				/^\.Sh / { in_examples = $2 == "EXAMPLES" }
				/^\.Bd -literal/ && in_examples { open = 1; n = 0; what = "sh"; next }
				/^\.Ed/ && open {
					open = 0
					if (what == kind || (what == "batch" && (kind == "cmd" || kind == "dosbatch"))) {
						for (i = 0; i < n; i++) print line[i]
						print "@@"
					}
					next
				}
				open {
					gsub(/\\e/, "\\"); gsub(/\\-/, "-")
					line[n++] = $0
					if ($0 ~ /^[0-9*,\/-]+ [0-9*,\/-]+ [0-9*,\/-]+ [0-9*,\/-]+ [0-9*,\/-]+ /) what = "crontab"
					else if (what != "crontab" && $0 ~ /^(\[[A-Z][a-z]+\]|Exec[A-Za-z]+=)/) what = "systemd"
					else if (what == "sh" && $0 ~ /ERRORLEVEL/) what = "batch"
				}' "$file"
			;;
		esac
	done
}

# The programs' tests that a text runs, one 'PROGRAM NUMBER' a line.
program_tests() {
	grep -oiE '(^|[[:space:];&|(/])(dayofmonth|dayofweek)[.a-z]* +[-+]?[0-9]+' <<<"$1" |
		sed -E 's|^[[:space:];&\|(/]||; s/\.[a-z]+ / /I' | tr 'A-Z' 'a-z'
}

# matches DATE TESTS: whether every test holds on DATE (YYYY-MM-DD).
matches() {
	local day weekday program number
	read -r day weekday < <(date -d "$1" +'%-d %w')
	while read -r program number; do
		case $program in
		dayofmonth) [ "$number" -eq "$day" ] || return 1 ;;
		dayofweek) [ "$number" -eq "$weekday" ] || return 1 ;;
		esac
	done <<<"$2"
}

# example_dates TESTS: a date from 2026 on when every test holds, and the day
# after it, when none does.
example_dates() {
	local date=2026-01-01 next program number
	for _ in $(seq 800); do
		if matches "$date" "$1"; then
			next=$(date -d "$date + 1 day" +%F)
			while read -r program number; do
				if matches "$next" "$program $number"; then
					next=
				fi
			done <<<"$1"
			if [ -n "$next" ]; then
				echo "$date $next"
				return
			fi
		fi
		date=$(date -d "$date + 1 day" +%F)
	done
	return 1
}

# means MEANING DAY WEEKDAY LAST: whether the job of an example whose
# comment says MEANING (up to its first colon) runs on a day that is DAY of
# its month and WEEKDAY (0 Sunday) of its week, the month's last when LAST is
# 1; status 2 for a meaning the test does not know. The README's words, told
# again in the calendar's terms.
means() {
	local day=$2 weekday=$3 last=$4 workday=0
	[ "$weekday" -ge 1 ] && [ "$weekday" -le 5 ] && workday=1
	case $1 in
	'The first Monday of the month') [ "$weekday" = 1 ] && [ "$day" -le 7 ] ;;
	'WRONG for the first Monday') [ "$weekday" = 1 ] || [ "$day" -le 7 ] ;;
	'The 15th, on weekdays only') [ "$day" = 15 ] && [ "$workday" = 1 ] ;;
	'Weekdays, but not on the 31st') [ "$day" != 31 ] && [ "$workday" = 1 ] ;;
	'The last day of the month') [ "$last" = 1 ] ;;
	*) return 2 ;;
	esac
}

# field_holds FIELD VALUE: whether a crontab day field (*, numbers, ranges
# and lists of them) holds VALUE; for the day of the week, 7 is Sunday as 0
# is. Status 2 for a field it does not read (steps, names).
field_holds() {
	local item low high
	[ "$1" = '*' ] && return 0
	for item in ${1//,/ }; do
		[[ $item =~ ^([0-9]+)(-([0-9]+))?$ ]] || return 2
		low=${BASH_REMATCH[1]} high=${BASH_REMATCH[3]:-${BASH_REMATCH[1]}}
		if { [ "$2" -ge "$low" ] && [ "$2" -le "$high" ]; } ||
			{ [ "$3" = 0 ] && [ "$low" -le 7 ] && [ "$high" -ge 7 ]; }; then
			return 0
		fi
	done
	return 1
}

# The days of 2026 and 2027, each 'DATE DAY WEEKDAY LAST', LAST 1 on the
# last day of its month; made once, by one date(1).
calendar=()
load_calendar() {
	local days i day last
	[ ${#calendar[@]} = 0 ] || return 0
	mapfile -t days < <(for ((i = 0; i <= 730; i++)); do echo "2026-01-01 + $i days"; done |
		TZ=UTC date -f - +'%F %-d %w')
	for ((i = 0; i < 730; i++)); do
		read -r _ day _ <<<"${days[i + 1]}"
		last=0
		[ "$day" = 1 ] && last=1
		calendar+=("${days[i]} $last")
	done
}

# meaning_dates TESTS MEANING DOM DOW: 'DATE RAN' for the first day in the
# calendar of each combination of the conditions: each of TESTS ('PROGRAM
# NUMBER' lines) holding or not, the crontab day fields DOM and DOW ('*'
# outside a crontab) holding or not, and MEANING holding (RAN 1) or not
# (RAN 0). Fails on a meaning or a field it does not know.
meaning_dates() {
	local meaning=$2 dom=$3 dow=$4 entry date day weekday last key ran i status
	local -a programs=() numbers=()
	local -A seen=()
	[ -z "$1" ] || while read -r date day; do
		programs+=("$date") numbers+=("$day")
	done <<<"$1"
	load_calendar
	for entry in "${calendar[@]}"; do
		read -r date day weekday last <<<"$entry"
		means "$meaning" "$day" "$weekday" "$last"
		status=$?
		[ "$status" -le 1 ] || return 1
		ran=$((1 - status)) key=
		for ((i = 0; i < ${#programs[@]}; i++)); do
			case ${programs[i]} in
			dayofmonth) [ "${numbers[i]}" -eq "$day" ] ;;
			dayofweek) [ "${numbers[i]}" -eq "$weekday" ] ;;
			esac
			key+=$?
		done
		field_holds "$dom" "$day" -
		key+=$?
		field_holds "$dow" "$weekday" "$weekday"
		key+=$?
		[[ $key != *2* ]] || return 1
		key+=$ran
		[ -z "${seen[$key]:-}" ] || continue
		seen[$key]=1
		echo "$date $ran"
	done
}

# for_each_date NAME TEXT RUN [MEANING [DOM DOW]]: RUN DIR DATE RAN TEXT for
# the days the example TEXT runs on, with DIR a new directory of its own
# and RAN 1 where its job must run, 0 where it must not. Without MEANING,
# a day that every program test of TEXT holds on (RAN 1) and the day after,
# when none does (RAN 0); with it, the days of meaning_dates, the crontab
# day fields DOM and DOW among the conditions. Needs lib.sh.
for_each_date() {
	local name=$1 text=$2 run=$3 dates row date ran dir
	local -a rows
	if [ $# -gt 3 ]; then
		if ! dates=$(meaning_dates "$(program_tests "$text")" "$4" "${5:-*}" "${6:-*}"); then
			fail "no meaning that the test knows, or a field it does not read: '$4', for: $text"
			return
		fi
	else
		dates=$(example_dates "$(program_tests "$text")") || {
			fail "no date for: $text"
			return
		}
		dates="${dates% *} 1"$'\n'"${dates#* } 0"
	fi
	mapfile -t rows <<<"$dates"
	for row in "${rows[@]}"; do
		read -r date ran <<<"$row"
		examples_run=$((${examples_run:-0} + 1))
		dir=$scratch/$name$examples_run
		mkdir -p "$dir"
		"$run" "$dir" "$date" "$ran" "$text"
	done
}

# blocks KIND FILE: how many examples of KIND the parser finds in FILE.
blocks() {
	examples "$1" "$2" | grep -c '^@@$'
}

# count_examples SOURCE_DIR: the parser finds every example of every file,
# counted against the file's own markup, so that an example it dropped
# fails here rather than going untested: in the README each fenced block of
# each kind, in a manual page each literal display of EXAMPLES (every one an
# example of some kind) and each crontab line there; each package text's
# batch example, which has no markup to count, at least one.
count_examples() {
	local source_dir=$1 file kind want got section
	file=$source_dir/README.md
	for kind in sh crontab systemd make cmd dosbatch; do
		want=$(grep -c "^\`\`\`$kind\$" "$file")
		got=$(blocks "$kind" "$file")
		expect "README.md: $got $kind examples found, $want in the file" test "$got" = "$want"
	done
	for file in "$source_dir/dayofmonth/dayofmonth.1" "$source_dir/dayofweek/dayofweek.1"; do
		section=$(sed -n '/^\.Sh EXAMPLES/,/^\.Sh SEE ALSO/p' "$file")
		want=$(grep -c '^\.Bd -literal' <<<"$section")
		got=$(($(blocks sh "$file") + $(blocks crontab "$file") + $(blocks systemd "$file") + $(blocks cmd "$file")))
		expect "${file##*/}: $got examples found, $want in EXAMPLES" test "$got" = "$want"
		want=$(grep -cE '^([0-9*,/-]+ ){5}' <<<"$section")
		got=$(examples crontab "$file" | grep -cE '^([0-9*,/-]+ ){5}')
		expect "${file##*/}: $got crontab lines found, $want in EXAMPLES" test "$got" = "$want"
	done
	# Every file has examples: a count of none is a parser that saw nothing.
	expect "no crontab line found in the manual pages" test "$got" -gt 0
	for file in "$source_dir/packaging/windows/README.TXT" "$source_dir/packaging/dos/README.TXT" \
		"$source_dir/packaging/freedos/README.TXT"; do
		expect "${file#"$source_dir"/}: no batch example found" test "$(blocks cmd "$file")" -gt 0
	done
}
