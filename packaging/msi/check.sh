#!/bin/bash
# The Windows installer in wine, as its users use it: msiexec /i and /x from
# batch files in cmd.exe, in a prefix of its own made here, PATH read with
# reg query after every step; its programs run by name in a new cmd.exe on
# faked dates (tests/e2e/windows.sh; WINE, WINESERVER, FAKETIME_MT_LIBRARY
# as there, and the i386 root's for the 32-bit package).
#   check.sh files DIST ARCH VERSION  it holds files.txt, each file the
#                                     zip's of the same target
#   check.sh run DIST ARCH VERSION    by README.TXT's msiexec lines (the
#                                     README's too), installed into a new
#                                     prefix: its files in place, PATH its
#                                     folder and then what it was, the
#                                     programs found by name on faked dates;
#                                     installed again; removed; then with
#                                     another PATH, upgraded to a later
#                                     version built here, and removed after
#                                     another program's entry came before
#                                     ours: PATH each time exactly what it
#                                     must be, its type kept
#   check.sh path - - - installed|removed BEFORE AFTER
#                                     the PATH check on two outputs of reg
#                                     query, before and after a step
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"

# Where Windows Installer puts the programs in both prefixes: the x86-64
# package in the 64-bit one's Program Files, the 32-bit one in the 32-bit
# prefix's only Program Files. The folder ends in '\', as [INSTALLDIR] does.
folder='C:\Program Files\daytest\'
key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# path_value FILE: PATH's type and value, 'TYPE VALUE', from what reg query
# wrote into FILE.
path_value() {
	tr -d '\r' <"$1" 2>/dev/null | sed -n 's/^    PATH    \(REG_[A-Z_]*\)    /\1 /p'
}

# path_is WHAT FILE WANT: the PATH in FILE (reg query's output) is WANT
# ('TYPE VALUE').
path_is() {
	local got
	got=$(path_value "$2")
	if [ -z "$got" ]; then
		fail "$1: no PATH in what reg query wrote: $(tr -d '\r' <"$2" 2>&1 | head -c 300)"
	else
		expect "$1: PATH is '$got', expected '$3'" test "$got" = "$3"
	fi
}

# installed WHAT BEFORE AFTER: AFTER's PATH is BEFORE's with the folder
# first, once, and its type kept. removed WHAT BEFORE AFTER: it is BEFORE's
# byte for byte, of the same type.
installed() {
	local before
	before=$(path_value "$2")
	path_is "$1" "$3" "${before%% *} $folder;${before#* }"
}
removed() { path_is "$1" "$3" "$(path_value "$2")"; }

# session NAME STEP COMMAND...: a batch file run by a new cmd.exe in the
# drive, on the real clock. After each COMMAND, its errorlevel goes into
# STEP.ST, PATH into STEP.REG and the products that Settings lists for
# removal into STEP.ARP (reg query's output). What wine wrote is shown.
session() {
	local name=$1 batch=$drive/$1.BAT
	shift
	printf '@ECHO OFF\r\nSET KEY=%s\r\n' "$key" >"$batch"
	while [ $# -gt 1 ]; do
		printf '%s\r\n' "$2" ">$1.ST ECHO %ERRORLEVEL%" "reg query \"%KEY%\" /v PATH >$1.REG" \
			"reg query \"$uninstall\" /s >$1.ARP" >>"$batch"
		shift 2
	done
	printf 'ECHO DONE>%s.END\r\n' "$name" >>"$batch"
	(cd "$drive" && timeout 300 "$WINE" cmd /c "$name.BAT" >"$name.log" 2>&1)
	expect "$name: the batch file did not run to its end" test -e "$drive/$name.END"
	if [ -s "$drive/$name.log" ]; then
		echo "$name: wine wrote:"
		tail -n 20 "$drive/$name.log"
	fi
}

# ended STEP: the step's command (msiexec, reg) ended with 0.
ended() {
	local got
	got=$(tr -d '\r ' <"$drive/$1.ST" 2>/dev/null)
	expect "$1: the errorlevel '$got', expected 0" test "$got" = 0
}

# listed STEP PACKAGE YES: after STEP, PACKAGE's product is among those
# that Settings lists for removal (YES 1), or is not (0).
listed() {
	local product
	product=$(msiinfo export "$2" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
	expect "$1: no product code in ${2##*/}, or no listing" test -n "$product" -a -s "$drive/$1.ARP"
	if [ "$(grep -cF "\\Uninstall\\$product" "$drive/$1.ARP")" = "$3" ]; then
		pass
	elif [ "$3" = 1 ]; then
		fail "$1: ${2##*/} ($product) not listed as installed"
	else
		fail "$1: ${2##*/} ($product) still listed as installed"
	fi
}

# holds WHAT PACKAGE: the folder holds the files of PACKAGE, as msiextract
# unpacks them, and nothing else; gone WHAT: there is no folder.
holds() {
	local files want got name
	files=$(unpacked "$2")
	want=$(sed 's|.*/||' "$here/files.txt" | sort | tr '\n' ' ')
	got=$(cd "$target" 2>/dev/null && ls | sort | tr '\n' ' ')
	expect "$1: the folder holds '$got', expected '$want'" test "$got" = "$want"
	for name in $want; do
		expect "$1: $name is not ${2##*/}'s" cmp -s "$files/$name" "$target/$name"
	done
}
gone() { expect "$1: $(ls "$target" 2>&1 | tr '\n' ' ') left in the folder" test ! -e "$target"; }

# unpacked PACKAGE: the daytest folder of PACKAGE unpacked by msiextract.
unpacked() {
	local dir=$scratch/unpacked/${1##*/}
	[ -d "$dir" ] || { mkdir -p "$dir" && msiextract -C "$dir" "$1" >/dev/null; }
	find "$dir" -type d -name daytest
}

# msiexec_lines TEXT: the msiexec lines of a users' text, README.TXT's
# indented ones or the README's in its blocks, with @ for the package that
# each names.
msiexec_lines() {
	tr -d '\r' <"$1" | sed -n 's/^ *\(msiexec \/[a-z]\) [^ ]*\.msi\( .*\)*$/\1 @\2/p'
}

# later: the package of the next version, built into the drive by build.sh
# from the release's programs and the sources here, with a CHANGELOG.TXT
# that names that version, so that its files are not all the release's; in
# next.
later() {
	local version_next=${version%.*}.$((${version##*.} + 1)) top=$here/../.. work=$scratch/later
	mkdir -p "$work/src" "$work/build/bin" "$work/tmp"
	cp -r "$top/packaging" "$top/LICENSE" "$work/src/"
	# A heading of the next version, dated as the release's.
	sed -E "s/^## $version( .*)?\$/## $version_next\1\n\n- the installer's upgrade test\n\n&/" "$top/CHANGELOG.md" \
		>"$work/src/CHANGELOG.md"
	cp "$(unpacked "$package")"/*.exe "$work/build/bin/"
	next=$drive/$(package_name msi "$arch" "$version_next")
	(
		export SOURCE_DATE_EPOCH=$EPOCHSECONDS TZ=UTC LC_ALL=C TMPDIR=$work/tmp
		bash "$here/build.sh" "$work/src" "$work/build" "$arch" "$version_next" "$drive"
	)
	expect "build.sh made no ${next##*/}" test -s "$next"
	expect "${next##*/}'s CHANGELOG.TXT is the release's" test "$(
		cmp -s "$(unpacked "$next")/CHANGELOG.TXT" "$(unpacked "$package")/CHANGELOG.TXT"
		echo $?
	)" = 1
}

case $mode in
files)
	package_has msi "$arch"
	zip=$(package_name windows "$arch")
	unzip -q "$dist/$zip" -d "$scratch/zip"
	for file in "$scratch/zip/${zip%.zip}"/*; do
		expect "${file##*/} is not the zip's" cmp -s "$file" "$(unpacked "$dist/$(package_name msi "$arch")")/${file##*/}"
	done
	;;
path)
	case $5 in
	installed | removed) "$5" "$5: ${6##*/} to ${7##*/}" "$6" "$7" ;;
	*) fail "unknown PATH check $5" ;;
	esac
	;;
run)
	export WINEDEBUG=-all WINEPREFIX=$scratch/prefix
	package=$dist/$(package_name msi "$arch")
	release=${package##*/}
	drive=$scratch/drive
	target=$WINEPREFIX/drive_c/Program\ Files/daytest
	mkdir -p "$drive"
	cp "$package" "$drive/"
	# What the users' texts tell them to run: README.TXT's lines, the same
	# as the README's, one to install and one to remove.
	commands=$(msiexec_lines "$here/../windows/README.TXT")
	expect "the README's msiexec lines are not README.TXT's: $(msiexec_lines "$here/../../README.md" | tr '\n' '|')" \
		test "$(msiexec_lines "$here/../../README.md")" = "$commands"
	install_line=$(grep '^msiexec /i ' <<<"$commands")
	remove_line=$(grep '^msiexec /x ' <<<"$commands")
	if [ -z "$install_line" ] || [ -z "$remove_line" ]; then
		fail "README.TXT's msiexec lines are not one /i and one /x: $(tr '\n' '|' <<<"$commands")"
		finish
		exit
	fi
	later
	expect "a new wine prefix" bash "$here/../../tests/e2e/launchers/wine-prefix.sh" >/dev/null

	# Installed into the new prefix, whose PATH is REG_EXPAND_SZ and made
	# of %SystemRoot% references, which must stay as they are.
	session install before REM install "${install_line/@/$release}"
	ended install
	installed "installed" "$drive/before.REG" "$drive/install.REG"
	holds "installed" "$package"
	listed install "$package" 1
	# The programs by name, in a new cmd.exe whose PATH comes from the
	# registry, on the rows of one date and zone.
	grep '^2024-03-15 09:00:00 Pacific/Auckland ' "$cases_dir/cases.txt" >"$scratch/rows.txt"
	expect "windows.sh cases in a new cmd.exe, the programs found on PATH" \
		bash "$here/../../tests/e2e/windows.sh" cases - "$here/../.." "$scratch/rows.txt"
	# Installed again, which leaves one entry; removed, with its files,
	# its listing and its entry in PATH.
	session again again "${install_line/@/$release}" remove "${remove_line/@/$release}"
	ended again
	installed "installed again" "$drive/before.REG" "$drive/again.REG"
	ended remove
	removed "removed" "$drive/before.REG" "$drive/remove.REG"
	gone "removed"
	listed remove "$package" 0

	# A PATH of another type, with a folder that has a blank in its name
	# and a ';' at its end, as other installers and users leave it; the
	# release installed, then upgraded to the next version.
	other='C:\windows\system32;C:\windows;C:\Program Files\Tools;'
	session upgrade other "reg add \"%KEY%\" /v PATH /t REG_SZ /d \"$other\" /f >NUL" \
		older "${install_line/@/$release}" newer "${install_line/@/${next##*/}}"
	ended other
	ended older
	installed "the release installed" "$drive/other.REG" "$drive/older.REG"
	ended newer
	installed "upgraded to ${next##*/}" "$drive/other.REG" "$drive/newer.REG"
	holds "upgraded" "$next"
	listed newer "$package" 0
	listed newer "$next" 1
	# Another program's folder put before ours: the removal takes ours
	# alone, and leaves the other's.
	session last first "reg add \"%KEY%\" /v PATH /t REG_SZ /d \"C:\\Other;$folder;$other\" /f >NUL" \
		last "${remove_line/@/${next##*/}}"
	ended first
	ended last
	path_is "removed after another entry came first" "$drive/last.REG" "REG_SZ C:\\Other;$other"
	gone "removed after the upgrade"
	listed last "$next" 0
	"$WINESERVER" -k 2>/dev/null
	"$WINESERVER" -w
	;;
*) fail "unknown mode $mode" ;;
esac
finish
