#!/bin/bash
# The sources, as a tree that builds without git: every committed file
# under one top directory. Packed from the archive's tree, it keeps no
# commit id (git get-tar-commit-id finds none): another commit's sources
# differ from these only where their files do.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 version=$4 out=$5

name=$(package_name source - "$version")
top=${name%.tar.gz}
# Modes as git keeps them (0644, or 0755 for programs), whatever umask the
# tree was written under.
tar -C "$src" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --mode=go=u,go-w \
	--format=gnu --transform="s|^\.|$top|" -c . | gzip -9n >"$out/$name"
