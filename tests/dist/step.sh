#!/bin/bash
# A stand-in for the command it is named after (a link to it in a directory
# that PATH names alone), for tests/dist/publish.sh: each call is a step,
# NAME:K for the Kth call of NAME, which is the same step in every run,
# whatever order the commands of a pipeline start in. Every step is logged;
# at the step STEP_AT, STEP_DO is done, then (but for a signal or a
# failure) the command is run.
#   STEP_DIR   the counts and STEP_DIR/log
#   STEP_PATH  the PATH of the commands themselves
#   STEP_AT    NAME:K, or nothing
#   STEP_DO    TERM, INT or KILL: that signal to the process group
#              fail: the step fails, and the command is not run
#              dir:PATH, file:PATH: a directory, or a file, made at PATH
#              (unless something is there)
#              immutable:PATH: chattr +i PATH
#              corrupt:PATH: a byte more at the end of every file of the
#              directories PATH (a glob) names
#              run:COMMAND: COMMAND run by bash, its output and status in
#              STEP_DIR/run
PATH=$STEP_PATH
name=${0##*/}
count=0
[ ! -e "$STEP_DIR/count.$name" ] || read -r count <"$STEP_DIR/count.$name"
count=$((count + 1))
echo "$count" >"$STEP_DIR/count.$name"
echo "$name:$count $*" >>"$STEP_DIR/log"
if [ "$name:$count" = "${STEP_AT:-}" ]; then
	case $STEP_DO in
	TERM | INT | KILL)
		kill -s "$STEP_DO" 0
		exit 1
		;;
	fail) exit 1 ;;
	dir:*) [ -e "${STEP_DO#*:}" ] || mkdir "${STEP_DO#*:}" ;;
	file:*) [ -e "${STEP_DO#*:}" ] || echo mine >"${STEP_DO#*:}" ;;
	immutable:*) chattr +i "${STEP_DO#*:}" ;;
	corrupt:*)
		# shellcheck disable=SC2086 # a glob
		find ${STEP_DO#*:} -type f -exec sh -c 'for f; do echo >>"$f"; done' sh {} +
		;;
	run:*)
		bash -c "${STEP_DO#*:}" >"$STEP_DIR/run" 2>&1
		echo "status $?" >>"$STEP_DIR/run"
		;;
	esac
fi
exec "$name" "$@"
