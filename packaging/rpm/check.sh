#!/bin/bash
# The RPM as its users meet it, on any RPM distribution.
#   check.sh files DIST ARCH VERSION        it holds files.txt, marks its
#                                           licence and documents as such,
#                                           requires nothing, and its
#                                           architecture is ARCH
#   check.sh install DIST ARCH VERSION ROOT rpm -i into a throwaway rpm
#                                           database under ROOT
#   check.sh remove DIST ARCH VERSION ROOT  rpm -e there leaves no file behind
#   check.sh changelog DIST ARCH VERSION [CHANGELOG]
#                                           its %changelog, as rpm reads it,
#                                           is CHANGELOG.md's history (HEAD's,
#                                           or CHANGELOG, to show the check
#                                           failing), under its packager's
#                                           name
# The programs installed under ROOT are run by tests/e2e/posix.sh.
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
rpm=$dist/$(package_name rpm "$arch")

case $mode in
files)
	package_has rpm "$arch"
	expect "the package's architecture" test "$(rpm -qp --qf '%{ARCH}' "$rpm")" = "$arch"
	expect "the package requires something: $(rpm -qp --requires "$rpm" | grep -v '^rpmlib(' | tr '\n' ' ')" \
		test -z "$(rpm -qp --requires "$rpm" | grep -v '^rpmlib(')"
	# What rpm -qL lists is what a distribution keeps when it installs
	# without documents: the licence, always.
	expect "rpm -qpL lists '$(rpm -qpL "$rpm" | tr '\n' ' ')', not the licence alone" \
		test "$(rpm -qpL "$rpm")" = /usr/share/licenses/daytest/LICENSE
	expect "rpm -qpd lists '$(rpm -qpd "$rpm" | tr '\n' ' ')'" test "$(rpm -qpd "$rpm" | grep -c '^/usr/share/doc/daytest/')" = 2
	;;
install)
	rm -rf "$root"
	mkdir -p "$root"
	expect "rpm --initdb" rpm --root "$root" --dbpath /var/lib/rpm --initdb
	expect "rpm -i" rpm --root "$root" --dbpath /var/lib/rpm --nodeps --ignorearch -i "$rpm"
	expect "dayofmonth and dayofweek in /usr/bin" test -x "$root/usr/bin/dayofmonth" -a -x "$root/usr/bin/dayofweek"
	;;
remove)
	expect "rpm -e" rpm --root "$root" --dbpath /var/lib/rpm -e daytest
	left=$(cd "$root" && find . ! -type d ! -path './var/lib/rpm/*' | tr '\n' ' ')
	expect "files left after removal: $left" test -z "$left"
	;;
changelog)
	history=$(history "$root")
	# rpm keeps each entry's day as its noon, UTC.
	got=$(TZ=UTC rpm -qp --qf '[%{CHANGELOGTIME:day} %{CHANGELOGNAME}\n]' "$rpm")
	packager=$(rpm -qp --qf '%{PACKAGER}' "$rpm")
	want=$(changelog_entries "$history" | while read -r entry date; do
		echo "$(date -u -d "$date" '+%a %b %d %Y') $packager - $entry-1"
	done)
	expect "the RPM's %changelog entries, '$got', are not CHANGELOG.md's, '$want'" test -n "$got" -a "$got" = "$want"
	changelog_has "the RPM's %changelog" "$(rpm -qp --changelog "$rpm")" "$history"
	;;
*) fail "unknown mode $mode" ;;
esac
finish
