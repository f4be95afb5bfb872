#!/bin/bash
# The README's and the manual pages' sh and crontab examples, run as they
# stand on a day they match and on the day after, which they do not.
#
# usage: docs.sh sh|crontab|count BINDIR SOURCE_DIR
#   count  every example of every file found by the parser (examples.sh)
#   FAKETIME_LIBRARY  libfaketime.so.1
#   CRON              the cron daemon (Debian's cron), for crontab
# crontab needs root: a real cron daemon runs in a mount namespace of its
# own, where the test's crontab is the only one.
set -u
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=examples.sh
. "$here/examples.sh"

mode=$1
bin=$(cd "$2" && pwd) || exit 2
source_dir=$3
# Eight in the morning in Tokyo is the day before in UTC.
zone=Asia/Tokyo

# make_stubs DIR TEXT: a command for each job that TEXT runs and the system
# lacks, which notes its name in DIR/jobs.
make_stubs() {
	local job
	mkdir -p "$1/stubs"
	for job in $(grep -oE '(&&|then) +[a-z][a-z-]*' <<<"$2" | awk '{ print $2 }'); do
		command -v "$job" >/dev/null && continue
		printf '#!/bin/sh\necho %s >>"%s/jobs"\n' "$job" "$1" >"$1/stubs/$job"
		chmod +x "$1/stubs/$job"
	done
}

# expect_jobs WHAT DIR RAN: whether the jobs in DIR/jobs and DIR/out ran,
# as RAN (1 or 0) says they should.
expect_jobs() {
	local ran=0
	{ [ -s "$2/jobs" ] || [ -s "$2/out" ]; } && ran=1
	if [ "$ran" = "$3" ]; then
		pass
	else
		fail "$1: the job $([ "$3" = 1 ] && echo did not run || echo ran)"
	fi
	if [ -s "$2/err" ]; then
		fail "$1: wrote to stderr: $(head -c 200 "$2/err")"
	fi
}

# One line of sh at a time, as a user types it after the prompt.
run_sh() {
	local dir=$1 date=$2 ran=$3 line=$4
	make_stubs "$dir" "$line"
	# The README's counter-example does the opposite of what it seems to.
	grep -q 'WRONG' <<<"$line" && ran=$((1 - ran))
	TZ=$zone PATH="$bin:$dir/stubs:$PATH" isolated \
		env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="$date 08:00:00" sh ${sh_options:+"$sh_options"} -c "$line" \
		>"$dir/out" 2>"$dir/err"
	expect_jobs "$date: $line" "$dir" "$ran"
}

# Each line that runs a program, under set -e when its block begins so.
sh_options=
sh_examples() {
	local line
	while IFS= read -r line; do
		case $line in
		@@) sh_options= ;;
		'set -e'*) sh_options=-e ;;
		esac
		grep -qE '(^|; *)(if +)?(dayofmonth|dayofweek) ' <<<"$line" || continue
		for_each_date sh "$line" run_sh
	done < <(documented_examples sh "$source_dir")
}

# cron_at DIR 'YYYY-MM-DD' HOUR MINUTE LINE...: a cron daemon whose clock
# starts three seconds before HOUR:MINUTE on that date, with a crontab of
# LINEs and one that marks the minute's jobs as started; it is stopped
# fifteen seconds later. Runs in the background.
cron_at() {
	local dir=$1 date=$2 hour=$3 minute=$4 start
	shift 4
	mkdir -p "$dir/spool" "$dir/cron.d" "$dir/run"
	: >"$dir/crontab"
	{
		echo "PATH=$bin:$dir/stubs:/usr/bin:/bin"
		echo "TZ=$zone"
		echo "LD_PRELOAD=$FAKETIME_LIBRARY"
		printf 'FAKETIME=%s %02d:%02d:00\n' "$date" "$hour" "$minute"
		printf '%s\n' "$@"
		echo "$minute $hour * * * touch $dir/started"
	} >"$dir/spool/root"
	chmod 600 "$dir/spool/root"
	start=$(TZ=$zone date -d "$(printf '%s %02d:%02d:00' "$date" "$hour" "$minute") 3 seconds ago" +'%F %T')
	# cron takes its clock from libfaketime, and its zone from TZ; the
	# clock is faked from cron on, once its /dev/shm is its own.
	TZ=$zone timeout 15 unshare --mount --propagation private sh -c '
		mount --bind "$1/spool" /var/spool/cron/crontabs &&
		mount --bind "$1/cron.d" /etc/cron.d &&
		mount --bind "$1/crontab" /etc/crontab &&
		mount --bind "$1/run" /run &&
		mount -t tmpfs daytest-shm /dev/shm &&
		exec env LD_PRELOAD="$3" FAKETIME="$4" "$2" -f' cron "$dir" "$CRON" "$FAKETIME_LIBRARY" "@$start" \
		</dev/null >"$dir/cron.log" 2>&1 &
}

# The cron runs go on side by side; their results are read once all ended.
cron_runs=()
start_cron() {
	local dir=$1 date=$2 ran=$3 line=$4 minute hour
	make_stubs "$dir" "$line"
	read -r minute hour _ <<<"$line"
	cron_at "$dir" "$date" "$hour" "$minute" "$line"
	cron_runs+=("$dir|$ran|$date: $line")
}

crontab_examples() {
	local line dir run ran
	while IFS= read -r line; do
		[ -n "$line" ] || continue
		for_each_date cron "$line" start_cron
	done < <(documented_examples crontab "$source_dir" | grep -v '^@@$')

	# Unlike the examples, date(1) in a crontab line needs its % escaped:
	# cron makes the first one a newline, and the command fails.
	dir=$scratch/percent
	mkdir -p "$dir/stubs"
	printf '#!/bin/sh\necho "$1" >>"%s/jobs"\n' "$dir" >"$dir/stubs/note"
	chmod +x "$dir/stubs/note"
	cron_at "$dir" 2026-03-01 2 0 \
		'0 2 * * * [ "$(date +%d)" = 01 ] && note unescaped' \
		'0 2 * * * [ "$(date +\%d)" = 01 ] && note escaped'

	wait
	for run in "${cron_runs[@]}"; do
		IFS='|' read -r dir ran line <<<"$run"
		if [ ! -e "$dir/started" ]; then
			fail "$line: cron ran no job: $(head -c 300 "$dir/cron.log")"
			continue
		fi
		expect_jobs "$line" "$dir" "$ran"
	done
	if [ "$(cat "$scratch/percent/jobs" 2>/dev/null)" = escaped ]; then
		pass
	else
		fail "date +%d in a crontab line: jobs '$(cat "$scratch/percent/jobs" 2>/dev/null)', expected only 'escaped'"
	fi
}

case $mode in
sh) sh_examples ;;
crontab) crontab_examples ;;
count) count_examples "$source_dir" ;;
*) fail "unknown mode $mode" ;;
esac
[ $((passed + failed)) -gt 0 ] || fail "no example found"
finish
