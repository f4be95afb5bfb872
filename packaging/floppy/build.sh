#!/bin/bash
# Any DOS PC: a 1.44 MB floppy with the two programs and the DOS texts, a
# fixed volume serial; mtools dates the label and the entries' creation by
# SOURCE_DATE_EPOCH.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 version=$4 out=$5

floppy=$TMPDIR/floppy
mkdir -p "$floppy"
cp "$build/bin/DAYOFMON.COM" "$build/bin/DAYOFWEE.COM" "$floppy/"
dos_texts "$src" dos "$floppy"
stamp "$floppy"
image=$out/$(package_name floppy - "$version")
mformat -C -f 1440 -v DAYTEST -N 0DA7E57 -i "$image" ::
(cd "$floppy" && mcopy -m -i "$image" ./* ::/)
