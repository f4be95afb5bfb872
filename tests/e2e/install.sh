#!/bin/bash
# Installs a build into a scratch prefix and checks that exactly the
# expected files land there: no more (a Unix manual page in a DOS install),
# no fewer.
#   install.sh CMAKE BUILD_DIR FILE...   (FILEs relative to the prefix)
set -u
cmake=$1 build=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || {
	echo "FAIL: cmake --install $build failed"
	exit 1
}
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$got" != "$want" ]; then
	echo "FAIL: installed '$got', expected '$want'"
	exit 1
fi
echo "1 passed, 0 failed"
