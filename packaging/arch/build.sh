#!/bin/bash
# The Arch Linux package, made by makepkg from the release's source tarball.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR
#     SOURCE_DIR  the committed sources: packaging/arch/ is read there
#     BUILD_DIR   not used: the package builds from the source tarball
#     ARCH        x86_64, the one architecture of Arch Linux proper
#     VERSION     the release's version
#     OUT_DIR     where the package goes, and nothing else
# Environment: SOURCE_DATE_EPOCH, TMPDIR, and RELEASE_DIR, which holds the
# source tarball daytest-VERSION.tar.gz; DAYTEST_BASE_URL and
# DAYTEST_MAINTAINER, the release's address and maintainer, which the
# package names (its url and packager); DAYTEST_BUILD_ID, UID:GID of the
# unprivileged user that makepkg runs as (65534:65534 unless given).
#
# makepkg refuses root: it runs as that user, in user namespaces that any
# caller may make, and in a mount namespace where the build's directory is /mnt, so that the
# paths that .BUILDINFO records and the build sees are the same from any
# TMPDIR; the host's pacman database is hidden by an empty one, so that
# .BUILDINFO lists no package of the host's; fakeroot's SysV IPC goes with
# an IPC namespace of its own.
set -eu
if [ $# -ne 5 ]; then
	echo "usage: build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR" >&2
	exit 2
fi
source_dir=$1 arch=$3 version=$4 out=$5
if [ "$arch" != x86_64 ]; then
	echo "build.sh: no Arch Linux package for $arch: x86_64 only" >&2
	exit 2
fi
: "${SOURCE_DATE_EPOCH:?}" "${RELEASE_DIR:?}" "${DAYTEST_BASE_URL:?}" "${DAYTEST_MAINTAINER:?}"
id=${DAYTEST_BUILD_ID:-65534:65534}
here=$source_dir/packaging/arch
# shellcheck source=../lib.sh
. "$here/../lib.sh"
tarball=$RELEASE_DIR/daytest-$version.tar.gz
name=$(sed "s/@VERSION@/$version/; s/@ARCH@/$arch/" "$here/name.txt")
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/tmp" "$work/out"
cp "$tarball" "$work/"
sum=$(sha256sum <"$tarball")
release_text "$here/PKGBUILD.in" | sed "s/@SHA256SUM@/${sum%% *}/" >"$work/PKGBUILD"
release_text "$here/makepkg.conf" >"$work/makepkg.conf"

# A user namespace of the caller's (root in it, whoever the caller is) for
# the mounts, and one inside it in which makepkg is the unprivileged user.
if ! unshare --user --map-root-user --mount --ipc --propagation private sh -c '
	mount --bind "$1" /mnt && mount -t tmpfs daytest-pacman /var/lib/pacman &&
	cd /mnt && exec unshare --user --map-user="${2%:*}" --map-group="${2#*:}" \
		env -i PATH=/usr/bin:/bin HOME=/mnt/home TMPDIR=/mnt/tmp TZ=UTC LC_ALL=C \
		SOURCE_DATE_EPOCH="$3" makepkg --config /mnt/makepkg.conf --nodeps --noconfirm' \
	sh "$work" "$id" "$SOURCE_DATE_EPOCH" >"$work/log" 2>&1; then
	cat "$work/log" >&2
	exit 1
fi
if [ ! -f "$work/out/$name" ]; then
	echo "build.sh: makepkg made $(ls "$work/out"), not $name" >&2
	exit 1
fi
mkdir -p "$out"
cp "$work/out/$name" "$out/$name"
chmod 0644 "$out/$name"
