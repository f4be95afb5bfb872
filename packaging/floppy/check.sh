#!/bin/bash
# The floppy image, mounted in DOSBox as a user mounts it (FAKETIME_MT_LIBRARY
# as for tests/e2e/dos.sh).
#   check.sh files DIST - VERSION  it holds files.txt
#   check.sh run DIST - VERSION    its size and label, each of its texts on
#                                  one screen, its README's install and
#                                  remove lines, its example batch file from
#                                  A: and from C:
#   check.sh install DIST - VERSION TEXT  TEXT's install and remove lines
#                                  with the image
set -u
here=$(dirname "$0")
# shellcheck source=../../tests/dist/package.sh
. "$here/../../tests/dist/package.sh" "$@"
# shellcheck source=../../tests/e2e/launchers/dosbox.sh
. "$e2e/launchers/dosbox.sh"
# shellcheck source=../dos/example.sh
. "$here/../dos/example.sh"

# The image's files and texts, and its example batch file started from A:,
# and from C: by the path to it, with and without its extension (in a
# shell of its own, whose output can be sent to a file).
floppy() {
	local listing start text file image
	file=$dist/$(package_name floppy -)
	image="imgmount a \"$file\" -t floppy"
	listing=$(mdir -i "$file" :: 2>&1)
	expect "the image is 1474560 bytes" test "$(stat -c %s "$file")" = 1474560
	expect "the volume label" grep -q 'Volume in drive : is DAYTEST' <<<"$listing"
	mkdir -p "$scratch/texts"
	mcopy -i "$file" '::*.TXT' ::EXAMPLE.BAT "$scratch/texts/"
	for text in "$scratch"/texts/*; do
		screen "$text"
	done
	expect "README.TXT: not a word that the disk is no boot disk" grep -q 'not a boot disk' "$scratch/texts/README.TXT"
	dos_install "$scratch/texts/README.TXT" "$file"
	mv "$scratch/texts/EXAMPLE.BAT" "$scratch/"
	example_bat "$scratch/EXAMPLE.BAT" from-a true "$image" 'mount c "@C@"' 'a:' 'command /c EXAMPLE.BAT >C:\OUT.TXT'
	for start in 'A:\EXAMPLE.BAT' 'A:\EXAMPLE'; do
		example_bat "$scratch/EXAMPLE.BAT" "from-c-as-${start#A:\\}" true "$image" 'mount c "@C@"' 'c:' \
			"command /c $start >C:\\OUT.TXT"
	done
}

case $mode in
files) package_has floppy - ;;
run) floppy ;;
install) dos_install "$root" "$dist/$(package_name floppy -)" ;;
*) fail "unknown mode $mode" ;;
esac
finish
