#!/bin/bash
# The one writer of the user's release directory. A release is made and
# verified elsewhere; here it is copied into a directory of its own inside
# DIR (the same file system, so that moving it in is renaming), verified
# again against its SHA256SUMS, and only then renamed into place, file by
# file, SHA256SUMS last. Whatever fails before that (a full disk, a signal,
# a damaged copy), DIR keeps every file it had, as it had it.
#   publish.sh check DIR          DIR may take a release: it does not exist,
#                                 or it is a directory (or a link to one) that
#                                 holds files of releases alone
#   publish.sh move RELEASE DIR   RELEASE's files into DIR
# Files of an earlier release that this one does not replace stay as they
# are; nothing is removed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/targets.sh
. "$here/../scripts/targets.sh"

# The names of the files that releases write, as one extended regular
# expression: SHA256SUMS, and each kind's name.txt with any version and the
# architectures that targets.txt gives that kind.
release_names() {
	local kind name arches alternatives=SHA256SUMS
	for kind in "$here"/*/name.txt; do
		kind=${kind%/name.txt}
		kind=${kind##*/}
		arches=$(target_rows | awk -v kind="$kind" '{
			n = split($9, packages, ",")
			for (i = 1; i <= n; i++) if (split(packages[i], p, ":") == 2 && p[1] == kind) print p[2]
		}' | sed 's/[.]/[.]/g' | sort -u | paste -sd'|')
		[ "$kind" != source ] || arches=-
		[ -n "$arches" ] || continue
		name=$(sed 's/[.]/[.]/g' "$here/$kind/name.txt")
		name=${name//@VERSION@/[0-9]+([.][0-9]+)*}
		alternatives+="|${name//@ARCH@/($arches)}"
	done
	printf '^(%s)$\n' "$alternatives"
}

refuse() {
	echo "scripts/dist: $*" >&2
	exit 1
}

check() {
	local dir=$1 names entry
	if [ -L "$dir" ] && [ ! -e "$dir" ]; then
		refuse "$dir is a symbolic link to nothing: give a directory, or a link to one"
	fi
	[ -e "$dir" ] || return 0
	[ -d "$dir" ] || refuse "$dir is no directory"
	names=$(release_names)
	while IFS= read -r -d '' entry; do
		if [ ! -f "$dir/$entry" ] || [ -L "$dir/$entry" ] || ! grep -Eq "$names" <<<"$entry" ||
			[[ $entry == *$'\n'* ]]; then
			refuse "$dir holds $entry, which is no release file: give an empty directory, or one with earlier releases alone"
		fi
	done < <(find "$dir/" -mindepth 1 -maxdepth 1 -printf '%f\0')
}

move() {
	local release=$1 dir=$2 file
	check "$dir"
	mkdir -p "$dir"
	staging=$(mktemp -d "$dir/.daytest-dist.XXXXXX")
	trap 'rm -rf "$staging"' EXIT
	cp -- "$release"/* "$staging/"
	(cd "$staging" && sha256sum --quiet --strict -c SHA256SUMS) ||
		refuse "the release copied into $dir does not verify; $dir is as it was"
	# On the disk before any name changes.
	sync -- "$staging"/* "$staging"
	for file in "$staging"/*; do
		[ "${file##*/}" = SHA256SUMS ] || mv -f -- "$file" "$dir/"
	done
	mv -f -- "$staging/SHA256SUMS" "$dir/"
	rmdir -- "$staging"
	trap - EXIT
}

case ${1:-} in
check) check "$2" ;;
move) move "$2" "$3" ;;
*)
	echo "usage: publish.sh check DIR | move RELEASE DIR" >&2
	exit 2
	;;
esac
