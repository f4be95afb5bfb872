#!/bin/bash
# A package check on a release package with one fault, which it must fail
# on and say why: the guards of the packages' checks, each shown to fail.
# The faulty package is made from the release's own, in a scratch directory.
#   faulty.sh FAULT DIST_DIR VERSION
#     no-licence         the x86-64 tarball without LICENSE, by its check
#     requires-glibc     an x86-64 RPM that requires glibc, by its check
#     failing-tests      sources whose own tests fail, by their check
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
# shellcheck source=package.sh
. "$here/package.sh" "$1" "$2" x86_64 "$3"
out=$scratch/dist
mkdir "$out"

# unpacked TARBALL: the release's tarball unpacked in scratch, the path of
# its tree; packed TARBALL: that tree, as the caller changed it, packed
# again into out under its name.
unpacked() {
	tar -xzf "$dist/$1" -C "$scratch" && echo "$scratch/${1%.tar.gz}"
}
packed() {
	tar -C "$scratch" -czf "$out/$1" "${1%.tar.gz}"
}

case $mode in
no-licence)
	tarball=$(package_name tarball x86_64)
	tree=$(unpacked "$tarball") || exit 2
	rm "$tree/share/doc/daytest/LICENSE"
	packed "$tarball"
	bash "$top/packaging/tarball/check.sh" files "$out" x86_64 "$version"
	;;
requires-glibc)
	cat >"$scratch/daytest.spec" <<SPEC
Name: daytest
Version: $version
Release: 1
Summary: A package that requires glibc
License: ISC
BuildArch: x86_64
Requires: glibc

%description
A package that requires glibc.

%files
SPEC
	rpmbuild -bb --quiet --define "_topdir $scratch/rpm" --define "_rpmdir $out" \
		--define "_build_name_fmt $(package_name rpm x86_64)" "$scratch/daytest.spec" || exit 2
	bash "$top/packaging/rpm/check.sh" files "$out" x86_64 "$version"
	;;
failing-tests)
	name=$(package_name source -)
	cp -r "$here/fixtures/failing-tests" "$scratch/${name%.tar.gz}"
	packed "$name"
	bash "$top/packaging/source/check.sh" build "$out" - "$version"
	;;
*) echo "FAIL: unknown fault $mode" ;;
esac
