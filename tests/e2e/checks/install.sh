#!/bin/bash
# Installs a build into a scratch prefix and checks that exactly the
# expected files land there: no more (a Unix manual page in a DOS install),
# no fewer. Everything that is not a directory counts, links included, and
# so does a directory left empty.
#   install.sh CMAKE BUILD_DIR FILE...   (FILEs relative to the prefix)
set -u -o pipefail
cmake=$1 build=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || {
	echo "FAIL: cmake --install $build failed"
	exit 1
}
got=$(find "$prefix" -mindepth 1 \( -type d -empty -printf '%P/\n' \) -o \( ! -type d -printf '%P\n' \) | sort) || {
	echo "FAIL: find could not list $prefix"
	exit 1
}
want=$(printf '%s\n' "$@" | sort)
more=$(comm -13 <(echo "$want") <(echo "$got") | tr '\n' ' ')
fewer=$(comm -23 <(echo "$want") <(echo "$got") | tr '\n' ' ')
if [ -n "$more$fewer" ] || [ -z "$got" ]; then
	echo "FAIL: installed and not expected: '$more'; expected and not installed: '$fewer'"
	exit 1
fi
echo "1 passed, 0 failed"
