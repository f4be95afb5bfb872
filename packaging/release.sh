#!/bin/bash
# The release of the committed sources (HEAD of the checkout it is in),
# made in WORK, an empty directory, for scripts/dist, which publishes it:
#   release.sh WORK
#     WORK/src        the sources, as git archive gives them
#     WORK/build/P    the build of each preset P of targets.txt
#     WORK/tmp/K-A    the TMPDIR of the package of kind K and architecture A
#     WORK/release    the packages of every row, the sources' first, and
#                     SHA256SUMS over them
#     WORK/name       the release's name (packaging/name.txt)
# Before anything is built, the sources must be ready for their version:
# CHANGELOG.md says what it brings, and the README names its files.
#
# A signal waits for the step that runs: scripts/dist sends it to the
# whole process group, which stops that step first.
set -eu
unset CDPATH
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ $# -ne 1 ]; then
	echo "usage: release.sh WORK" >&2
	exit 2
fi
work=$1
cd "$(dirname "$0")/.."

# The modes of everything made here, whatever the caller's umask.
umask 022
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
src=$work/src
release=$work/release
mkdir "$src" "$work/build" "$work/tmp" "$release" "$work/new"
git archive HEAD | tar -x -C "$src"

# shellcheck source=../scripts/targets.sh
. "$src/scripts/targets.sh"
# shellcheck source=lib.sh
. "$src/packaging/lib.sh"
# A row that ships nothing (- for its packages) is not built.
rows=$(target_rows preset packages) || exit 1
rows=$(awk '$2 != "-"' <<<"$rows")
read -r first _ <<<"$rows"
cmake -S "$src" --preset "$first" -B "$work/build/$first" -DDAYTEST_BUILD_TESTS=OFF >/dev/null
version=$(cache_value "$work/build/$first" CMAKE_PROJECT_VERSION)

changelog deb "$src/CHANGELOG.md" "$version" - >/dev/null || exit 1
others=$(grep -oE 'daytest[-_][0-9]+([.][0-9]+)+' "$src/README.md" | cut -c9- | sort -u | grep -vxF "$version" |
	paste -sd' ') || :
if [ -n "$others" ]; then
	echo "scripts/dist: README.md names the files of $others, not of $version: name $version's" >&2
	exit 1
fi

while read -r preset _; do
	cmake -S "$src" --preset "$preset" -B "$work/build/$preset" -DDAYTEST_BUILD_TESTS=OFF >/dev/null
	cmake --build "$work/build/$preset" >/dev/null
done <<<"$rows"

# package KIND BUILD_DIR ARCH: one package, made in a TMPDIR of its own; it
# must make the one file that its name.txt names.
package() {
	local name made
	name=$(package_name "$1" "$3")
	mkdir "$work/tmp/$1-$3"
	TMPDIR=$work/tmp/$1-$3 RELEASE_DIR=$release bash "$src/packaging/$1/build.sh" "$src" "$2" "$3" "$version" \
		"$work/new"
	made=$(ls -A "$work/new")
	if [ "$made" != "$name" ]; then
		echo "scripts/dist: packaging/$1/build.sh made '$made', not $name" >&2
		exit 1
	fi
	mv "$work/new/$name" "$release/"
}
package source "$src" -
while read -r preset packages; do
	for kind in ${packages//,/ }; do
		package "${kind%%:*}" "$work/build/$preset" "${kind#*:}"
	done
done <<<"$rows"

(cd "$release" && sha256sum -- * >SHA256SUMS)
chmod 0644 "$release"/*
sed "s/@VERSION@/$version/" "$src/packaging/name.txt" >"$work/name"
