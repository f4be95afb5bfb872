#!/bin/bash
# The build machine's own programs, with libfaketime preloaded (after
# PRELOAD_FIRST, a sanitizer's runtime, if any).
#   FAKETIME_LIBRARY     libfaketime.so.1
#   CLOCK_FAILS_LIBRARY  a preload whose clock fails, for the date 'fails'
#   EXEC_EMPTY_ARGV      starts a program with an empty argument list
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

start=()
[ "$empty_argv" = 1 ] && start=("$EXEC_EMPTY_ARGV")
first=${PRELOAD_FIRST:+$PRELOAD_FIRST:}
case $date in
now) preload=() ;;
fails) preload=("LD_PRELOAD=$first$CLOCK_FAILS_LIBRARY") ;;
*) preload=("LD_PRELOAD=$first$FAKETIME_LIBRARY" "${faked[@]}") ;;
esac
"${isolation[@]}" env "${tz[@]}" "${preload[@]}" "${start[@]}" "$program" "$@"
