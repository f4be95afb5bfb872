#!/bin/bash
# The sources' tarball, unpacked with no git around it.
#   check.sh files DIST - VERSION  every committed file (git ls-tree HEAD)
#                                  under one top directory
#   check.sh build DIST - VERSION  the README's first command (but for its
#                                  setup) builds the programs and passes
#                                  their tests, and today is today
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
tarball=$dist/$(package_name source -)

# The source tarball unpacked, with no git around it: the README's first
# command (but for its setup) builds the programs and passes their tests,
# and today is today.
source_tree() {
	local tree=$scratch/daytest-$version status
	tar -xzf "$tarball" -C "$scratch"
	expect "a .git in the source tarball" test ! -e "$tree/.git"
	(cd "$tree" && GIT_DIR=/nonexistent cmake --workflow --preset release) >"$scratch/workflow.log" 2>&1
	status=$?
	expect "cmake --workflow --preset release in the unpacked sources: status $status, $(grep -E 'FAIL|rror' "$scratch/workflow.log" | head -n 5)" \
		test "$status" = 0
	"$tree/build/release/bin/dayofmonth" "$(date +%d)"
	expect "the unpacked sources' dayofmonth on today: status $?" test $? = 1
}

case $mode in
files)
	expect "${tarball##*/}: not the files of HEAD under one top directory" test \
		"$(tar -tzf "$tarball" | grep -v '/$' | sort)" = \
		"$(git -C "$here/../.." ls-tree -r --name-only HEAD | sed "s|^|daytest-$version/|" | sort)"
	;;
build) source_tree ;;
*) fail "unknown mode $mode" ;;
esac
finish
