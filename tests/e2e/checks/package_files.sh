#!/bin/bash
# A plain build's tree holds none of CPack's files: its configuration, and
# what the Debian package and the RPM carry beside the install (compressed
# documents, lintian's overrides), which only their build.sh configures
# (DAYTEST_PACKAGING).
#   package_files.sh BUILD_DIR
set -u
build=$1
[ -f "$build/CMakeCache.txt" ] || {
	echo "FAIL: $build is no build tree"
	exit 1
}
found=$(find "$build" -maxdepth 1 \( -name 'CPack*' -o -name '*.gz' -o -name lintian-overrides \) -printf '%P ') || {
	echo "FAIL: find could not list $build"
	exit 1
}
if [ -n "$found" ]; then
	echo "FAIL: $build: a package's files in a plain build: $found"
	exit 1
fi
echo "1 passed, 0 failed"
