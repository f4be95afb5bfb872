#!/bin/bash
# The release packages proven as their users use them: each unpacked or
# installed the way its platform installs software, then run on faked dates
# (or, for the static programs, against date(1)) by the end-to-end scripts.
#
# usage: dist.sh MODE DIST_DIR [ARGS]
#   elsewhere SOURCE_DIR OTHER_DIR   scripts/dist from a clone of SOURCE_DIR
#                                    in OTHER_DIR, on a tmpfs of its own
#                                    (whose directories list their files in
#                                    another order), under umask 077, into
#                                    OTHER_DIR/dist
#   refuses SOURCE_DIR               scripts/dist refuses a directory that
#                                    holds another file, and leaves it be
#   reproducible DIST_DIR OTHER_DIR  the same files, byte for byte, in two
#                                    directories
#   files DIST_DIR                   the release and each package hold
#                                    exactly their files; SHA256SUMS holds
#   source DIST_DIR                  the source tarball builds and tests
#                                    without git
#   texts DIST_DIR                   DOS and Windows texts: CRLF, ASCII, 80 columns
#   dos-names PACKAGE...             every name in the packages an 8.3 name
#   screen FILE                      the text fits one 80x25 DOS screen
#   text FILE...                     the texts are DOS texts, as texts checks them
#   deb-install DIST_DIR ROOT [ARCH] dpkg -i into a throwaway dpkg root; man -w
#                                    (ARCH: amd64 unless given)
#   deb-remove DIST_DIR ROOT         dpkg --purge there leaves no file behind
#   rpm-install DIST_DIR ROOT ARCH   rpm -i into a throwaway rpm database
#   rpm-remove DIST_DIR ROOT         rpm -e there leaves no file behind
#   tarball DIST_DIR [MACHINE]       the static programs on faked dates and
#                                    against date(1) (MACHINE: x86_64 unless
#                                    given; LAUNCHER runs them)
#   windows DIST_DIR [MACHINE]       the zip's programs in wine's cmd.exe
#                                    (MACHINE: x86_64 unless given; x86 in
#                                    the i386 root, WINE of launchers/wine32/)
#   freedos DIST_DIR                 the FreeDOS package's LSM, and its programs in DOSBox
#                                    with the package root as C:
#   floppy DIST_DIR                  the image in DOSBox, its example batch file
#                                    from A: and from C:
#   install-lines DIST_DIR README    README's install and remove lines of the
#                                    .deb and the tarball, run as they stand
#                                    in a throwaway root
# Environment as for the end-to-end scripts (FAKETIME_LIBRARY,
# FAKETIME_MT_LIBRARY; WINE, WINESERVER, WINEPREFIX; LAUNCHER and QEMU, which run a
# package's programs).
set -u
here=$(cd "$(dirname "$0")" && pwd)
e2e=$here/../e2e
# shellcheck source=../e2e/lib/lib.sh
. "$e2e/lib/lib.sh"
# shellcheck source=../e2e/launchers/dosbox.sh
. "$e2e/launchers/dosbox.sh"
# shellcheck source=../e2e/lib/batch.sh
. "$e2e/lib/batch.sh"

mode=$1
dist=${2:-}

# with_release FUNCTION ARG...: FUNCTION run on the release in DIST_DIR,
# with its version (from the amd64 .deb's name) in version.
with_release() {
	version=$(sed -n 's/^daytest_\(.*\)-1_amd64\.deb$/\1/p' < <(ls "$dist"))
	if [ -z "$version" ]; then
		fail "no daytest_VERSION-1_amd64.deb in $dist"
		return
	fi
	"$@"
}

# elsewhere SOURCE_DIR OTHER_DIR: the second build, which must give the
# same bytes: another path, another zone and locale, and another order of
# the files in every directory. An ext4 directory lists its files in the
# order of their names' hashes, a tmpfs one in the order they were made, so
# a listing that is not sorted comes out differently.
elsewhere() {
	local source=$1 other=$2
	rm -rf "$other"
	mkdir -p "$other/tmpfs"
	unshare --mount --propagation private sh -c '
		mount -t tmpfs daytest-elsewhere "$1/tmpfs" &&
		git clone -q "$2" "$1/tmpfs/clone" && umask 077 &&
		TMPDIR=$1/tmpfs TZ=Pacific/Chatham LC_ALL=C.UTF-8 \
			bash "$1/tmpfs/clone/scripts/dist" --no-setup "$1/dist"' sh "$other" "$source"
	expect "scripts/dist in a clone on a tmpfs" test $? = 0
	rmdir "$other/tmpfs"
}

# refuses SOURCE_DIR: scripts/dist given a directory with a file of the
# user's in it, from a clone with a change that is not committed.
refuses() {
	mkdir -p "$scratch/out"
	echo mine >"$scratch/out/KEEPME"
	git clone -q "$1" "$scratch/clone"
	echo changed >>"$scratch/clone/README.md"
	bash "$scratch/clone/scripts/dist" --no-setup "$scratch/out" 2>"$scratch/err"
	expect "scripts/dist took a directory with another file in it" test $? != 0
	expect "it did not say why: $(cat "$scratch/err")" grep -q 'KEEPME, which is no release file' "$scratch/err"
	expect "it did not say that uncommitted changes are left out: $(cat "$scratch/err")" \
		grep -q 'uncommitted changes are left out' "$scratch/err"
	expect "it changed the directory: $(ls "$scratch/out" | tr '\n' ' ')" \
		test "$(ls -A "$scratch/out")" = KEEPME -a "$(cat "$scratch/out/KEEPME")" = mine
}

# reproducible OTHER_DIR: another build's directory holds the same files as
# DIST_DIR, file for file and byte for byte, SHA256SUMS among them; never
# DIST_DIR itself.
reproducible() {
	local other=$1 ours theirs name
	expect "$other is $dist: a build compared with itself" test ! "$dist" -ef "$other"
	ours=$(ls -A "$dist")
	theirs=$(ls -A "$other")
	expect "no file in $dist" test -n "$ours"
	expect "a second build elsewhere gave other files: $(diff <(echo "$ours") <(echo "$theirs") | grep '^[<>]' | tr '\n' ' ')" \
		test "$ours" = "$theirs"
	for name in $(comm -12 <(echo "$ours") <(echo "$theirs")); do
		if cmp -s "$dist/$name" "$other/$name"; then
			pass
		else
			# Where in them: diffoscope takes them apart.
			fail "a second build elsewhere gave other bytes for $name:"
			diffoscope --text - "$dist/$name" "$other/$name" 2>&1 | head -n 60
		fi
	done
}

# package_files PACKAGE: the files in a package, not its directories, one a
# line, sorted.
package_files() {
	case $1 in
	*.deb) dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' ;;
	*.tar.gz) tar -tzvf "$1" | awk '$1 !~ /^d/ { print $6 }' ;;
	*.zip) unzip -Z1 "$1" | grep -v '/$' ;;
	*.IMG) mdir -i "$1" -b :: | sed 's|^::/||' ;;
	*.rpm) rpm -qlvp "$1" | awk '$1 !~ /^d/ { print substr($NF, 2) }' ;;
	esac | sort
}

# The release's files and every package's, no more and no fewer.
files() {
	local arch machine top want package names
	names=$(cd "$dist" && ls | tr '\n' ' ')
	expect "the fifteen files and SHA256SUMS, not '$names'" test "$names" = \
		"DAYTEST.IMG SHA256SUMS daytest-$version-1.aarch64.rpm daytest-$version-1.armv7hl.rpm daytest-$version-1.x86_64.rpm daytest-$version-linux-aarch64.tar.gz daytest-$version-linux-armv7.tar.gz daytest-$version-linux-x86_64.tar.gz daytest-$version-windows-x86.zip daytest-$version-windows-x86_64.zip daytest-$version.tar.gz daytest.zip daytest_$version-1_amd64.deb daytest_$version-1_arm64.deb daytest_$version-1_armhf.deb "
	expect "SHA256SUMS holds" sh -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"
	# A user who downloaded one file checks it as the README says.
	mkdir -p "$scratch/one"
	cp "$dist/SHA256SUMS" "$dist/daytest.zip" "$scratch/one/"
	expect "sha256sum -c --ignore-missing with one file" \
		sh -c "cd '$scratch/one' && sha256sum --quiet -c --ignore-missing SHA256SUMS"
	for arch in amd64 arm64 armhf; do
		want="usr/bin/dayofmonth usr/bin/dayofweek usr/share/doc/daytest/README.md.gz
usr/share/doc/daytest/changelog.Debian.gz usr/share/doc/daytest/changelog.gz
usr/share/doc/daytest/copyright usr/share/lintian/overrides/daytest
usr/share/man/man1/dayofmonth.1.gz usr/share/man/man1/dayofweek.1.gz"
		package_has "daytest_${version}-1_$arch.deb" "$want"
	done
	for machine in x86_64 aarch64 armv7; do
		top=daytest-$version-linux-$machine
		want="$top/bin/dayofmonth $top/bin/dayofweek $top/share/doc/daytest/CHANGELOG.md
$top/share/doc/daytest/LICENSE $top/share/doc/daytest/README.md
$top/share/man/man1/dayofmonth.1.gz $top/share/man/man1/dayofweek.1.gz"
		package_has "$top.tar.gz" "$want"
	done
	for arch in x86_64 aarch64 armv7hl; do
		package_has "daytest-$version-1.$arch.rpm" "usr/bin/dayofmonth usr/bin/dayofweek
usr/share/doc/daytest/CHANGELOG.md usr/share/doc/daytest/README.md
usr/share/licenses/daytest/LICENSE usr/share/man/man1/dayofmonth.1.gz usr/share/man/man1/dayofweek.1.gz"
	done
	for top in daytest-$version-windows-x86_64 daytest-$version-windows-x86; do
		package_has "$top.zip" "$top/CHANGELOG.TXT $top/LICENSE.TXT $top/README.TXT $top/dayofmonth.exe
$top/dayofweek.exe"
	done
	package_has daytest.zip "APPINFO/DAYTEST.LSM BIN/DAYOFMON.COM BIN/DAYOFWEE.COM $dos_texts_in_doc
SOURCE/DAYTEST/SOURCES.ZIP"
	package_has DAYTEST.IMG "DAYOFMON.COM DAYOFWEE.COM $dos_texts"
	# Each Linux package's README is the users' one, README.md as it is
	# committed, never the developers' guide.
	for package in "daytest_${version}-1_"{amd64,arm64,armhf}.deb "daytest-$version-1."{x86_64,aarch64,armv7hl}.rpm \
		"daytest-$version-linux-"{x86_64,aarch64,armv7}.tar.gz; do
		expect "$package: its README is not README.md" \
			cmp -s <(package_readme "$dist/$package") <(git -C "$here/../.." show HEAD:README.md)
	done
	# The sources: one top directory, and every file that git has.
	expect "daytest-$version.tar.gz: not the files of HEAD under one top directory" test \
		"$(tar -tzf "$dist/daytest-$version.tar.gz" | grep -v '/$' | sort)" = \
		"$(git -C "$here/../.." ls-tree -r --name-only HEAD | sed "s|^|daytest-$version/|" | sort)"
}

# The texts of both DOS packages, on the floppy's root and in the FreeDOS
# package's DOC\DAYTEST.
dos_texts="CHANGES.TXT DETAILS.TXT EXAMPLE.BAT LICENSE.TXT README.TXT"
dos_texts_in_doc=$(for file in $dos_texts; do printf 'DOC/DAYTEST/%s ' "$file"; done)

# dos_names PACKAGE...: every name in the packages is one that DOS keeps as it
# is: at most eight characters, and three after one dot, in upper case.
dos_names() {
	local package name part parts
	for package; do
		expect "$package: no file in it" test -n "$(package_files "$package")"
		while IFS= read -r name; do
			IFS=/ read -ra parts <<<"$name"
			for part in "${parts[@]}"; do
				[[ $part =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || {
					fail "${package##*/}: $name: $part is no 8.3 name"
					continue 2
				}
			done
			pass
		done < <(package_files "$package")
	done
}

# screen FILE: the text shows whole on an 80x25 DOS screen after the TYPE
# line that shows it, with the blank line and the prompt that follow: 22
# lines at most, of 79 columns at most (a line of 80 fills the row, and its
# line end leaves a blank row below it).
screen() {
	local lines widest
	lines=$(tr -d '\r' <"$1" | wc -l)
	widest=$(tr -d '\r' <"$1" | awk '{ if (length > m) m = length } END { print m + 0 }')
	expect "${1##*/}: $lines lines, more than the 22 that one screen shows" test "$lines" -le 22
	expect "${1##*/}: a line of $widest columns, more than 79" test "$widest" -le 79
}

# package_readme PACKAGE: the README in a Linux package.
package_readme() {
	case $1 in
	*.deb) dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/daytest/README.md.gz | gunzip ;;
	*.rpm) rpm2cpio "$1" | cpio -i --quiet --to-stdout ./usr/share/doc/daytest/README.md ;;
	*.tar.gz) tar -xzOf "$1" "$(basename "$1" .tar.gz)/share/doc/daytest/README.md" ;;
	esac
}

# package_has PACKAGE 'FILE...': the package holds exactly those files.
package_has() {
	local want got
	want=$(tr ' \n' '\n\n' <<<"$2" | grep -v '^$' | sort | tr '\n' ' ')
	got=$(package_files "$dist/$1" | tr '\n' ' ')
	expect "$1 holds '$got', expected '$want'" test "$got" = "$want"
}

# The source tarball unpacked, with no git around it: the README's first
# command (but for its setup) builds the programs and passes their tests,
# and today is today.
source_tree() {
	local tree=$scratch/daytest-$version status
	tar -xzf "$dist/daytest-$version.tar.gz" -C "$scratch"
	expect "a .git in the source tarball" test ! -e "$tree/.git"
	(cd "$tree" && GIT_DIR=/nonexistent cmake --workflow --preset release) >"$scratch/workflow.log" 2>&1
	status=$?
	expect "cmake --workflow --preset release in the unpacked sources: status $status, $(grep -E 'FAIL|rror' "$scratch/workflow.log" | head -n 5)" \
		test "$status" = 0
	"$tree/build/release/bin/dayofmonth" "$(date +%d)"
	expect "the unpacked sources' dayofmonth on today: status $?" test $? = 1
}

# dos_text FILE...: CR LF at the end of every line, the last one too, and no
# CR or LF anywhere else; plain ASCII; at most 80 columns.
dos_text() {
	local file rest
	for file; do
		# What is left with every CR LF taken out, and a dot after it, which
		# keeps a last bare LF from being dropped.
		if ! rest=$(LC_ALL=C sed -z 's/\r\n//g' "$file" && echo .); then
			fail "$file: sed could not read it"
		elif [[ $rest == *[$'\r\n']* ]]; then
			fail "$file: a line that does not end with CR LF, or a CR that ends no line"
		elif [ "$(tail -c 2 "$file" | od -An -tx1)" != ' 0d 0a' ]; then
			fail "$file: the last line does not end with CR LF"
		else
			pass
		fi
		expect "$file: a byte outside printable ASCII" test "$(LC_ALL=C grep -c $'[^\t\r -~]' "$file")" = 0
		expect "$file: a line over 80 columns" test "$(tr -d '\r' <"$file" | awk 'length > 80' | wc -l)" = 0
	done
}

texts() {
	mkdir -p "$scratch/windows" "$scratch/freedos" "$scratch/floppy"
	unzip -q "$dist/daytest-$version-windows-x86_64.zip" -d "$scratch/windows"
	unzip -q "$dist/daytest-$version-windows-x86.zip" -d "$scratch/windows"
	unzip -q "$dist/daytest.zip" -d "$scratch/freedos"
	mcopy -i "$dist/DAYTEST.IMG" '::*.TXT' '::*.BAT' "$scratch/floppy/"
	dos_text "$scratch"/windows/*/*.TXT "$scratch"/freedos/APPINFO/* "$scratch"/freedos/DOC/DAYTEST/* \
		"$scratch"/floppy/*
}

deb_install() {
	local root=$1 arch=${2:-amd64} deb page
	deb=$dist/daytest_${version}-1_$arch.deb
	rm -rf "$root"
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	# The throwaway root has no libc6 for the package to depend on; the
	# host's (or, through qemu, the target's multiarch one) is the one the
	# programs run with.
	expect "the package's architecture" test "$(dpkg-deb -f "$deb" Architecture)" = "$arch"
	expect "dpkg -i" dpkg --root="$root" --force-depends --force-architecture --force-not-root \
		-i "$deb" >/dev/null
	expect "dayofmonth and dayofweek in /usr/bin" test -x "$root/usr/bin/dayofmonth" -a -x "$root/usr/bin/dayofweek"
	page=$(MANPATH=$root/usr/share/man man -w dayofmonth 2>&1)
	expect "man -w dayofmonth: '$page'" test "$page" = "$root/usr/share/man/man1/dayofmonth.1.gz"
	expect "Depends from shlibdeps" sh -c "dpkg-deb -f '$deb' Depends | grep -q '^libc6 (>= '"
	expect "a line of the description that does not begin with exactly one space" \
		test -z "$(dpkg-deb -f "$deb" Description | tail -n +2 | grep -v '^ [^ ]')"
}

# rpm_install ROOT ARCH: the RPM installed into a throwaway rpm database
# under ROOT, with nothing for it to depend on, as on any RPM distribution.
rpm_install() {
	local root=$1 arch=$2 package
	package=$dist/daytest-$version-1.$arch.rpm
	rm -rf "$root"
	mkdir -p "$root"
	expect "the package's architecture" test "$(rpm -qp --qf '%{ARCH}' "$package")" = "$arch"
	expect "the package requires something: $(rpm -qp --requires "$package" | grep -v '^rpmlib(' | tr '\n' ' ')" \
		test -z "$(rpm -qp --requires "$package" | grep -v '^rpmlib(')"
	expect "rpm --initdb" rpm --root "$root" --dbpath /var/lib/rpm --initdb
	expect "rpm -i" rpm --root "$root" --dbpath /var/lib/rpm --nodeps --ignorearch -i "$package"
	expect "dayofmonth and dayofweek in /usr/bin" test -x "$root/usr/bin/dayofmonth" -a -x "$root/usr/bin/dayofweek"
}

rpm_remove() {
	local root=$1 left
	expect "rpm -e" rpm --root "$root" --dbpath /var/lib/rpm -e daytest
	left=$(cd "$root" && find . ! -type d ! -path './var/lib/rpm/*' | tr '\n' ' ')
	expect "files left after removal: $left" test -z "$left"
}

deb_remove() {
	local root=$1 left
	expect "dpkg --purge" dpkg --root="$root" --force-not-root --purge daytest >/dev/null
	left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' | tr '\n' ' ')
	expect "files left after removal: $left" test -z "$left"
}

# The static programs on faked dates through qemu-user, with libfaketime in
# qemu (LAUNCHER, QEMU), and against date(1) on the real clock.
tarball() {
	local top=daytest-$version-linux-${1:-x86_64} group
	tar -xzf "$dist/$top.tar.gz" -C "$scratch"
	expect "README.md and LICENSE in $top/share/doc/daytest" \
		test -f "$scratch/$top/share/doc/daytest/README.md" -a -f "$scratch/$top/share/doc/daytest/LICENSE"
	finish >/dev/null || return
	for group in dates zones clock; do
		expect "posix.sh $group on $top" bash "$e2e/posix.sh" "$group" "$scratch/$top/bin"
	done
}

# windows DIST_DIR [x86_64|x86]: the zip's programs in cmd.exe (WINE).
windows() {
	local top=daytest-$version-windows-${1:-x86_64}
	unzip -q "$dist/$top.zip" -d "$scratch/zip"
	expect "windows.sh cases on $top" bash "$e2e/windows.sh" cases "$scratch/zip/$top" "$here/../.."
}

# The LSM's fields, the 8.3 names, Deflate, then C:\BIN's programs.
freedos() {
	local root=$scratch/c lsm field methods names
	unzip -q "$dist/daytest.zip" -d "$root"
	lsm=$(tr -d '\r' <"$root/APPINFO/DAYTEST.LSM")
	expect "the LSM opens with Begin3" test "$(head -n 1 <<<"$lsm")" = Begin3
	expect "the LSM closes with End" test "$(tail -n 1 <<<"$lsm")" = End
	for field in Title Version Entered-date Description Summary Keywords Author Maintained-by \
		Platforms Copying-policy; do
		expect "the LSM has no $field" grep -q "^$field: *[^ ]" <<<"$lsm"
	done
	expect "the LSM's version is not $version" grep -qx "Version: *$version" <<<"$lsm"
	expect "the LSM's platforms" grep -qx 'Platforms: *DOS (386+)' <<<"$lsm"
	expect "the LSM's licence" grep -qx 'Copying-policy: *ISC License' <<<"$lsm"
	# FreeDOS lists Description as the one line and Summary as the longer
	# text, which may go on.
	expect "the LSM's Description goes on" test "$(sed -n '/^Description:/{n;p}' <<<"$lsm" | cut -c1)" != ' '
	
	names=$(unzip -Z1 "$dist/daytest.zip" | tr '\n' ' ')
	expect "the package's files, in order: $names" test "$names" = \
		"APPINFO/DAYTEST.LSM BIN/DAYOFMON.COM BIN/DAYOFWEE.COM ${dos_texts_in_doc}SOURCE/DAYTEST/SOURCES.ZIP "
	methods=$(unzip -v "$dist/daytest.zip" | awk '$2 ~ /^[A-Za-z]/ && NR > 3 && $NF ~ /\// { print $2 }' | sort -u | tr '\n' ' ')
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

# example_bat BAT NAME PREPARE LINE...: the package's example batch file BAT
# started by DOSBox's autoexec LINEs, in which @C@ stands for a directory
# that PREPARE fills (it is given it) and that they mount as C:, with its
# output sent to C:\OUT.TXT, on the 1st and on the 2nd: each of its two
# messages once, the matching one on the 1st.
example_bat() {
	local bat=$1 name=$2 prepare=$3 date drive out echoes want
	shift 3
	mapfile -t echoes < <(tr -d '\r' <"$bat" | sed -n 's/^ECHO //p')
	for date in 2026-03-01 2026-03-02; do
		drive=$scratch/$name-$date
		mkdir -p "$drive"
		"$prepare" "$drive"
		dosbox_at "$drive" "$date 20:00:00" America/Los_Angeles "${@//@C@/$drive}"
		out=$(tr -d '\r' <"$drive/OUT.TXT" 2>/dev/null)
		want=${echoes[0]}
		[ "$date" != 2026-03-01 ] || want=${echoes[1]}
		expect "EXAMPLE.BAT $name on $date: '$out', expected '$want'" test "$out" = "$want"
	done
}

# The image's files and texts, and its example batch file started from A:,
# and from C: by the path to it, with and without its extension (in a
# shell of its own, whose output can be sent to a file).
floppy() {
	local listing start image="imgmount a \"$dist/DAYTEST.IMG\" -t floppy"
	listing=$(mdir -i "$dist/DAYTEST.IMG" :: 2>&1)
	expect "the image is 1474560 bytes" test "$(stat -c %s "$dist/DAYTEST.IMG")" = 1474560
	expect "the volume label" grep -q 'Volume in drive : is DAYTEST' <<<"$listing"
	mcopy -i "$dist/DAYTEST.IMG" ::README.TXT ::EXAMPLE.BAT "$scratch/"
	screen "$scratch/README.TXT"
	expect "README.TXT: not a word that the disk is no boot disk" grep -q 'not a boot disk' "$scratch/README.TXT"
	example_bat "$scratch/EXAMPLE.BAT" from-a true "$image" 'mount c "@C@"' 'a:' 'command /c EXAMPLE.BAT >C:\OUT.TXT'
	for start in 'A:\EXAMPLE.BAT' 'A:\EXAMPLE'; do
		example_bat "$scratch/EXAMPLE.BAT" "from-c-as-${start#A:\\}" true "$image" 'mount c "@C@"' 'c:' \
			"command /c $start >C:\\OUT.TXT"
	done
}

# readme_blocks README HEADING: the sh blocks of the README's section that
# opens with the line HEADING, into the array blocks.
readme_blocks() {
	local line block=''
	blocks=()
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			blocks+=("$block")
			block=
		else
			block+=$line$'\n'
		fi
	done < <(awk -v heading="$2" '
		/^```/ {
			if (open) { if (take) print "@@"; open = 0 }
			else { open = 1; take = mine && substr($0, 4) == "sh" }
			next
		}
		open { if (take) print; next }
		/^#+ / { mine = $0 == heading }' "$1")
}

# The README's lines in a throwaway root: the host's own file system seen
# through an overlay whose changes go to a tmpfs, in a mount namespace of
# its own, so that what they install and remove leaves the host as it was.
install_lines() {
	local top=$scratch/root
	mkdir -p "$top"
	expect "the README's lines in a throwaway root" unshare --mount --propagation private sh -c '
		mount -t tmpfs daytest-root "$1" && mkdir "$1/upper" "$1/work" "$1/root" &&
		mount -t overlay daytest-root -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$1/root" &&
		mount --rbind /dev "$1/root/dev" && mount -t tmpfs daytest-shm "$1/root/dev/shm" &&
		mount -t proc proc "$1/root/proc" &&
		exec chroot "$1/root" env TMPDIR=/var/tmp bash "$2" in-root "$3" "$4"' sh "$top" "$here/dist.sh" "$dist" "$1"
}

# listing DIR...: every name under the DIRs with its type and mode, sorted.
listing() {
	find "$@" -printf '%p %y %m\n' 2>/dev/null | sort
}

# run_lines WHAT BLOCK: the README's BLOCK of lines as a user runs them, in
# the work directory, stopping at the first that fails; a user answers yes
# to the question that apt asks before it removes a package.
run_lines() {
	local status
	(cd "$work" && env -i PATH="$PATH" HOME=/root bash -e -c "$2") < <(echo y) >"$work/log" 2>&1
	status=$?
	expect "$1: status $status: $(tail -n 5 "$work/log")" test "$status" = 0
}

# installed_as PATH PAGE: the programs are found on the PATH at PATH, and
# man finds dayofmonth(1) at PAGE.
installed_as() {
	local page
	expect "dayofmonth found at '$(command -v dayofmonth)', expected $1" test "$(command -v dayofmonth)" = "$1"
	page=$(man -w dayofmonth 2>/dev/null)
	expect "man -w dayofmonth: '$page', expected $2" test -n "$page" -a "$(readlink -f "$page")" = "$2"
}

# same_tree WHAT BEFORE DIR...: the DIRs hold what BEFORE listed (listing).
same_tree() {
	local what=$1 before=$2 changes
	shift 2
	changes=$(diff <(cat <<<"$before") <(listing "$@") | grep '^[<>]' | head -n 5 | tr '\n' ' ')
	expect "$what: left $changes" test -z "$changes"
}

# In the throwaway root, as root: apt installs the .deb and removes it; the
# tarball's lines install and remove its programs where /usr/local/share/man
# is missing, then beside another manual page. Each leaves the tree as it
# found it.
in_root() {
	local readme=$1 before other
	local -a blocks
	work=$scratch/work
	export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
	mkdir -p "$work"
	cp "$dist/daytest_${version}-1_amd64.deb" "$dist/daytest-$version-linux-x86_64.tar.gz" "$work/"
	# The test is root already: where there is no sudo, a stand-in runs the
	# command.
	if ! command -v sudo >/dev/null; then
		printf '#!/bin/sh\nexec "$@"\n' >/usr/sbin/sudo
		chmod 0755 /usr/sbin/sudo
	fi

	readme_blocks "$readme" '### Debian, Ubuntu, Raspberry Pi OS'
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '### Debian, Ubuntu, Raspberry Pi OS', expected 2" \
		test ${#blocks[@]} = 2
	if [ ${#blocks[@]} = 2 ]; then
		before=$(listing /usr /etc)
		run_lines "the .deb's install lines" "${blocks[0]}"
		installed_as /usr/bin/dayofmonth /usr/share/man/man1/dayofmonth.1.gz
		run_lines "the .deb's remove lines" "${blocks[1]}"
		same_tree "the .deb's remove lines" "$before" /usr /etc
	fi

	readme_blocks "$readme" '### Any Linux: the tarball'
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '### Any Linux: the tarball', expected 2" \
		test ${#blocks[@]} = 2
	[ ${#blocks[@]} = 2 ] || return
	rm -rf /usr/local/share/man
	for other in '' /usr/local/share/man/man1/other.1; do
		if [ -n "$other" ]; then
			mkdir -p "${other%/*}"
			echo '.TH OTHER 1' >"$other"
		fi
		before=$(listing /usr/local)
		run_lines "the tarball's install lines${other:+ beside $other}" "${blocks[0]}"
		installed_as /usr/local/bin/dayofmonth /usr/local/share/man/man1/dayofmonth.1.gz
		expect "/usr/local/bin/dayofweek is not the tarball's" \
			cmp -s /usr/local/bin/dayofweek "$work/daytest-$version-linux-x86_64/bin/dayofweek"
		run_lines "the tarball's remove lines${other:+ beside $other}" "${blocks[1]}"
		same_tree "the tarball's remove lines${other:+ beside $other}" "$before" /usr/local
	done
}

# Every mode ends with the closing count.
case $mode in
elsewhere) elsewhere "$2" "$3" ;;
refuses) refuses "$2" ;;
reproducible) reproducible "$3" ;;
files | texts | freedos) with_release "$mode" ;;
tarball | windows) with_release "$mode" "${3:-}" ;;
source) with_release source_tree ;;
floppy) floppy ;;
dos-names) dos_names "${@:2}" ;;
screen) screen "$2" ;;
text) dos_text "${@:2}" ;;
deb-install) with_release deb_install "$3" "${4:-}" ;;
deb-remove) deb_remove "$3" ;;
rpm-install) with_release rpm_install "$3" "$4" ;;
rpm-remove) rpm_remove "$3" ;;
install-lines) install_lines "$3" ;;
in-root) with_release in_root "$3" ;;
*) fail "unknown mode $mode" ;;
esac
finish
