# shellcheck shell=bash
# Shared by the end-to-end and package scripts: counting, checks, the case
# tables and the faked clock of DOSBox and wine. Sourced, not run.
#
# It sets scratch, a directory of the sourcing script's own that is removed
# when it exits, and the counts that finish reports; a CDPATH of the
# caller's would send the scripts' cd elsewhere, and is dropped.
unset CDPATH

passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pass() {
	passed=$((passed + 1))
}

fail() {
	failed=$((failed + 1))
	printf 'FAIL: %s\n' "$*"
}

# A command that is not found (a function that a script forgot to source)
# fails the test, which fails on any FAIL: line, rather than leaving its
# check undone. bash runs this in a subshell, so it cannot count; it writes
# to stderr, which a command substitution does not take.
command_not_found_handle() {
	printf 'FAIL: %s: command not found\n' "$1" >&2
	return 127
}

# expect WHAT COMMAND...: the command succeeds; WHAT says what failed if not.
expect() {
	local what=$1
	shift
	if "$@"; then
		pass
	else
		fail "$what"
	fi
}

# check WHAT EXPECTED STATUS OUT ERR: the status and two empty streams.
check() {
	if [ "$3" != "$2" ]; then
		fail "$1: status $3, expected $2"
	elif [ -s "$4" ] || [ -s "$5" ]; then
		fail "$1: wrote $(wc -c <"$4") bytes to stdout, $(wc -c <"$5") to stderr"
	else
		pass
	fi
}

# Describes an argument list for a failure message, bytes made visible.
show_args() {
	local shown='' quoted a
	if [ $# -gt 8 ]; then
		printf ' (%d arguments)' $#
		return
	fi
	for a in "$@"; do
		printf -v quoted '%q' "${a:0:40}"
		shown+=" $quoted"
	done
	printf '%s' "${shown:- (none)}"
}

# finish: the closing count; fails when a check failed or none ran.
finish() {
	printf '%d passed, %d failed\n' "$passed" "$failed"
	[ "$passed" -gt 0 ] || [ "$failed" -gt 0 ] || echo "FAIL: no check ran"
	[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# shellcheck source=isolated.sh
. "$(dirname "${BASH_SOURCE[0]}")/isolated.sh"

# The tables of cases in tables/: cases.txt for every platform, and
# one per platform for what only it has.
cases_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tables" && pwd)

# read_cases TABLE ROW: calls ROW DATE TIME ZONE STATUS LINE for each row of
# TABLE (a path, or a name in tables/ such as cases.txt), with \t and
# \xHH in the command line made the bytes they stand for. DATE and TIME may
# be 'today now', the real clock (clock.txt). Fails on a table
# that is missing or has no row, and on a row that is not of the form.
read_cases() {
	local table=$1 row=$2 line read_rows=0
	[[ $table == */* ]] || table=$cases_dir/$table
	[ -r "$table" ] || {
		fail "no table $table"
		return 1
	}
	while IFS= read -r line; do
		case $line in '' | '#'*) continue ;; esac
		if [[ ! $line =~ ^([0-9]{4}-[0-9]{2}-[0-9]{2}|today)\ ([0-9]{2}:[0-9]{2}:[0-9]{2}|now)\ ([^ ]+)\ ([0-9]+)\ (.+)$ ]]; then
			fail "$1: not a row: $line"
			continue
		fi
		read_rows=$((read_rows + 1))
		"$row" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}" \
			"$(printf '%b' "${BASH_REMATCH[5]}")"
	done <"$table"
	[ "$read_rows" -gt 0 ] || fail "$1: no row"
}

# split_line LINE ARRAY: the words of a command line into the array named
# ARRAY, as a shell would split it with double quotes alone: blanks and tabs
# part words, double quotes group and are dropped, "" is an empty word.
split_line() {
	local line=$1 c word='' in_word=0 quoted=0 i
	local -n split_words=$2
	split_words=()
	for ((i = 0; i < ${#line}; i++)); do
		c=${line:i:1}
		if [ "$c" = '"' ]; then
			quoted=$((1 - quoted)) in_word=1
		elif [ "$quoted" = 0 ] && { [ "$c" = ' ' ] || [ "$c" = $'\t' ]; }; then
			[ "$in_word" = 1 ] && split_words+=("$word")
			word='' in_word=0
		else
			word+=$c in_word=1
		fi
	done
	[ "$in_word" = 1 ] && split_words+=("$word")
	return 0
}

# running_clock_at DATE ZONE COMMAND...: runs COMMAND, for two minutes at
# most, with libfaketime's multi-threaded library (FAKETIME_MT_LIBRARY)
# preloaded, its clock starting at the local time DATE in ZONE and running
# on. Every process it starts inherits the preload, and libfaketime shares
# the clock's start among them (FAKETIME_SHARED): all run from DATE, which is
# all the rows need: they read the date, and none is within minutes of
# midnight. The faketime(1) wrapper is not used: it names a
# semaphore after its own process ID and leaves it behind when it is killed,
# so a later wrapper that gets the same ID fails with "sem_open: File
# exists" and exits 1 without running the command.
running_clock_at() {
	local date=$1 zone=$2
	shift 2
	TZ=$zone isolated timeout 120 env LD_PRELOAD="$FAKETIME_MT_LIBRARY" FAKETIME="@$date" "$@"
}

