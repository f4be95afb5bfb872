#!/bin/bash
# The FreeDOS package: its LSM, its layout, and its programs in DOSBox with
# the package root as C: (FAKETIME_MT_LIBRARY as for tests/e2e/dos.sh).
#   check.sh files DIST - VERSION  it holds files.txt
#   check.sh run DIST - VERSION    the LSM's fields, then the case tables and
#                                  its example batch file in DOSBox
#   check.sh lsm-fails-on DIST - VERSION FIELD
#                                  the LSM's check on the package's LSM
#                                  without FIELD's line, to show that it fails
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
# shellcheck source=../../tests/e2e/launchers/dosbox.sh
. "$e2e/launchers/dosbox.sh"
# shellcheck source=../../tests/e2e/lib/batch.sh
. "$e2e/lib/batch.sh"
# shellcheck source=../dos/example.sh
. "$here/../dos/example.sh"

# check_lsm LSM: the fields that FreeDOS's template makes mandatory, and
# ours.
check_lsm() {
	local lsm field
	lsm=$(tr -d '\r' <"$1")
	expect "the LSM opens with Begin3" test "$(head -n 1 <<<"$lsm")" = Begin3
	expect "the LSM closes with End" test "$(tail -n 1 <<<"$lsm")" = End
	for field in Title Version Entered-date Description Summary Keywords Author Maintained-by \
		Primary-site Platforms Copying-policy; do
		expect "the LSM has no $field" grep -q "^$field: *[^ ]" <<<"$lsm"
	done
	expect "the LSM's version is not $version" grep -qx "Version: *$version" <<<"$lsm"
	expect "the LSM's platforms" grep -qx 'Platforms: *DOS (386+)' <<<"$lsm"
	expect "the LSM's licence" grep -qx 'Copying-policy: *ISC License' <<<"$lsm"
	# FreeDOS lists Description as the one line and Summary as the longer
	# text, which may go on.
	expect "the LSM's Description goes on" test "$(sed -n '/^Description:/{n;p}' <<<"$lsm" | cut -c1)" != ' '
}

# The LSM's fields, the 8.3 names, Deflate, then C:\BIN's programs.
freedos() {
	local root=$scratch/c methods names
	unzip -q "$dist/$(package_name freedos -)" -d "$root"
	check_lsm "$root/APPINFO/DAYTEST.LSM"

	names=$(unzip -Z1 "$dist/$(package_name freedos -)" | tr '\n' ' ')
	expect "the package's files, in order: $names" test "$names" = \
		"$(tr '\n' ' ' <"$here/files.txt")"
	methods=$(unzip -v "$dist/$(package_name freedos -)" | awk '$2 ~ /^[A-Za-z]/ && NR > 3 && $NF ~ /\// { print $2 }' | sort -u | tr '\n' ' ')
	expect "compression methods other than Deflate: $methods" test "$methods" = "Defl:X "
	finish >/dev/null || return

	# The package root is the drive's root, as FreeDOS's installer lays it
	# out, and C:\BIN is on the PATH.
	freedos_command() {
		cp -r "$root/." "$1/"
		dosbox_at "$1" "$2" "$3" "mount c \"$1\"" 'c:' 'PATH C:\BIN' 'call TEST.BAT'
	}
	batch_cases freedos_command 0 cases.txt batch.txt "$here/freedos.txt"
	# Its example batch file, where the programs are not beside it but on
	# the PATH (with DOSBox's Z:, which holds COMMAND.COM).
	freedos_root() { cp -r "$root/." "$1/"; }
	example_bat "$root/DOC/DAYTEST/EXAMPLE.BAT" freedos freedos_root 'mount c "@C@"' 'c:' 'PATH C:\BIN;Z:\' \
		'command /c C:\DOC\DAYTEST\EXAMPLE.BAT >C:\OUT.TXT'
}

case $mode in
files) package_has freedos - ;;
run) freedos ;;
lsm-fails-on)
	unzip -p "$dist/$(package_name freedos -)" APPINFO/DAYTEST.LSM | grep -v "^$root:" >"$scratch/DAYTEST.LSM"
	check_lsm "$scratch/DAYTEST.LSM"
	;;
*) fail "unknown mode $mode" ;;
esac
finish
