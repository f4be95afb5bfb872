#!/bin/bash
# The README's and the manual pages' sh, crontab, systemd and make examples,
# run as they stand on a day they match and on the day after, which they do
# not, or on the days their comment names (examples.sh).
#
# usage: docs.sh sh|crontab|systemd|make|count BINDIR SOURCE_DIR
#        docs.sh rule BINDIR SOURCE_DIR TEXT... [-- SHORT...]
#   sh       each line that runs a program or says what it means, its own
#            status 0; a line that says what it prints, on a week of days
#   systemd  each ExecCondition= line, with the meaning systemd gives its
#            status; the units and timers, verified, and each timer's
#            calendar
#   make     each Makefile, by GNU make and in its POSIX mode
#   count    every example of every file found by the parser (examples.sh)
#   rule     how the number is read, stated alike in every TEXT as in the
#            first, and true of the programs, and each SHORT's examples
#            (e2e.docs.rule: dayofmonth.1 first, where a change to the rule
#            is made before the others, and the README a SHORT)
#   FAKETIME_LIBRARY  libfaketime.so.1
#   CRON              the cron daemon (Debian's cron), for crontab
# crontab and systemd put the programs where the packages put them, in a
# mount namespace of their own (namespaced, as any user), and for crontab a
# real cron daemon runs there, where the test's crontab is the only one: it
# needs root, since cron becomes the crontab's user to run a job.
set -u
here=$(dirname "$0")
# shellcheck source=lib/lib.sh
. "$here/lib/lib.sh"
# shellcheck source=lib/examples.sh
. "$here/lib/examples.sh"

mode=$1
bin=$(cd "$2" && pwd) || exit 2
source_dir=$3
# Eight in the morning in Tokyo is the day before in UTC.
zone=Asia/Tokyo

# make_stubs DIR TEXT: a command for each job that TEXT runs and the system
# lacks (after && or then, or the command of a crontab line), which notes
# its name in DIR/jobs.
make_stubs() {
	local job
	mkdir -p "$1/stubs"
	for job in $( (
		grep -oE '(&&|then) +[a-z][a-z-]*' <<<"$2"
		grep -oE '^([0-9*,/-]+ +){5}[a-z][a-z-]*' <<<"$2"
	) | awk '{ print $NF }'); do
		case $job in dayofmonth | dayofweek) continue ;; esac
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

# sh_line DIR DATE LINE: one line of sh, as a user types it after the
# prompt, on DATE with the programs and DIR's stubs on the PATH; its output
# in DIR/out and DIR/err, its status its own.
sh_line() {
	TZ=$zone PATH="$bin:$1/stubs:$PATH" isolated \
		env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="$2 08:00:00" sh ${sh_options:+"$sh_options"} -c "$3" \
		>"$1/out" 2>"$1/err"
}

# A line's job on DATE, and its own status 0, which a script, a CI step or
# an ExecStart= that ends with it reports.
run_sh() {
	local dir=$1 date=$2 ran=$3 line=$4 status
	make_stubs "$dir" "$line"
	# The README's counter-example does the opposite of what it seems to.
	[[ $line != *'# WRONG:'* ]] || ran=$((1 - ran))
	sh_line "$dir" "$date" "$line"
	status=$?
	expect_jobs "$date: $line" "$dir" "$ran"
	expect "$date: $line: status $status, a failure where it ends a script" test "$status" = 0
}

# printed_sh LINE WANT: the line prints WANT alone, with status 0, on each
# day of a week.
printed_sh() {
	local date dir=$scratch/printed status
	mkdir -p "$dir"
	for date in 2026-03-0{1..7}; do
		sh_line "$dir" "$date" "$1"
		status=$?
		expect "$date: $1: printed '$(head -c 100 "$dir/out")' and '$(head -c 100 "$dir/err")', status $status" \
			test "$(cat "$dir/out")" = "$2" -a ! -s "$dir/err" -a "$status" = 0
	done
}

# Each line that runs a program, under set -e when its block begins so,
# and each line whose comment says what it means; a line whose comment says
# what it prints (# prints 1) is run for its output.
sh_options=
sh_examples() {
	local line comment runs re=' # (.*)$'
	while IFS= read -r line; do
		case $line in
		@@) sh_options= ;;
		'set -e'*) sh_options=-e ;;
		esac
		comment=
		[[ $line =~ $re ]] && comment=${BASH_REMATCH[1]}
		runs=0
		grep -qE '(^|; *)(if +)?(dayofmonth|dayofweek) ' <<<"$line" && runs=1
		case $comment in
		'prints '*) [ "$runs" = 0 ] || printed_sh "$line" "${comment#prints }" ;;
		'' | WRONG:*) [ "$runs" = 0 ] || for_each_date sh "$line" run_sh ;;
		*) for_each_date sh "$line" run_sh "${comment%%:*}" ;;
		esac
	done < <(documented_examples sh "$source_dir")
}

# cron_at DIR 'YYYY-MM-DD' HOUR MINUTE LINE...: a cron daemon whose clock
# starts three seconds before HOUR:MINUTE on that date, with a crontab of
# LINEs and one that marks the minute's jobs as started, and DIR/stubs as
# /usr/local/bin, where the tarball puts the programs; it is stopped fifteen
# seconds later. Runs in the background.
cron_at() {
	local dir=$1 date=$2 hour=$3 minute=$4 start
	shift 4
	mkdir -p "$dir/spool" "$dir/cron.d" "$dir/run" "$dir/stubs"
	ln -sf "$bin/dayofmonth" "$bin/dayofweek" "$dir/stubs/"
	: >"$dir/crontab"
	{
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
	TZ=$zone namespaced -- timeout 15 sh -c '
		mount --bind "$1/spool" /var/spool/cron/crontabs &&
		mount --bind "$1/cron.d" /etc/cron.d &&
		mount --bind "$1/crontab" /etc/crontab &&
		mount --bind "$1/run" /run &&
		mount --bind "$1/stubs" /usr/local/bin &&
		mount -t tmpfs daytest-shm /dev/shm &&
		exec env LD_PRELOAD="$3" FAKETIME="$4" "$2" -f' cron "$dir" "$CRON" "$FAKETIME_LIBRARY" "@$start" \
		</dev/null >"$dir/cron.log" 2>&1 &
}

# The cron runs go on side by side; their results are read once all ended.
# Each runs one schedule line of an example, after the example's
# assignments (cron_env).
cron_runs=()
cron_env=()
start_cron() {
	local dir=$1 date=$2 ran=$3 line=$4 minute hour
	make_stubs "$dir" "$line"
	read -r minute hour _ <<<"$line"
	cron_at "$dir" "$date" "$hour" "$minute" "${cron_env[@]}" "$line"
	cron_runs+=("$dir|$ran|$date: $line")
}

# note DIR: a job in DIR/stubs that notes its argument in DIR/jobs.
note() {
	mkdir -p "$1/stubs"
	printf '#!/bin/sh\necho "$1" >>"%s/jobs"\n' "$1" >"$1/stubs/note"
	chmod +x "$1/stubs/note"
}

# Each schedule line after the assignments of its block; a comment line
# before it says what it means (examples.sh).
crontab_examples() {
	local line dir run ran meaning='' dom dow
	while IFS= read -r line; do
		case $line in
		@@) cron_env=() meaning= ;;
		'') ;;
		'#'*)
			meaning=${line#\#}
			meaning=${meaning# }
			meaning=${meaning%%:*}
			;;
		[A-Za-z_]*=*) cron_env+=("$line") ;;
		*)
			if [ -n "$meaning" ]; then
				read -r _ _ dom _ dow _ <<<"$line"
				for_each_date cron "$line" start_cron "$meaning" "$dom" "$dow"
			else
				for_each_date cron "$line" start_cron
			fi
			meaning=
			;;
		esac
	done < <(documented_examples crontab "$source_dir")

	# Unlike the examples, date(1) in a crontab line needs its % escaped:
	# cron makes the first one a newline, and the command fails.
	dir=$scratch/percent
	note "$dir"
	cron_at "$dir" 2026-03-01 2 0 'PATH=/usr/local/bin:/usr/bin:/bin' \
		'0 2 * * * [ "$(date +%d)" = 01 ] && note unescaped' \
		'0 2 * * * [ "$(date +\%d)" = 01 ] && note escaped'
	# cron's own PATH does not reach /usr/local/bin, where the tarball puts
	# the programs: there only the full path finds them.
	dir=$scratch/path
	note "$dir"
	cron_at "$dir" 2026-03-01 2 0 \
		'0 2 * * * dayofmonth 1; [ $? -eq 1 ] && /usr/local/bin/note name' \
		'0 2 * * * /usr/local/bin/dayofmonth 1; [ $? -eq 1 ] && /usr/local/bin/note path'

	wait
	for run in "${cron_runs[@]}" "$scratch/percent|escaped|date +%d in a crontab line" \
		"$scratch/path|path|cron's PATH"; do
		IFS='|' read -r dir ran line <<<"$run"
		if [ ! -e "$dir/started" ]; then
			fail "$line: cron ran no job: $(head -c 300 "$dir/cron.log")"
		elif [ "$ran" = 0 ] || [ "$ran" = 1 ]; then
			expect_jobs "$line" "$dir" "$ran"
		elif [ "$(cat "$dir/jobs" 2>/dev/null)" = "$ran" ]; then
			pass
		else
			fail "$line: jobs '$(cat "$dir/jobs" 2>/dev/null)', expected only '$ran'"
		fi
	done
}

# systemd_words LINE ARRAY: the words of an Exec line into the array named
# ARRAY, as systemd splits them: blanks part words, single and double quotes
# group and are dropped, $$ is a $, and any other $ stays as it is inside a
# word (a word that begins with one is a variable). Fails on what systemd would read otherwise and the test
# does not follow (a prefix, an escape, a specifier, a variable), rather
# than run another command than systemd would.
systemd_words() {
	local line=$1 c word='' in_word=0 quote='' i
	local -n unit_words=$2
	unit_words=()
	case $line in [-@:+!]*) return 1 ;; esac
	for ((i = 0; i < ${#line}; i++)); do
		c=${line:i:1}
		case $c in
		\\ | %) return 1 ;;
		\$)
			case ${line:i+1:1} in
			\$) i=$((i + 1)) ;;
			\{) return 1 ;;
			*) [ -n "$word" ] || return 1 ;;
			esac
			;;
		esac
		if [ -n "$quote" ]; then
			if [ "$c" = "$quote" ]; then quote=''; else word+=$c; fi
		elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
			quote=$c in_word=1
		elif [ "$c" = ' ' ] || [ "$c" = $'\t' ]; then
			[ "$in_word" = 1 ] && unit_words+=("$word")
			word='' in_word=0
		else
			word+=$c in_word=1
		fi
	done
	[ -z "$quote" ] || return 1
	[ "$in_word" = 1 ] && unit_words+=("$word")
	return 0
}

# condition DIR DATE WORD...: what systemd makes of the exit status of the
# command WORD..., run on DATE, as a unit's ExecCondition=: 'on' for 0, which goes on
# with the unit, 'skip' for 1 to 254, which skips it, 'fail' for anything
# else, which fails it. It runs in a mount namespace of its own, with the
# programs in /usr/bin, where the .deb and the RPM put them, and the PATH
# that systemd gives services.
condition() {
	local dir=$1 date=$2 status
	shift 2
	mkdir -p "$dir/usr-bin"
	ln -sf "$bin/dayofmonth" "$bin/dayofweek" "$dir/usr-bin/"
	namespaced -- sh -c '
		mount -t overlay daytest-usr-bin -o "lowerdir=$0:/usr/bin" /usr/bin &&
		mount -t tmpfs daytest-shm /dev/shm && exec "$@"' "$dir/usr-bin" \
		env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TZ=$zone \
		LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="$date 08:00:00" "$@" >"$dir/out" 2>"$dir/err"
	status=$?
	if [ "$status" = 0 ]; then
		echo on
	elif [ "$status" -le 254 ]; then
		echo skip
	else
		echo fail
	fi
}

# A unit's ExecCondition= line on DATE: the unit must go on when RAN is 1
# and be skipped when it is 0; the block's comment marks the
# counter-example, which does the opposite of what it seems to.
run_condition() {
	local dir=$1 date=$2 ran=$3 block=$4 line got want=on words=()
	grep -q 'WRONG' <<<"$block" && ran=$((1 - ran))
	[ "$ran" = 1 ] || want=skip
	line=$(sed -n 's/^ExecCondition=//p' <<<"$block")
	if ! systemd_words "$line" words || [ ${#words[@]} = 0 ]; then
		fail "$date: ExecCondition=$line: not a command line that the test reads as systemd does"
		return
	fi
	got=$(condition "$dir" "$date" "${words[@]}")
	expect "$date: ExecCondition=$line: '$got', expected '$want'" test "$got" = "$want"
	[ ! -s "$dir/err" ] || fail "$date: ExecCondition=$line: wrote to stderr: $(head -c 200 "$dir/err")"
}

# The units that name their file on their first line ('# /etc/systemd/
# system/NAME'), in DIR/units: systemd-analyze verify takes them together,
# saying nothing, with the commands of their ExecStart= lines where they
# say (stubs over /usr/local/bin, in a mount namespace of its own); and each
# timer's OnCalendar= elapses once on every day, at one time, as
# systemd-analyze calendar reckons it, so that the condition of its
# service is asked each day.
verify_units() {
	local dir=$1 file command value got status dates date time previous=''
	local -a units=()
	mkdir -p "$dir/stubs"
	for file in "$dir"/units/*; do
		[ -e "$file" ] || continue
		units+=("$file")
		for command in $(sed -n 's|^ExecStart=/usr/local/bin/\([^ ]*\).*|\1|p' "$file"); do
			printf '#!/bin/sh\n' >"$dir/stubs/$command"
			chmod +x "$dir/stubs/$command"
		done
	done
	if ! grep -q '^\[Timer\]' "${units[@]}" /dev/null; then
		fail "no timer among the units that name their file: ${units[*]##*/}"
		return
	fi
	got=$(namespaced -- sh -c 'mount -t overlay daytest-usr-local-bin -o "lowerdir=$0:/usr/local/bin" /usr/local/bin &&
		exec systemd-analyze verify --man=no "$@"' "$dir/stubs" "${units[@]}" 2>&1)
	status=$?
	expect "systemd-analyze verify ${units[*]##*/}: status $status: $got" test "$status" = 0 -a -z "$got"
	for file in "${units[@]}"; do
		while IFS= read -r value; do
			got=$(TZ=UTC systemd-analyze calendar --iterations=8 "$value" 2>&1)
			status=$?
			dates=$(grep -oE '[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}' <<<"$got")
			while read -r date time; do
				[ -z "$previous" ] || [ "$date $time" = "$(date -u -d "$previous UTC + 1 day" '+%F %T')" ] || break
				previous="$date $time"
			done <<<"$dates"
			expect "${file##*/}: OnCalendar=$value: status $status, elapses on '$(tr '\n' ',' <<<"$dates")', not once on each day in turn" \
				test "$status" = 0 -a "$(wc -l <<<"$dates")" = 8 -a "$previous" = "${dates##*$'\n'}"
			previous=''
		done < <(sed -n 's/^OnCalendar=//p' "$file")
	done
}

systemd_examples() {
	local line block='' row want got words status name
	mkdir -p "$scratch/units/units"
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			grep -q '^ExecCondition=' <<<"$block" && for_each_date systemd "$block" run_condition
			name=$(sed -n '1s,^# /etc/systemd/system/\([A-Za-z0-9@_.-]*\.\(service\|timer\)\)$,\1,p' <<<"$block")
			[ -z "$name" ] || printf '%s' "$block" >"$scratch/units/units/$name"
			block=
		else
			block+=$line$'\n'
		fi
	done < <(documented_examples systemd "$source_dir")
	verify_units "$scratch/units"

	# The test's own reading of a unit, on a line of each kind: the words
	# systemd makes of it, or none where the test refuses it; and the
	# meaning of each kind of status.
	for row in \
		"/bin/sh -c '/usr/bin/dayofweek 1; [ \$? -eq 1 ]'|[/bin/sh] [-c] [/usr/bin/dayofweek 1; [ \$? -eq 1 ]]" \
		'/usr/bin/dayofweek  1|[/usr/bin/dayofweek] [1]' \
		'/bin/echo "a b"c $$HOME|[/bin/echo] [a bc] [$HOME]' \
		'-/usr/bin/dayofweek 1|refused' '/bin/echo ${HOME}|refused' '/bin/echo $HOME|refused' \
		'/bin/echo 100%|refused' '/bin/echo a\ b|refused' "/bin/echo 'open|refused"; do
		line=${row%|*} want=${row##*|}
		got=refused
		if systemd_words "$line" words; then
			got=$(printf '[%s] ' "${words[@]}")
			got=${got% }
		fi
		expect "systemd's words of $line: $got, expected $want" test "$got" = "$want"
	done
	for row in 0:on 1:skip 254:skip 255:fail; do
		status=${row%:*} want=${row#*:}
		got=$(condition "$scratch/status$status" 2026-01-01 /bin/sh -c "exit $status")
		expect "ExecCondition= exiting $status: '$got', expected '$want'" test "$got" = "$want"
	done
}

# A Makefile of the block, run by GNU make as it stands and in its POSIX
# mode, whose shell runs each line under -e: its status 0 on both days, as
# make goes on to the next target, and its job run on the first alone.
run_make() {
	local dir=$1 date=$2 ran=$3 block=$4 mode status shown
	make_stubs "$dir" "$block"
	printf '%s' "$block" >"$dir/Makefile"
	shown=$(tr '\n\t' '| ' <<<"${block%$'\n'}")
	for mode in '' .POSIX:; do
		rm -f "$dir/jobs"
		TZ=$zone PATH="$bin:$dir/stubs:$PATH" isolated \
			env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="$date 08:00:00" \
			make -s --no-print-directory -C "$dir" ${mode:+"--eval=$mode"} >"$dir/out" 2>"$dir/err"
		status=$?
		expect_jobs "$date: make${mode:+ in its $mode mode}: $shown" "$dir" "$ran"
		expect "$date: make${mode:+ in its $mode mode}: status $status: $shown" test "$status" = 0
	done
}

make_examples() {
	local line block=''
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			for_each_date make "$block" run_make
			block=
		else
			block+=$line$'\n'
		fi
	done < <(documented_examples make "$source_dir")
}

# plain_text FILE: the words of a README, a manual page or a package's
# text on one line, as a reader sees them: Markdown's code and bold marks
# and mdoc's macro names and escapes dropped, line ends and runs of blanks
# made one blank.
plain_text() {
	sed -e 's/\r$//' -e 's/`//g; s/\*\*//g' -e 's/^\.[A-Z][a-z] //' -e 's/\\-/-/g' "$1" |
		tr -s ' \t\n' '   '
}

# on_the DAY ARGUMENT: dayofmonth's status on the DAYth of March 2026.
on_the() {
	isolated env TZ=UTC LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="2026-03-$(printf %02d "$1") 12:00:00" \
		"$bin/dayofmonth" "$2"
}

# rule_texts TEXT... [-- SHORT...]: how the number is read, one statement
# that the first TEXT makes (from 'Leading' to '16-bit number.') and every
# TEXT makes in the same words; the white-space bytes it names are exactly
# those that dayofmonth skips before a number, of all bytes but digits and
# signs; and the examples of each TEXT and SHORT, a text that says the rule
# in short and points to the others ('So 015, +15 and 15th all mean 15'),
# mean what they say.
rule_texts() {
	local statement names name file text list example day code byte want status short=0
	local -A named=()
	statement=$(plain_text "$1" | grep -o 'Leading [^.]*\. The value modulo [^.]*16-bit number\.')
	if [ -z "$statement" ] || [ "$(wc -l <<<"$statement")" != 1 ]; then
		fail "${1##*/}: not one statement of how the number is read, from 'Leading' to '16-bit number.'"
		return
	fi
	for file; do
		if [ "$file" = -- ]; then
			short=1
			continue
		fi
		text=$(plain_text "$file")
		[ "$short" = 1 ] ||
			expect "${file##*/}: not the statement of ${1##*/}: '$statement'" grep -qF "$statement" <<<"$text"
		list=$(grep -oE 'So [^;:]{1,80} all mean [0-9]+' <<<"$text")
		expect "${file##*/}: no examples ('So ... all mean N')" test -n "$list"
		while read -r day; do
			while IFS= read -r example; do
				[ -n "$example" ] || continue
				on_the "$day" "$example"
				status=$?
				expect "${file##*/}: '$example' does not mean $day: status $status" test "$status" = 1
			done < <(sed -E "s/^So //; s/ all mean $day\$//; s/,? and /, /g; s/, /\n/g" <<<"$(grep -E " all mean $day\$" <<<"$list")")
		done < <(grep -oE '[0-9]+$' <<<"$list" | sort -u)
	done
	names=$(sed -E 's/^Leading (.*) are skipped .*/\1/; s/,? and /, /g; s/, /\n/g' <<<"$statement")
	while IFS= read -r name; do
		case $name in
		tabs) byte=09 ;;
		'line feeds') byte=0a ;;
		'vertical tabs') byte=0b ;;
		'form feeds') byte=0c ;;
		'carriage returns') byte=0d ;;
		blanks) byte=20 ;;
		*)
			fail "${1##*/}: '$name' names no byte the test knows"
			continue
			;;
		esac
		named[$byte]=1
	done <<<"$names"
	for ((code = 1; code < 256; code++)); do
		printf -v byte '%02x' "$code"
		case $byte in 2b | 2d | 3[0-9]) continue ;; esac
		want=0
		[ -z "${named[$byte]:-}" ] || want=1
		on_the 15 "$(printf "\\x$byte")15"
		status=$?
		expect "${1##*/}: 0x$byte before 15 on the 15th: status $status, as the statement reads $want" \
			test "$status" = "$want"
	done
}

case $mode in
sh) sh_examples ;;
crontab) crontab_examples ;;
systemd) systemd_examples ;;
make) make_examples ;;
rule) rule_texts "${@:4}" ;;
count) count_examples "$source_dir" ;;
*) fail "unknown mode $mode" ;;
esac
[ $((passed + failed)) -gt 0 ] || fail "no example found"
finish
