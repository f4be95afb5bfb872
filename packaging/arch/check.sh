#!/bin/bash
# The Arch Linux package proven as its users use it: listed, installed into
# a throwaway pacman root with pacman -U, removed with pacman -R; and built
# twice by build.sh to the same bytes.
#
# usage: check.sh MODE DIST_DIR ARCH VERSION [ARG]
#   files DIST_DIR               the package holds exactly files.txt and
#                                pacman's metadata, owned by root with the
#                                modes of their kind, no build path in
#                                them, and the release's static programs
#   install DIST_DIR ROOT        pacman -U into ROOT, with no --nodeps; its
#                                fields; the files in place and unaltered
#   remove DIST_DIR ROOT         pacman -R there leaves nothing of the
#                                package, only pacman's own files
#   reproducible DIST_DIR SOURCE_DIR
#                                two builds by build.sh of SOURCE_DIR's
#                                committed packaging, the second at another
#                                path, as another user with another host
#                                name, umask, zone and locale, and a pacman
#                                database on the host: the same bytes
#   fails-on DIST_DIR GUARD      one of the checks above run on a package
#                                or root made to fail it (the GUARD list of
#                                fails_on), to show that it does
# ARCH and VERSION are the package's (tests/dist/package.sh reads them).
# DIST_DIR is a release directory: the source tarball daytest-VERSION.tar.gz,
# the x86-64 tarball, and (but for reproducible) the package.
set -u
unset CDPATH
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"

name=$(package_name arch "$arch")
package=$dist/$name
metadata='.BUILDINFO .MTREE .PKGINFO'

# pacman ROOT ARG...: pacman on the throwaway root, with everything of its
# own (configuration, database, cache, log, keys, hooks) inside the root,
# where an Arch system keeps them, and nothing of the host's read or written.
pacman() {
	local root=$1
	shift
	command pacman --noconfirm --root "$root" --config "$root/etc/pacman.conf" --dbpath "$root/var/lib/pacman" \
		--cachedir "$root/var/cache/pacman/pkg" --logfile "$root/var/log/pacman.log" \
		--gpgdir "$root/etc/pacman.d/gnupg" --hookdir "$root/etc/pacman.d/hooks" "$@"
}

# new_root ROOT: an empty Arch root; an unsigned local package is what a
# user installs with pacman -U.
new_root() {
	rm -rf "$1"
	mkdir -p "$1/etc/pacman.d/hooks" "$1/var/lib/pacman" "$1/var/cache/pacman/pkg" "$1/var/log"
	printf '[options]\nArchitecture = %s\nLocalFileSigLevel = Optional\n' "$arch" >"$1/etc/pacman.conf"
}

# The names in a package, one a line: its files and its directories
# (ending in /).
entries() { bsdtar -tf "$1" | sed 's|^\./||' | sort; }

# check_files PACKAGE
check_files() {
	local package=$1 tree=$scratch/files want got builddir found
	want=$(sed "s/@VERSION@/$version/; s/@ARCH@/$arch/" "$here/files.txt" | sort)
	got=$(entries "$package" | grep -v '/$' | grep -v '^\.[A-Z]*$')
	expect "the package's files are not files.txt's: $(diff <(echo "$want") <(echo "$got") | grep '^[<>]' | tr '\n' ' ')" \
		test "$got" = "$want"
	got=$(entries "$package" | grep '^\.[A-Z]*$' | tr '\n' ' ')
	expect "pacman's metadata in the package: $got, not $metadata" test "$got" = "$metadata "
	# Programs and directories 0755, the rest 0644, all root's.
	got=$(bsdtar -tvf "$package" | awk '
		{ want = $1 ~ /^d/ ? "drwxr-xr-x" : $NF ~ /^usr\/bin\// ? "-rwxr-xr-x" : "-rw-r--r--" }
		$1 != want || $3 != "root" || $4 != "root" { print $1, $3, $4, $NF }' | tr '\n' ' ')
	expect "modes or owners: $got" test -z "$got"
	mkdir -p "$tree"
	bsdtar -xf "$package" -C "$tree"
	builddir=$(sed -n 's/^builddir = //p' "$tree/.BUILDINFO")
	found=$(cd "$tree" && grep -rlF -e "$builddir" --exclude=.BUILDINFO . | tr '\n' ' ')
	expect "the build path $builddir in $found" test -n "$builddir" -a -z "$found"
	# makepkg adds nothing to the programs: they are the release's own.
	tar -xzf "$dist/daytest-$version-linux-$arch.tar.gz" -C "$scratch"
	for program in dayofmonth dayofweek; do
		expect "usr/bin/$program is not the x86-64 tarball's" \
			cmp -s "$tree/usr/bin/$program" "$scratch/daytest-$version-linux-$arch/bin/$program"
	done
}

# info PACKAGE FIELD: the field as pacman -Qip gives it.
info() {
	pacman "$scratch/info" -Qip "$1" | sed -n "s/^$2 *: //p"
}

# check_install PACKAGE ROOT
check_install() {
	local package=$1 root=$2 file page altered status
	new_root "$scratch/info"
	expect "the package's architecture: $(info "$package" Architecture)" test "$(info "$package" Architecture)" = "$arch"
	expect "the package's licence: $(info "$package" Licenses)" test "$(info "$package" Licenses)" = ISC
	expect "the package depends on $(info "$package" 'Depends On')" test "$(info "$package" 'Depends On')" = None
	new_root "$root"
	# No --nodeps: in a root with nothing installed, what it depends on
	# would stop it.
	pacman "$root" -U "$package" >"$scratch/log" 2>&1
	status=$?
	expect "pacman -U: $(grep -i error "$scratch/log")" test $status = 0
	while read -r file; do
		expect "$file not installed" test -f "$root/$file"
	done < <(sed "s/@VERSION@/$version/; s/@ARCH@/$arch/" "$here/files.txt")
	page=$(MANPATH=$root/usr/share/man man -w dayofmonth 2>&1)
	expect "man -w dayofmonth: '$page'" test "$page" = "$root/usr/share/man/man1/dayofmonth.1.gz"
	altered=$(pacman "$root" -Qkk daytest 2>&1)
	expect "pacman -Qkk: $altered" test "$altered" = "daytest: $(entries "$package" | grep -cv '^\.[A-Z]*$') total files, 0 altered files"
}

# check_remove ROOT
check_remove() {
	local root=$1 left status
	pacman "$root" -R daytest >"$scratch/log" 2>&1
	status=$?
	expect "pacman -R: $(grep -i error "$scratch/log")" test $status = 0
	# pacman's own files stay: its configuration, log and database.
	left=$(cd "$root" && find . ! -type d ! -path ./etc/pacman.conf ! -path ./var/log/pacman.log \
		! -path './var/lib/pacman/*' | tr '\n' ' ')
	expect "files left after removal: $left" test -z "$left"
	expect "directories left after removal: $(ls -A "$root/usr" 2>&1)" test ! -e "$root/usr"
}

# check_same A B: two builds' packages, byte for byte; never one file twice.
check_same() {
	expect "$1 is $2: a build compared with itself" test ! "$1" -ef "$2"
	if cmp -s "$1" "$2"; then
		pass
	else
		fail "a second build gave other bytes for ${1##*/}:"
		diffoscope --text - "$1" "$2" 2>&1 | head -n 60
	fi
}

# reproducible SOURCE_DIR
reproducible() {
	local first=$scratch/first other=$scratch/elsewhere/at/another/path sources=$scratch/sources
	mkdir -p "$sources" "$other/pacman/local/coreutils-9.4-1"
	if [ -e "$1/.git" ]; then
		git -C "$1" archive HEAD | tar -x -C "$sources"
	else
		cp -R "$1/." "$sources"
	fi
	# The release's time: that of its sources, which git archive gives.
	: "${SOURCE_DATE_EPOCH:=$(date -d "$(tar -tzvf "$dist/daytest-$version.tar.gz" --full-time | head -n 1 |
		awk '{ print $4, $5 }') UTC" +%s)}"
	export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
	expect "build.sh" env RELEASE_DIR="$dist" bash "$sources/packaging/arch/build.sh" "$sources" "" "$arch" \
		"$version" "$first"
	# A host with a package in its pacman database, and a packager and
	# compiler flags of its own in the environment.
	echo 9 >"$other/pacman/local/ALPM_DB_VERSION"
	printf '%%NAME%%\ncoreutils\n\n%%VERSION%%\n9.4-1\n\n%%ARCH%%\nx86_64\n\n' \
		>"$other/pacman/local/coreutils-9.4-1/desc"
	unshare --uts --mount --propagation private sh -c '
		hostname daytest-elsewhere && mount --bind "$1/pacman" /var/lib/pacman && umask 077 &&
		exec env TMPDIR="$1" TZ=Pacific/Chatham LC_ALL=C.UTF-8 DAYTEST_BUILD_ID=65533:65533 \
			PACKAGER="Someone Else <else@example.org>" CXXFLAGS=-O0 RELEASE_DIR="$2" \
			bash "$3/packaging/arch/build.sh" "$3" "" "$5" "$4" "$1/out"' \
		sh "$other" "$dist" "$sources" "$version" "$arch"
	expect "build.sh elsewhere" test $? = 0
	check_same "$first/$name" "$other/out/$name"
}

# repack TREE PACKAGE: TREE packed as makepkg packs it, its .MTREE made
# again, as a package made to fail a check.
repack() {
	(
		cd "$1" || exit 1
		time=$(sed -n 's/^builddate = //p' .PKGINFO)
		find . -exec touch -h -d "@$time" {} +
		{ find . -maxdepth 1 -name '.[A-Z]*' ! -name .MTREE | sed 's|^\./||' && find usr; } | LC_ALL=C sort >../list
		bsdtar -cnf - --format=mtree --options='!all,use-set,type,uid,gid,mode,time,size,md5,sha256,link' \
			-T ../list | gzip -c -f -n >.MTREE
		touch -d "@$time" .MTREE
		if [ -e ../altered ]; then
			cat ../altered >>usr/share/doc/daytest/README.md
			touch -d "@$time" usr/share/doc/daytest/README.md
		fi
		{ echo .MTREE && cat ../list; } | LC_ALL=C sort | bsdtar -cnf - -T - | zstd -q -c -19 - >"$2"
	)
}

# fails_on GUARD: the check that GUARD names, on the package or root that
# GUARD makes.
fails_on() {
	local tree=$scratch/tree bad=$scratch/$name root=$scratch/root
	mkdir -p "$tree"
	bsdtar -xf "$package" -C "$tree"
	case $1 in
	extra_file) echo extra >"$tree/usr/share/doc/daytest/extra" ;;
	missing_file) rm "$tree/usr/share/licenses/daytest/LICENSE" ;;
	mode) chmod 0600 "$tree/usr/share/licenses/daytest/LICENSE" ;;
	build_path) sed -n 's/^builddir = //p' "$tree/.BUILDINFO" >>"$tree/usr/share/doc/daytest/README.md" ;;
	other_program) echo >>"$tree/usr/bin/dayofweek" ;;
	arch) sed -i 's/^arch = .*/arch = any/' "$tree/.PKGINFO" ;;
	license) sed -i 's/^license = .*/license = MIT/' "$tree/.PKGINFO" ;;
	depends) echo 'depend = glibc' >>"$tree/.PKGINFO" ;;
	metadata) echo 'post_install() { :; }' >"$tree/.INSTALL" ;;
	# README.md changed after .MTREE was made from it
	altered) echo altered >"$scratch/altered" ;;
	no_manual) rm "$tree/usr/share/man/man1/dayofmonth.1.gz" ;;
	other_bytes) echo >>"$tree/usr/share/doc/daytest/CHANGELOG.md" ;;
	left_file | left_directory | not_installed | itself) ;;
	*)
		fail "no guard $1"
		return
		;;
	esac
	repack "$tree" "$bad"
	case $1 in
	extra_file | missing_file | mode | build_path | other_program | metadata) check_files "$bad" ;;
	arch | license | depends | altered | no_manual) check_install "$bad" "$root" ;;
	left_file | left_directory)
		# Made again as it was, without the release's signature beside it.
		check_install "$bad" "$root"
		if [ "$1" = left_file ]; then
			echo mine >"$root/usr/share/doc/daytest/notes"
		else
			mkdir "$root/usr/share/doc/daytest/notes"
		fi
		check_remove "$root"
		;;
	not_installed)
		new_root "$root"
		check_remove "$root"
		;;
	other_bytes) check_same "$package" "$bad" ;;
	itself) check_same "$package" "$dist/./$name" ;;
	esac
}

if [ "$mode" != reproducible ] && [ ! -f "$package" ]; then
	fail "no $name in $dist"
else
	case $mode in
	files) check_files "$package" ;;
	# The package alone, as a user takes it to install: pacman -U checks a
	# signature beside it against the root's keyring, which has no key (the
	# signed repository's tests check the signature, tests/dist/repos.sh).
	install) cp "$package" "$scratch/" && check_install "$scratch/$name" "$(realpath -m "$root")" ;;
	remove) check_remove "$root" ;;
	reproducible) reproducible "$root" ;;
	fails-on) fails_on "$root" ;;
	*) fail "unknown mode $mode" ;;
	esac
fi
finish
