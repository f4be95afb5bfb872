#!/bin/bash
# The static programs' tarball, for any Linux.
#   check.sh files DIST ARCH VERSION  it holds files.txt
#   check.sh run DIST ARCH VERSION    unpacked, its programs on faked dates
#                                     and zones and against date(1), through
#                                     LAUNCHER (tests/e2e/launchers)
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
top=$(package_name tarball "$arch")
top=${top%.tar.gz}

case $mode in
files) package_has tarball "$arch" ;;
run)
	tar -xzf "$dist/$top.tar.gz" -C "$scratch"
	for group in dates zones clock; do
		expect "posix.sh $group on $top" bash "$e2e/posix.sh" "$group" "$scratch/$top/bin"
	done
	;;
*) fail "unknown mode $mode" ;;
esac
finish
