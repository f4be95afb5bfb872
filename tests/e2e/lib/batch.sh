# shellcheck shell=bash disable=SC2154 # lib.sh sets scratch, passed and failed
# Batch files for the DOS (DOSBox) and Windows (wine cmd.exe) runners, and
# the package tests that run them. Sourced after lib.sh and examples.sh.
#
# An interpreter is the name of a function or command called as
# INTERPRETER DRIVE DATE ZONE: it runs DRIVE/TEST.BAT in DRIVE, with the
# programs there or on its PATH, at the local time DATE in ZONE, and leaves
# what the batch file wrote in DRIVE.

# batch_cases INTERPRETER VARIABLE TABLE...: every row of the case TABLEs
# (read_cases), one batch file for each time and zone. Each row runs its
# command line with the output sent to OUT.TXT, which must stay empty, then
# records the errorlevel as IF ERRORLEVEL sees it (0, 1 or "more") and, when
# VARIABLE is 1 (cmd.exe), as %ERRORLEVEL%.
batch_cases() {
	local interpreter=$1 variable=$2 table
	shift 2
	local -a times=()
	local -A batch=() expected=() rows=()
	# One row: the batch lines that run it and record its errorlevel, and
	# the records expected of them.
	batch_row() {
		local key="$1 $2 $3" level=$4 n
		if [ -z "${rows[$key]+set}" ]; then
			times+=("$key")
			rows[$key]=0
		fi
		n=${rows[$key]}
		rows[$key]=$((n + 1))
		[ "$4" -gt 1 ] && level='more'
		batch[$key]+="$5 >>OUT.TXT"$'\r\n'
		if [ "$variable" = 1 ]; then
			batch[$key]+="ECHO $n.var=%ERRORLEVEL% >>RES.TXT"$'\r\n'
			expected[$key]+="$n|$n.if=$level $n.var=$4|$5"$'\n'
		else
			expected[$key]+="$n|$n.if=$level|$5"$'\n'
		fi
		batch[$key]+="IF ERRORLEVEL 2 ECHO $n.if=more >>RES.TXT"$'\r\n'
		batch[$key]+="IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO $n.if=1 >>RES.TXT"$'\r\n'
		batch[$key]+="IF NOT ERRORLEVEL 1 ECHO $n.if=0 >>RES.TXT"$'\r\n'
	}
	for table; do
		read_cases "$table" batch_row
	done

	local i=0 key drive got n want line result
	for key in "${times[@]}"; do
		i=$((i + 1))
		drive=$scratch/batch$i
		mkdir -p "$drive"
		printf '@ECHO OFF\r\n%sECHO DONE >>RES.TXT\r\n' "${batch[$key]}" >"$drive/TEST.BAT"
		if ! run_to_end "$interpreter" "$drive" "${key% *}" "${key##* }"; then
			fail "$key: the batch file did not run to its end"
			continue
		fi
		got=$(tr -d '\r ' <"$drive/RES.TXT")
		while IFS='|' read -r n want line; do
			[ -n "$n" ] || continue
			result=$(grep "^$n\." <<<"$got" | sort | tr '\n' ' ')
			if [ "$result" = "$want " ]; then
				pass
			else
				fail "$key: $line: got '${result% }', expected '$want'"
			fi
		done <<<"${expected[$key]}"
		if [ -s "$drive/OUT.TXT" ]; then
			fail "$key: the programs wrote $(wc -c <"$drive/OUT.TXT") bytes:"
			head -c 200 "$drive/OUT.TXT"
		fi
	done
}

# run_to_end INTERPRETER DRIVE DATE ZONE: runs DRIVE/TEST.BAT, whose last
# act is to write DONE at the end of RES.TXT, and says whether it got there.
run_to_end() {
	rm -f "$2/RES.TXT" "$2/JOBS.TXT"
	: >"$2/OUT.TXT"
	"$1" "$2" "$3" "$4"
	[ "$(tr -d '\r ' 2>/dev/null <"$2/RES.TXT" | tail -n 1)" = DONE ]
}

# batch_examples INTERPRETER KIND SOURCE_DIR: each batch example of KIND
# (cmd or dosbatch) from the README, the manual pages and the package texts
# under SOURCE_DIR (examples.sh), run on a date its tests match and on the
# day after, when none does, at 20:00 in Los Angeles, where UTC has the
# next day already. The examples of one date run in one start of the
# interpreter, each from a batch file of its own.
# Its jobs, the batch files it CALLs and the labels it jumps to, note
# themselves in JOBS.TXT beside them: all of them must run on the first
# date, none on the second. A whole cmd.exe batch file (one that begins with
# @ECHO OFF) runs as Task Scheduler runs it (task_runs), and the errorlevel
# it ends with is its Last Run Result.
batch_examples() {
	local interpreter=$1 kind=$2 source_dir=$3 block='' line day n=0
	local -a blocks=() days=()
	local -A runs=()
	# for_each_date's RUN: the example and whether its jobs run, noted
	# under its date (for_each_date has a dates of its own).
	queue_example() {
		[ -n "${runs[$2]:-}" ] || days+=("$2")
		runs[$2]+="$n:$3 "
	}
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			n=$((n + 1))
			blocks[n]=$block
			for_each_date example "$block" queue_example
			block=
		else
			block+=$line$'\n'
		fi
	done < <(documented_examples "$kind" "$source_dir")
	for day in "${days[@]}"; do
		# shellcheck disable=SC2086 # one example a word
		run_batch_examples "$interpreter" "$kind" "$day" ${runs[$day]}
	done
	[ $((passed + failed)) -gt 0 ] || fail "no $kind example found"
}

# example_bat N BLOCK: batch file N of an example (EN.BAT), with its labels
# and the ones it jumps to, and the batch files it CALLs (by name, or beside
# it as "%~dp0NAME"), noting themselves as %EX%:NAME in jobs, JOBS.TXT: for
# cmd.exe the one beside them, from whatever directory they run, and a batch
# file CALLed ends with the errorlevel JOB. Its targets in targets.
example_bat() {
	local n=$1 block=$2 target label text line jobs='JOBS.TXT' stub='@ECHO %%EX%%:%s>>JOBS.TXT\r\n'
	if [ "$kind" = cmd ]; then
		jobs='"%~dp0JOBS.TXT"'
		stub='@ECHO %%EX%%:%s>>"%%~dp0JOBS.TXT"\r\n@EXIT /B %%JOB%%\r\n'
	fi
	targets=$(grep -oiE '^ *IF .*(GOTO|CALL) +[^ ]+' <<<"$block" | awk '{ print toupper($NF) }' |
		sed 's/"//g; s/^%~DP0//')
	text='@ECHO OFF'$'\r\n'
	while IFS= read -r line; do
		text+=$line$'\r\n'
		label=$(tr 'a-z' 'A-Z' <<<"${line#:}")
		if [ "${line:0:1}" = : ] && grep -qx "$label" <<<"$targets"; then
			text+="ECHO %EX%:$label>>$jobs"$'\r\n'
		fi
	done <<<"${block%$'\n'}"
	text+='GOTO DOCS_END'$'\r\n'
	for target in $targets; do
		case $target in
		*.BAT)
			# shellcheck disable=SC2059 # the stub is the format
			printf "$stub" "${target%.BAT}" >"$drive/$target"
			;;
		*)
			grep -qix ":$target" <<<"$block" && continue
			text+=":$target"$'\r\n'"ECHO %EX%:$target>>$jobs"$'\r\n''GOTO DOCS_END'$'\r\n'
			;;
		esac
	done
	printf '%s:DOCS_END\r\n' "$text" >"$drive/E$n.BAT"
}

# task_runs N: the lines of TEST.BAT that run the whole batch file EN.BAT as
# Task Scheduler runs a task's, by a cmd.exe of its own started in
# C:\Windows\System32, with the programs on the PATH in a folder of their
# own (PROGRAMS, as an installer puts them), not the batch file's, which
# holds its job and is on no PATH: once with its job
# (a batch file it CALLs) ending with 0, once with it failing with 1 (cmd.exe
# in wine makes the errorlevel of any failed CALL 1), noted as EX N and
# N.failing; and once with the programs nowhere on the PATH, EX N.unfound.
# Each errorlevel goes into RES.TXT as N.level.RUN.
task_runs() {
	local n=$1 run job path ex
	for run in found:0:'%DRIVE%\PROGRAMS;%PATH%' failing:1:'%DRIVE%\PROGRAMS;%PATH%' unfound:0:'%SystemRoot%\System32;%SystemRoot%'; do
		IFS=: read -r run job path <<<"$run"
		ex=$n.$run
		[ "$run" != found ] || ex=$n
		printf '%s\r\n' SETLOCAL "SET JOB=$job" "SET EX=$ex" "SET \"PATH=$path\"" 'PUSHD %SystemRoot%\System32' \
			"CMD /C \"%DRIVE%\\E$n.BAT\"" "ECHO $n.level.$run=%ERRORLEVEL%>>\"%DRIVE%\\RES.TXT\"" POPD ENDLOCAL
	done
}

# run_batch_examples INTERPRETER KIND DATE N:RAN...: the examples N, each
# as its batch file, called in turn from TEST.BAT at DATE in one drive;
# after each, the program with no argument sets the errorlevel back to 0
# (which cmd /c then exits with). A whole cmd.exe batch file runs as a
# task's (task_runs): its Last Run Result must be 0 on the days it does
# nothing, its job's status on those it runs the job, and a failure where
# the programs are not found, which a careful user wants to see.
run_batch_examples() {
	local interpreter=$1 kind=$2 date=$3 drive item n ran block targets target got want jobs
	local text=''
	local -A whole=() expected=() failing=()
	# cmd.exe's tasks find the programs in a folder of their own (task_runs).
	# A command substitution keeps each line's CR; its last LF is given back.
	[ "$kind" != cmd ] ||
		text=$(printf '%s\r\n' 'SET DRIVE=%CD%' 'SET JOB=0' 'MD PROGRAMS' 'COPY dayof*.exe PROGRAMS >NUL')$'\n'
	shift 3
	drive=$scratch/batch-$date
	mkdir -p "$drive"
	for item; do
		n=${item%:*} ran=${item#*:} block=${blocks[n]}
		example_bat "$n" "$block"
		want='' failing[$n]=0
		if [ "$ran" = 1 ]; then
			want=$(for target in $targets; do echo "${target%.BAT}"; done | sort | tr '\n' ' ')
			grep -q '\.BAT$' <<<"$targets" && failing[$n]=1
		fi
		expected[$n]=$want
		text+="SET EX=$n"$'\r\n'
		if [ "$kind" = cmd ] && [[ $block == @[Ee][Cc][Hh][Oo]\ [Oo][Ff][Ff]* ]]; then
			whole[$n]=1
			text+=$(task_runs "$n")$'\n'
		else
			text+="CALL E$n.BAT"$'\r\n'
		fi
		text+='dayofmonth'$'\r\n'
	done
	printf '@ECHO OFF\r\n%sECHO DONE>>RES.TXT\r\n' "$text" >"$drive/TEST.BAT"
	if ! run_to_end "$interpreter" "$drive" "$date 20:00:00" America/Los_Angeles; then
		fail "$date: the examples did not run to their end: $(tr '\r\n' '  ' <"$drive/RES.TXT" 2>/dev/null)"
		return
	fi
	jobs=$(tr -d '\r ' 2>/dev/null <"$drive/JOBS.TXT" | tr 'a-z' 'A-Z')
	for item; do
		n=${item%:*} block=$(printf '%s' "${blocks[n]%$'\n'}" | tr '\n' '|')
		got=$(sed -n "s/^$n://p" <<<"$jobs" | sort | tr '\n' ' ')
		if [ "$got" = "${expected[$n]}" ]; then
			pass
		else
			fail "$date: jobs '${got% }', expected '${expected[$n]% }', from: $block"
		fi
		[ -n "${whole[$n]:-}" ] || continue
		got=$(sed -n "s/^$n\.FAILING://p" <<<"$jobs" | sort | tr '\n' ' ')
		expect "$date: with its job failing, jobs '${got% }', expected '${expected[$n]% }', from: $block" \
			test "$got" = "${expected[$n]}"
		got=$(sed -n "s/^$n\.UNFOUND://p" <<<"$jobs" | sort | tr '\n' ' ')
		expect "$date: without the programs, jobs '${got% }' ran, from: $block" test -z "$got"
		level() { tr -d '\r ' <"$drive/RES.TXT" | sed -n "s/^$n\.level\.$1=//p"; }
		got=$(level found)
		expect "$date: the batch file ends with errorlevel '$got', not 0, Task Scheduler's success: $block" \
			test "$got" = 0
		got=$(level failing)
		expect "$date: with its job failing, the batch file ends with errorlevel '$got', not ${failing[$n]}: $block" \
			test "$got" = "${failing[$n]}"
		got=$(level unfound)
		expect "$date: without the programs on the PATH, the batch file ends with errorlevel '$got', which Task Scheduler shows as success: $block" \
			test -n "$got" -a "$got" != 0
	done
}
