# shellcheck shell=bash disable=SC2154 # lib.sh sets scratch
# The examples of the README, the manual pages and the DOS and Windows
# packages' texts, read from the files themselves, so that a test runs what
# a user copies. Sourced, not run.
#
# A README example is a fenced block whose info string names its kind: sh,
# crontab, systemd, cmd (cmd.exe) or dosbatch (MS-DOS). A manual page's
# example is a literal display (.Bd -literal ... .Ed) in EXAMPLES: a crontab
# if it holds a schedule, a batch file for both interpreters if it tests
# ERRORLEVEL, sh otherwise. A package text's example (README.TXT) is a
# block of lines indented by two blanks that tests ERRORLEVEL: a cmd.exe
# batch file in the Windows text, an MS-DOS one in the DOS texts.

# documented_examples KIND SOURCE_DIR: the examples of KIND in the README,
# both manual pages and the package texts of that kind's system.
documented_examples() {
	local texts=()
	case $1 in
	cmd) texts=("$2/packaging/windows/README.TXT") ;;
	dosbatch) texts=("$2"/packaging/dos/*.TXT) ;;
	esac
	examples "$1" "$2/README.md" "$2/dayofmonth/dayofmonth.1" "$2/dayofweek/dayofweek.1" "${texts[@]}"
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
					else if (what != "crontab" && $0 ~ /ERRORLEVEL/) what = "batch"
				}' "$file"
			;;
		esac
	done
}

# The programs' tests that a text runs, one 'PROGRAM NUMBER' a line.
program_tests() {
	grep -oiE '(^|[ ;&|(/])(dayofmonth|dayofweek)[.a-z]* +[-+]?[0-9]+' <<<"$1" |
		sed -E 's|^[ ;&\|(/]||; s/\.[a-z]+ / /I' | tr 'A-Z' 'a-z'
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

# for_each_date NAME TEXT RUN: for the date that the example TEXT matches and
# the day after, which it does not, RUN DIR DATE RAN TEXT, with RAN 1 on the
# first and 0 on the second, and DIR a new directory of its own. Needs
# lib.sh.
for_each_date() {
	local name=$1 text=$2 run=$3 dates date dir
	dates=$(example_dates "$(program_tests "$text")") || {
		fail "no date for: $text"
		return
	}
	for date in $dates; do
		examples_run=$((${examples_run:-0} + 1))
		dir=$scratch/$name$examples_run
		mkdir -p "$dir"
		"$run" "$dir" "$date" "$([ "$date" = "${dates%% *}" ] && echo 1 || echo 0)" "$text"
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
	for kind in sh crontab systemd cmd dosbatch; do
		want=$(grep -c "^\`\`\`$kind\$" "$file")
		got=$(blocks "$kind" "$file")
		expect "README.md: $got $kind examples found, $want in the file" test "$got" = "$want"
	done
	for file in "$source_dir/dayofmonth/dayofmonth.1" "$source_dir/dayofweek/dayofweek.1"; do
		section=$(sed -n '/^\.Sh EXAMPLES/,/^\.Sh SEE ALSO/p' "$file")
		want=$(grep -c '^\.Bd -literal' <<<"$section")
		got=$(($(blocks sh "$file") + $(blocks crontab "$file") + $(blocks cmd "$file")))
		expect "${file##*/}: $got examples found, $want in EXAMPLES" test "$got" = "$want"
		want=$(grep -cE '^([0-9*,/-]+ ){5}' <<<"$section")
		got=$(examples crontab "$file" | grep -cE '^([0-9*,/-]+ ){5}')
		expect "${file##*/}: $got crontab lines found, $want in EXAMPLES" test "$got" = "$want"
	done
	# Every file has examples: a count of none is a parser that saw nothing.
	expect "no crontab line found in the manual pages" test "$got" -gt 0
	for file in "$source_dir/packaging/windows/README.TXT" "$source_dir/packaging/dos/README.TXT"; do
		expect "${file#"$source_dir"/}: no batch example found" test "$(blocks cmd "$file")" -gt 0
	done
}
