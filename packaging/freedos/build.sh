#!/bin/bash
# The FreeDOS package: its layout, rooted where the drive's root will be,
# with its LSM and, as FreeDOS 1.1 and later carry them, its sources. Its
# name, daytest.zip, is the one of the release without the version: FDINST
# names a package after its file.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 version=$4 out=$5

root=$TMPDIR/root
mkdir -p "$root/APPINFO" "$root/BIN" "$root/DOC/DAYTEST" "$root/SOURCE/DAYTEST"
cp "$build/bin/DAYOFMON.COM" "$build/bin/DAYOFWEE.COM" "$root/BIN/"
release_text "$here/DAYTEST.LSM.in" | sed "s/@DATE@/$(date -d "@$SOURCE_DATE_EPOCH" +%F)/" >"$TMPDIR/DAYTEST.LSM"
crlf "$TMPDIR/DAYTEST.LSM" "$root/APPINFO/DAYTEST.LSM"
dos_texts "$src" dos "$root/DOC/DAYTEST"
# Its own README.TXT, whose lines are FDINST's, in place of the floppy's.
crlf "$here/README.TXT" "$root/DOC/DAYTEST/README.TXT"
# The release's source tarball, as a zip stored, not deflated, so that the
# package's own Deflate compresses it.
mkdir "$TMPDIR/sources"
tar -xzf "$RELEASE_DIR/$(package_name source - "$version")" -C "$TMPDIR/sources"
stamp "$TMPDIR/sources"
(cd "$TMPDIR/sources" && find . -mindepth 1 | sed 's|^\./||' | sort |
	zip -X -0 -q "$root/SOURCE/DAYTEST/SOURCES.ZIP" -@)
zip_tree "$root" "$out/$(package_name freedos - "$version")"
