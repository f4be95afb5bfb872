#!/bin/bash
# Static analysis of the project's own code.
#   lint.sh format SOURCE_DIR             clang-format, every C++ file
#   lint.sh tidy SOURCE_DIR BUILD_DIR [ARG...]  clang-tidy on every file of the
#                                         programs that BUILD_DIR compiles, with
#                                         its compile commands (ARGs go to the
#                                         compiler)
#   lint.sh cppcheck SOURCE_DIR           cppcheck on the programs' code
#   lint.sh mandoc SOURCE_DIR             mandoc -Tlint on the manual pages
#   lint.sh shellcheck SOURCE_DIR         shellcheck on every shell script
#   lint.sh commit_msg SOURCE_DIR         scripts/hooks/commit-msg takes a
#                                         message of each form as it must
#   lint.sh refused SOURCE_DIR SED        a copy of targets.txt changed by
#                                         the sed command SED is refused by
#                                         both readers (CMake's through
#                                         tests/lint/presets.cmake), each
#                                         naming the line changed
set -u
unset CDPATH
mode=$1
source_dir=$2
shift 2
cd "$source_dir" || exit 2

case $mode in
format)
	# Outside a git tree, or with no file to look at, there is nothing
	# checked: that is a failure, not a pass.
	files=$(git ls-files '*.cpp' '*.hpp') && [ -n "$files" ] || {
		echo "FAIL: no C++ file listed by git in $source_dir"
		exit 1
	}
	xargs clang-format --dry-run --Werror <<<"$files" || exit 1
	;;
tidy)
	# Every file of daytest/, dayofmonth/ and dayofweek/ in BUILD_DIR's
	# compile commands, each once.
	build_dir=$1
	shift
	db=$(mktemp -d)
	trap 'rm -rf "$db"' EXIT
	# Flags that only GCC knows would stop clang's parser.
	sed 's/ -mpreferred-stack-boundary=[0-9]*//g' "$build_dir/compile_commands.json" \
		>"$db/compile_commands.json" 2>/dev/null
	mapfile -t files < <(sed -n 's#^ *"file": "'"$source_dir"'/\(\(daytest\|dayofmonth\|dayofweek\)/[^"]*\)",*$#\1#p' \
		"$db/compile_commands.json" | sort -u)
	[ ${#files[@]} -gt 0 ] || {
		echo "FAIL: no file of the programs in $build_dir/compile_commands.json"
		exit 1
	}
	echo "clang-tidy on ${#files[@]} files: ${files[*]}"
	clang-tidy --quiet -p "$db" "${@/#/--extra-arg=}" "${files[@]}" || exit 1
	;;
cppcheck)
	cppcheck --enable=warning,style,performance,portability --error-exitcode=1 \
		--inline-suppr --std=c++20 --quiet -I daytest -I daytest/posix -I daytest/dos -I daytest/windows \
		daytest dayofmonth dayofweek || exit 1
	;;
mandoc)
	pages=$(git ls-files '*.[1-9]') && [ -n "$pages" ] || {
		echo "FAIL: no manual page listed by git in $source_dir"
		exit 1
	}
	# shellcheck disable=SC2086 # one name a word
	report=$(mandoc -Tlint -Wwarning $pages 2>&1) && [ -z "$report" ] || {
		printf 'FAIL: mandoc -Tlint:\n%s\n' "$report"
		exit 1
	}
	# The footer names the project and its version.
	version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
	for page in $pages; do
		grep -qx "\.Os daytest $version" "$page" || {
			echo "FAIL: $page: no '.Os daytest $version' (the version of CMakeLists.txt)"
			exit 1
		}
	done
	;;
shellcheck)
	# The scripts are the files that start with a shell's #! line, and the
	# libraries they source, which name their shell in a directive.
	scripts=$(git ls-files | while read -r file; do
		head -n 1 "$file" | grep -qE '^#!(/usr/bin/env |/bin/)(ba)?sh' && echo "$file"
		grep -qx '# shellcheck shell=bash.*' "$file" 2>/dev/null && echo "$file"
	done)
	[ -n "$scripts" ] || {
		echo "FAIL: no shell script listed by git in $source_dir"
		exit 1
	}
	# shellcheck disable=SC2086 # one name a word
	shellcheck -x -P SCRIPTDIR -S warning $scripts || exit 1
	;;
commit_msg)
	# STATUS MESSAGE: the hook's status for a message (\n a line end).
	long=$(printf 'x%.0s' {1..72})
	message=$(mktemp) || exit 2
	trap 'rm -f "$message"' EXIT
	failed=0
	while read -r want text; do
		printf %b "$text" >"$message"
		bash scripts/hooks/commit-msg "$message" 2>/dev/null
		status=$?
		[ "$status" = "$want" ] || {
			echo "FAIL: scripts/hooks/commit-msg: status $status, expected $want, for '$text'"
			failed=1
		}
	done <<-EOF
		0 A subject\n\nA body that says why.\n
		0 $long\n\nThe longest subject.\n
		1 ${long}y\n\nA subject of 73 characters.\n
		1 A subject\nA body without the blank line.\n
		1 A subject alone\n
		1 A subject\n\n# a comment, which git drops\n
	EOF
	[ "$failed" = 0 ] || exit 1
	;;
refused)
	changed=$(mktemp) || exit 2
	trap 'rm -f "$changed"' EXIT
	sed "$1" targets.txt >"$changed"
	line=$(diff targets.txt "$changed" | sed -n '1s/^\([0-9]*\)c.*/\1/p')
	[ -n "$line" ] || {
		echo "FAIL: sed '$1' changed no line of targets.txt"
		exit 1
	}
	failed=0
	said=$(cmake "-DDAYTEST_TARGETS_FILE=$changed" -P tests/lint/presets.cmake 2>&1 >/dev/null)
	status=$?
	echo "cmake/targets.cmake: status $status: $said"
	[ "$status" != 0 ] && grep -qF "$changed:$line:" <<<"$said" || {
		echo "FAIL: cmake/targets.cmake took line $line, or did not name it: $(sed -n "${line}p" "$changed")"
		failed=1
	}
	said=$(DAYTEST_TARGETS_FILE=$changed bash -c '. scripts/targets.sh && target_rows preset' 2>&1 >/dev/null)
	status=$?
	echo "scripts/targets.sh: status $status: $said"
	[ "$status" != 0 ] && grep -qF "$changed:$line:" <<<"$said" || {
		echo "FAIL: scripts/targets.sh took line $line, or did not name it: $(sed -n "${line}p" "$changed")"
		failed=1
	}
	[ "$failed" = 0 ] || exit 1
	;;
esac
echo "1 passed, 0 failed"
