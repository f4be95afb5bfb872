#!/bin/bash
# The Debian package as its users meet it.
#   check.sh files DIST ARCH VERSION LIBC   it holds files.txt, its
#                                           architecture is ARCH, and it
#                                           depends on the C library that
#                                           its programs are linked against
#                                           (glibc), or on nothing (musl:
#                                           static programs)
#   check.sh install DIST ARCH VERSION ROOT dpkg -i into a throwaway dpkg
#                                           root; man -w finds its page
#   check.sh remove DIST ARCH VERSION ROOT  dpkg --purge there leaves no
#                                           file behind
#   check.sh changelog DIST ARCH VERSION [CHANGELOG]
#                                           its Debian changelog, as
#                                           dpkg-parsechangelog reads it, is
#                                           CHANGELOG.md's history (HEAD's,
#                                           or CHANGELOG, to show the check
#                                           failing)
# The programs installed under ROOT are run by tests/e2e/posix.sh.
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
deb=$dist/$(package_name deb "$arch")

case $mode in
files)
	package_has deb "$arch"
	expect "the package's architecture" test "$(dpkg-deb -f "$deb" Architecture)" = "$arch"
	depends=$(dpkg-deb -f "$deb" Depends)
	case $root in
	glibc) expect "Depends from shlibdeps: '$depends'" grep -q '^libc6 (>= ' <<<"$depends" ;;
	musl) expect "Depends of static programs: '$depends'" test -z "$depends" ;;
	*) fail "unknown C library '$root'" ;;
	esac
	expect "a line of the description that does not begin with exactly one space" \
		test -z "$(dpkg-deb -f "$deb" Description | tail -n +2 | grep -v '^ [^ ]')"
	;;
install)
	rm -rf "$root"
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	# The throwaway root has no libc6 for the package to depend on; the
	# host's (or, through qemu, the target's multiarch one) is the one the
	# programs run with.
	expect "dpkg -i" dpkg --root="$root" --force-depends --force-architecture --force-not-root \
		-i "$deb" >/dev/null
	expect "dayofmonth and dayofweek in /usr/bin" test -x "$root/usr/bin/dayofmonth" -a -x "$root/usr/bin/dayofweek"
	page=$(MANPATH=$root/usr/share/man man -w dayofmonth 2>&1)
	expect "man -w dayofmonth: '$page'" test "$page" = "$root/usr/share/man/man1/dayofmonth.1.gz"
	;;
remove)
	expect "dpkg --purge" dpkg --root="$root" --force-not-root --purge daytest >/dev/null
	left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' | tr '\n' ' ')
	expect "files left after removal: $left" test -z "$left"
	;;
changelog)
	history=$(history "$root")
	dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/daytest/changelog.Debian.gz | gunzip \
		>"$scratch/changelog.Debian"
	maintainer=$(dpkg-deb -f "$deb" Maintainer)
	got=$(dpkg-parsechangelog -l "$scratch/changelog.Debian" --format rfc822 --all |
		awk '/^Version: / { v = $2 } /^Maintainer: / { m = substr($0, 13) } /^Timestamp: / { print v, $2, m }')
	want=$(changelog_entries "$history" | while read -r entry date; do
		echo "$entry-1 $(date -u -d "$date" +%s) $maintainer"
	done)
	expect "the Debian changelog's entries, '$got', are not CHANGELOG.md's, '$want'" test -n "$got" -a "$got" = "$want"
	changelog_has "the Debian changelog" "$(cat "$scratch/changelog.Debian")" "$history"
	;;
*) fail "unknown mode $mode" ;;
esac
finish
