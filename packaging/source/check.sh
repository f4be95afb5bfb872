#!/bin/bash
# The sources' tarball, unpacked with no git around it.
#   check.sh files DIST - VERSION  every committed file (git ls-tree HEAD)
#                                  under one top directory
#   check.sh build DIST - VERSION  the README's first command (but for its
#                                  setup) builds the programs and passes
#                                  their tests, and today is today; it and
#                                  the PKGBUILD's build() show a warning
#                                  and go on
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
tarball=$dist/$(package_name source -)

# The source tarball unpacked, with no git around it: the README's first
# command (but for its setup) builds the programs and passes their tests,
# and today is today. A packager's newer compiler, which warns where ours
# does not, is played by a warning that ours gives on our code (-Wpadded,
# on the zone readers' records): that build, and the PKGBUILD's build() in
# the same sources, show it and go on, neither compiling with -Werror.
source_tree() {
	local tree=$scratch/daytest-$version status warning='-Wall -Wextra -Wpadded'
	tar -xzf "$tarball" -C "$scratch"
	expect "a .git in the source tarball" test ! -e "$tree/.git"
	(cd "$tree" && GIT_DIR=/nonexistent CXXFLAGS=$warning cmake --workflow --preset release) >"$scratch/workflow.log" 2>&1
	status=$?
	expect "cmake --workflow --preset release in the unpacked sources: status $status, $(grep -E 'FAIL|rror' "$scratch/workflow.log" | head -n 5)" \
		test "$status" = 0
	"$tree/build/release/bin/dayofmonth" "$(date +%d)"
	expect "the unpacked sources' dayofmonth on today: status $?" test $? = 1
	shows_warning "the README's build" "$scratch/workflow.log" "$tree/build/release"

	sed "s/@VERSION@/$version/g" "$tree/packaging/arch/PKGBUILD.in" >"$scratch/PKGBUILD"
	(cd "$scratch" && GIT_DIR=/nonexistent CXXFLAGS=$warning bash -e -c '. ./PKGBUILD && build') \
		>"$scratch/pkgbuild.log" 2>&1
	status=$?
	expect "the PKGBUILD's build() in the unpacked sources: status $status, $(grep -E 'rror' "$scratch/pkgbuild.log" | head -n 5)" \
		test "$status" = 0
	# Its build tree, that of the preset it configures.
	shows_warning "the PKGBUILD's build()" "$scratch/pkgbuild.log" "$tree/build/release-static"
}

# shows_warning WHAT LOG BUILD_DIR: the build's output shows the warning,
# and its compile commands (one of them -Wpadded's) have no -Werror.
shows_warning() {
	expect "$1 showed no -Wpadded warning: $(tail -n 3 "$2")" grep -q 'warning: .*\[-Wpadded\]' "$2"
	expect "$1: no compile command with -Wpadded in $3" grep -q -e '-Wpadded' "$3/compile_commands.json"
	expect "$1 compiled with -Werror: $(grep -o -m 1 -e '-Werror[^ ]*' "$3/compile_commands.json")" \
		test "$(grep -c -e '-Werror' "$3/compile_commands.json")" = 0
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
