#!/bin/bash
# The RPM: CPack RPM over the static build's install (package.cmake).
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
build=$2 arch=$3 version=$4 out=$5

(cd "$build" && cpack -G RPM -B "$TMPDIR/cpack" -D "CPACK_RPM_PACKAGE_ARCHITECTURE=$arch" >/dev/null)
name=$(package_name rpm "$arch" "$version")
cp "$TMPDIR/cpack/$name" "$out/$name"
