#!/bin/bash
# The Windows zip, unpacked as a user unpacks it, its programs in wine's
# cmd.exe on faked dates (tests/e2e/windows.sh; WINE, WINESERVER,
# WINEPREFIX, FAKETIME_MT_LIBRARY as there).
#   check.sh files DIST ARCH VERSION  it holds files.txt, and its programs
#                                     carry no link time (the COFF header's
#                                     TimeDateStamp is 0), so that the same
#                                     sources give the same bytes
#   check.sh run DIST ARCH VERSION    the case tables in cmd.exe
#   check.sh stamp - - - PROGRAM      the time stamp check on one program
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
top=$(package_name windows "$arch")
top=${top%.zip}

# no_time_stamp PROGRAM: the COFF header, after the PE signature that the
# DOS header's e_lfanew points at, has a TimeDateStamp of 0.
no_time_stamp() {
	local header stamp
	header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
	if [ "$(od -An -tx1 -j"${header:-0}" -N4 "$1" | tr -d ' ')" != 50450000 ]; then
		fail "${1##*/}: no PE header"
		return
	fi
	stamp=$(od -An -tu4 -j$((header + 8)) -N4 "$1" | tr -d ' ')
	expect "${1##*/}: the link time $stamp in its COFF header" test "$stamp" = 0
}

case $mode in
files)
	package_has windows "$arch"
	unzip -q "$dist/$top.zip" -d "$scratch/zip"
	for program in "$scratch/zip/$top"/*.exe; do
		no_time_stamp "$program"
	done
	;;
stamp) no_time_stamp "$5" ;;
run)
	unzip -q "$dist/$top.zip" -d "$scratch/zip"
	expect "windows.sh cases on $top" bash "$e2e/windows.sh" cases "$scratch/zip/$top" "$here/../.."
	;;
*) fail "unknown mode $mode" ;;
esac
finish
