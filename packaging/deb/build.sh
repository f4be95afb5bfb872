#!/bin/bash
# The Debian package: CPack DEB over the build's install (package.cmake),
# made again with its Debian changelog, CHANGELOG.md's history in Debian's
# form (which fails on a version without an entry), and an Installed-Size
# that counts its files alone.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 arch=$3 version=$4 out=$5

with_packaging "$build"
# The package's version has a Debian revision (-1), so its changelog is the
# Debian one by name.
maintainer=$(cache_value "$build" DAYTEST_MAINTAINER)
changelog deb "$src/CHANGELOG.md" "$version" "${maintainer:?no DAYTEST_MAINTAINER in $build}" >"$TMPDIR/changelog.Debian"

(cd "$build" && DEB_HOST_ARCH=$arch cpack -G DEB -B "$TMPDIR/cpack" \
	-D "CPACK_DEBIAN_PACKAGE_ARCHITECTURE=$arch" >/dev/null)

# CPack's Installed-Size adds each directory's own size, which one file
# system gives as 4096 bytes and another as a few dozen, so that the same
# sources would give other bytes on another disk; Debian's policy counts
# the files, in KiB rounded up.
tree=$TMPDIR/tree
dpkg-deb -R "$TMPDIR/cpack/daytest_${version}-1_$arch.deb" "$tree"
gzip -9n <"$TMPDIR/changelog.Debian" >"$tree/usr/share/doc/daytest/changelog.Debian.gz"
(cd "$tree" && find usr -type f | sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
kib=$(find "$tree" -path "$tree/DEBIAN" -prune -o -type f -printf '%s\n' |
	awk '{ total += $1 } END { printf "%d", (total + 1023) / 1024 }')
sed -i "s/^Installed-Size: .*/Installed-Size: $kib/" "$tree/DEBIAN/control"
stamp "$tree"
dpkg-deb --root-owner-group -Zgzip -z9 --build "$tree" "$out/$(package_name deb "$arch" "$version")" >/dev/null
