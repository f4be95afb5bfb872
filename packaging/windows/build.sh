#!/bin/bash
# The Windows zip: the two programs and the texts, in CRLF, under one top
# directory named as the package, for those who do not install.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 arch=$3 version=$4 out=$5

name=$(package_name windows "$arch" "$version")
top=$TMPDIR/tree/${name%.zip}
mkdir -p "$top"
cp "$build/bin/dayofmonth.exe" "$build/bin/dayofweek.exe" "$top/"
dos_texts "$src" windows "$top" "$arch"
zip_tree "$TMPDIR/tree" "$out/$name"
