#!/bin/bash
# Any Linux: the row's programs, stripped, with their pages, the README,
# the licence and the changelog, under one top directory named as the
# package. The programs are the row's as it links them: static on musl, or
# linked against glibc where Debian has no musl for the processor
# (riscv64), the README says which.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 arch=$3 version=$4 out=$5

name=$(package_name tarball "$arch" "$version")
top=${name%.tar.gz}
cmake --install "$build" --prefix "$TMPDIR/$top" --strip >/dev/null
mkdir -p "$TMPDIR/$top/share/doc/daytest"
cp "$src/README.md" "$src/LICENSE" "$src/CHANGELOG.md" "$TMPDIR/$top/share/doc/daytest/"
stamp "$TMPDIR/$top"
tar -C "$TMPDIR" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
	--numeric-owner --format=gnu -c "$top" | gzip -9n >"$out/$name"
