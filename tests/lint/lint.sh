#!/bin/bash
# Static analysis of the project's own code.
#   lint.sh format SOURCE_DIR             clang-format, every C++ file
#   lint.sh tidy SOURCE_DIR BUILD_DIR FILE...   clang-tidy on FILEs with BUILD_DIR's
#                                         compile commands (extra arguments
#                                         after --)
#   lint.sh cppcheck SOURCE_DIR           cppcheck on the programs' code
set -u
mode=$1
source_dir=$2
shift 2
cd "$source_dir" || exit 2

case $mode in
format)
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror || exit 1
	;;
tidy)
	build_dir=$1
	shift
	files=() extra=()
	while [ $# -gt 0 ] && [ "$1" != -- ]; do
		files+=("$1")
		shift
	done
	[ $# -gt 0 ] && shift && extra=("$@")
	# Flags that only GCC knows would stop clang's parser.
	db=$(mktemp -d)
	trap 'rm -rf "$db"' EXIT
	sed 's/ -mpreferred-stack-boundary=[0-9]*//g' "$build_dir/compile_commands.json" \
		>"$db/compile_commands.json"
	clang-tidy --quiet -p "$db" "${extra[@]/#/--extra-arg=}" "${files[@]}" || exit 1
	;;
cppcheck)
	cppcheck --enable=warning,style,performance,portability --error-exitcode=1 \
		--inline-suppr --std=c++20 --quiet -I daytest -I daytest/dos \
		daytest dayofmonth dayofweek || exit 1
	;;
esac
echo "1 passed, 0 failed"
