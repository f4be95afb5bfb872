# shellcheck shell=bash disable=SC2154 # lib.sh and the sourcing script set scratch, passed, failed, source_dir
# Table-driven tests in batch files, shared by the DOS (DOSBox) and Windows
# (wine cmd.exe) scripts. Sourced after lib.sh and examples.sh; the sourcing
# script sets source_dir for batch_examples. The platform script defines
# run_interpreter DRIVE DATE, which runs DRIVE/TEST.BAT in DRIVE at the local
# time DATE and leaves RES.TXT and OUT.TXT there.
#
# Each row runs one command line with its output sent to OUT.TXT, which must
# stay empty, then records the errorlevel as IF ERRORLEVEL sees it (0, 1 or
# "more") and, where the interpreter has it, as %ERRORLEVEL%.

with_errorlevel_variable=${with_errorlevel_variable:-0}
# The rows run in the evening in Los Angeles, where the local date is the
# UTC date only until 16:00 or 17:00: they fail if anything along the way,
# the emulator included, used UTC.
export TZ=America/Los_Angeles
dates=()
declare -A batch expected_results rows

# on 'YYYY-MM-DD hh:mm:ss': the local time the following rows run at.
on() {
	current=$1
	[ -n "${rows[$1]+set}" ] && return
	dates+=("$1")
	batch[$1]=
	expected_results[$1]=
	rows[$1]=0
}

# r STATUS 'COMMAND LINE': one row, the line typed as it stands.
r() {
	local n=${rows[$current]} level=$1
	rows[$current]=$((n + 1))
	[ "$1" -gt 1 ] && level='more'
	batch[$current]+="$2 >>OUT.TXT"$'\r\n'
	if [ "$with_errorlevel_variable" = 1 ]; then
		batch[$current]+="ECHO $n.var=%ERRORLEVEL% >>RES.TXT"$'\r\n'
		expected_results[$current]+="$n|$n.if=$level $n.var=$1|$2"$'\n'
	else
		expected_results[$current]+="$n|$n.if=$level|$2"$'\n'
	fi
	batch[$current]+="IF ERRORLEVEL 2 ECHO $n.if=more >>RES.TXT"$'\r\n'
	batch[$current]+="IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO $n.if=1 >>RES.TXT"$'\r\n'
	batch[$current]+="IF NOT ERRORLEVEL 1 ECHO $n.if=0 >>RES.TXT"$'\r\n'
}

# The rows every batch interpreter must pass, typed as a user would.
common_rows() {
	on '2026-03-15 20:00:00' # Sunday the 15th
	r 1 'dayofmonth 15'
	r 0 'dayofmonth 14'
	r 0 'dayofmonth 16'
	r 1 'dayofmonth "15"'
	r 1 'dayofmonth   15  '
	r 1 'dayofmonth " 15"'
	r 1 'dayofmonth "15 15"'
	r 0 'dayofmonth "1 5"'
	r 1 'dayofmonth 1"5"'
	r 1 'dayofmonth 1"5'
	r 1 'dayofmonth "15"" 15"'
	r 0 'dayofmonth 15"""" 15'
	r 1 'dayofmonth 015'
	r 1 'dayofmonth +15'
	r 1 'dayofmonth 15th'
	r 1 'dayofmonth 15.9'
	r 0 'dayofmonth -15'
	r 1 'dayofmonth 65551'
	r 1 'dayofmonth -65521'
	r 1 'dayofmonth 4295032847'
	r 0 'dayofmonth'
	r 0 'dayofmonth 15 15'
	r 0 'dayofmonth ""'
	r 0 'dayofmonth 0'
	r 0 'dayofmonth 32'
	r 1 'dayofweek 0'
	r 1 'dayofweek ""'
	r 1 'dayofweek Sunday'
	r 1 'dayofweek 65536'
	r 1 'dayofweek -65536'
	r 0 'dayofweek 7'
	r 0 'dayofweek -1'
	r 0 'dayofweek 1'
	r 0 'dayofweek'
	r 0 'dayofweek 0 0'

	# Bytes that code page 437 shows as box-drawing signs (0xC4, 0xC5) and
	# the infinity sign (0xEC): no best-fit mapping may make them -, + or 8.
	r 0 $'dayofmonth \xc465521'
	r 0 $'dayofmonth \xc515'

	on '2026-03-08 20:00:00' # Sunday the 8th
	r 0 $'dayofmonth \xec'
	r 1 'dayofmonth 8'

	on '2026-03-16 20:00:00' # Monday
	r 1 'dayofweek 1'
	r 1 'dayofweek 65537'
	r 0 'dayofweek 0'
	r 0 'dayofweek ""'
	r 1 'dayofmonth 16'

	on '2026-12-26 20:00:00' # Saturday
	r 1 'dayofweek 6'
	r 0 'dayofweek 0'
	r 1 'dayofmonth 26'
	r 0 'dayofmonth 27'

	on '2024-02-29 20:00:00' # 29 February, a Thursday
	r 1 'dayofmonth 29'
	r 1 'dayofweek 4'
	r 0 'dayofmonth 1'
	r 0 'dayofweek 5'

	on '2026-04-30 20:00:00' # the end of a 30-day month, a Thursday
	r 1 'dayofmonth 30'
	r 0 'dayofmonth 31'
	r 0 'dayofmonth 1'
	r 1 'dayofweek 4'
}

# run_to_end DRIVE DATE: runs DRIVE/TEST.BAT, whose last act is to write
# DONE at the end of RES.TXT, and says whether it got there. A run that did
# not end is run once more, afresh, with a note; the answers are only read
# from a run that ended. Such runs were seen here (twice in some 30) while
# the interpreters were started through faketime(1), which now and then
# exits 1 without starting anything (see running_clock_at); none since.
run_to_end() {
	local try
	for try in 1 2; do
		rm -f "$1/RES.TXT" "$1/JOBS.TXT"
		: >"$1/OUT.TXT"
		run_interpreter "$1" "$2"
		[ "$(tr -d '\r ' 2>/dev/null <"$1/RES.TXT" | tail -n 1)" = DONE ] && return
		[ "$try" = 1 ] && echo "note: $2: the batch file did not run to its end; running it again"
	done
	return 1
}

# Runs every date's batch file and checks every row.
run_batches() {
	local i=0 date drive got n want line result
	for date in "${dates[@]}"; do
		i=$((i + 1))
		drive=$scratch/d$i
		mkdir -p "$drive"
		printf '@ECHO OFF\r\n%sECHO DONE >>RES.TXT\r\n' "${batch[$date]}" >"$drive/TEST.BAT"
		if ! run_to_end "$drive" "$date"; then
			fail "$date: the batch file did not run to its end"
			continue
		fi
		got=$(tr -d '\r ' <"$drive/RES.TXT")
		while IFS='|' read -r n want line; do
			[ -n "$n" ] || continue
			result=$(grep "^$n\." <<<"$got" | sort | tr '\n' ' ')
			if [ "$result" = "$want " ]; then
				passed=$((passed + 1))
			else
				fail "$date: $line: got '${result% }', expected '$want'"
			fi
		done <<<"${expected_results[$date]}"
		if [ -s "$drive/OUT.TXT" ]; then
			fail "$date: the programs wrote $(wc -c <"$drive/OUT.TXT") bytes:"
			head -c 200 "$drive/OUT.TXT"
		fi
	done
}

# batch_examples KIND: each batch example of KIND (cmd or dosbatch) from the
# README and the manual pages (examples.sh), run on a date its tests match
# and on the day after, when none does. Its jobs, the batch files it CALLs
# and the labels it jumps to, note themselves in JOBS.TXT: all of them must
# run on the first date, none on the second.
batch_examples() {
	local kind=$1 block='' line
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			for_each_date example "$block" run_batch_example
			block=
		else
			block+=$line$'\n'
		fi
	done < <(documented_examples "$kind" "$source_dir")
	[ $((passed + failed)) -gt 0 ] || fail "no $kind example found"
}

# run_batch_example DRIVE DATE RAN BLOCK: the block as a batch file, with
# its jobs made to note themselves, run at DATE in DRIVE.
run_batch_example() {
	local drive=$1 date=$2 ran=$3 block=$4 targets target label text line got want
	targets=$(grep -oiE '^IF .*(GOTO|CALL) +[^ ]+' <<<"$block" | awk '{ print toupper($NF) }')
	text='@ECHO OFF'$'\r\n'
	while IFS= read -r line; do
		text+=$line$'\r\n'
		label=$(tr 'a-z' 'A-Z' <<<"${line#:}")
		if [ "${line:0:1}" = : ] && grep -qx "$label" <<<"$targets"; then
			text+="ECHO $label>>JOBS.TXT"$'\r\n'
		fi
	done <<<"$block"
	text+='GOTO DOCS_END'$'\r\n'
	for target in $targets; do
		case $target in
		*.BAT) printf '@ECHO %s>>JOBS.TXT\r\n' "${target%.BAT}" >"$drive/$target" ;;
		*)
			grep -qix ":$target" <<<"$block" && continue
			text+=":$target"$'\r\n'"ECHO $target>>JOBS.TXT"$'\r\n''GOTO DOCS_END'$'\r\n'
			;;
		esac
	done
	# With no argument the program sets the errorlevel back to 0, which
	# cmd /c then exits with.
	text+=':DOCS_END'$'\r\n''dayofmonth'$'\r\n''ECHO DONE>>RES.TXT'$'\r\n'
	printf '%s' "$text" >"$drive/TEST.BAT"
	if ! run_to_end "$drive" "$date 20:00:00"; then
		fail "$date: the example did not run to its end: $block"
		return
	fi
	got=$(tr -d '\r ' 2>/dev/null <"$drive/JOBS.TXT" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
	want=
	if [ "$ran" = 1 ]; then
		want=$(for target in $targets; do echo "${target%.BAT}"; done | sort | tr '\n' ' ')
	fi
	if [ "$got" = "$want" ]; then
		passed=$((passed + 1))
	else
		fail "$date: jobs '${got% }', expected '${want% }', from: $(tr '\n' '|' <<<"$block")"
	fi
}
