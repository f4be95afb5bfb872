# shellcheck shell=bash
# Shared by the end-to-end scripts: counting, and the check that a program
# wrote nothing. Sourced, not run.

passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
	failed=$((failed + 1))
	printf 'FAIL: %s\n' "$*"
}

# check WHAT EXPECTED STATUS OUT ERR: the status and two empty streams.
check() {
	if [ "$3" != "$2" ]; then
		fail "$1: status $3, expected $2"
	elif [ -s "$4" ] || [ -s "$5" ]; then
		fail "$1: wrote $(wc -c <"$4") bytes to stdout, $(wc -c <"$5") to stderr"
	else
		passed=$((passed + 1))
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

finish() {
	printf '%d passed, %d failed\n' "$passed" "$failed"
	[ "$failed" -eq 0 ]
}

# running_clock_at DATE COMMAND...: runs COMMAND, for two minutes at most,
# with libfaketime's multi-threaded library (FAKETIME_MT_LIBRARY) preloaded,
# its clock starting at the local time DATE and running on. Every process it starts
# inherits the preload and starts its own clock at DATE, which is all the
# rows need: they read the date, hours from midnight. The faketime(1)
# wrapper is not used: it names a semaphore after its own process ID and
# leaves it behind when it is killed, so a later wrapper that gets the same
# ID fails with "sem_open: File exists" and exits 1 without running the
# command.
running_clock_at() {
	local date=$1
	shift
	timeout 120 env LD_PRELOAD="$FAKETIME_MT_LIBRARY" FAKETIME="@$date" "$@"
}
