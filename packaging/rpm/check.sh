#!/bin/bash
# The RPM as its users meet it, on any RPM distribution.
#   check.sh files DIST ARCH VERSION        it holds files.txt, marks its
#                                           licence and documents as such,
#                                           requires nothing, and its
#                                           architecture is ARCH
#   check.sh install DIST ARCH VERSION ROOT rpm -i into a throwaway rpm
#                                           database under ROOT
#   check.sh remove DIST ARCH VERSION ROOT  rpm -e there leaves no file behind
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
*) fail "unknown mode $mode" ;;
esac
finish
