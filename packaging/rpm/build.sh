#!/bin/bash
# The RPM: CPack RPM over the static build's install (package.cmake), its
# %changelog CHANGELOG.md's history (which fails on a version without an
# entry).
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 arch=$3 version=$4 out=$5

with_packaging "$build"
maintainer=$(cache_value "$build" DAYTEST_MAINTAINER)
changelog rpm "$src/CHANGELOG.md" "$version" "${maintainer:?no DAYTEST_MAINTAINER in $build}" >"$TMPDIR/changelog"
(cd "$build" && cpack -G RPM -B "$TMPDIR/cpack" -D "CPACK_RPM_PACKAGE_ARCHITECTURE=$arch" \
	-D "CPACK_RPM_CHANGELOG_FILE=$TMPDIR/changelog" >/dev/null)
name=$(package_name rpm "$arch" "$version")
cp "$TMPDIR/cpack/$name" "$out/$name"
