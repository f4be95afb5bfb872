#!/bin/bash
# End-to-end tests of the DOS programs in DOSBox, from real batch files, on
# faked dates (dosbox.sh).
#
# usage: dos.sh cases|docs BINDIR SOURCE_DIR
#        dos.sh freedos ROOT SOURCE_DIR [TABLE...]
#   cases    the case tables: every platform's, the batch files', DOS's own
#   docs     the README's and the manual pages' MS-DOS batch examples
#   freedos  every platform's tables, the batch files' and the TABLEs, with
#            the programs of a FreeDOS package: ROOT, the package's tree, as
#            C:, as FreeDOS's installer lays it out, and C:\BIN on the PATH
#   BINDIR holds DAYOFMON.COM and DAYOFWEE.COM
#   FAKETIME_MT_LIBRARY  libfaketimeMT.so.1
set -u
here=$(dirname "$0")
# shellcheck source=lib/lib.sh
. "$here/lib/lib.sh"
# shellcheck source=lib/examples.sh
. "$here/lib/examples.sh"
# shellcheck source=lib/batch.sh
. "$here/lib/batch.sh"
# shellcheck source=launchers/dosbox.sh
. "$here/launchers/dosbox.sh"

mode=$1
bin=$2
source_dir=$3

# The interpreter (batch.sh): COMMAND.COM in DOSBox, the drive as C:.
command_com() {
	cp "$bin/DAYOFMON.COM" "$bin/DAYOFWEE.COM" "$1/"
	dosbox_at "$1" "$2" "$3" "mount c \"$1\"" 'c:' 'call TEST.BAT'
}

# The interpreter for a FreeDOS package's programs (freedos).
freedos_command() {
	cp -r "$bin/." "$1/"
	dosbox_at "$1" "$2" "$3" "mount c \"$1\"" 'c:' 'PATH C:\BIN' 'call TEST.BAT'
}

case $mode in
cases) batch_cases command_com 0 cases.txt batch.txt dos.txt ;;
freedos) batch_cases freedos_command 0 cases.txt batch.txt "${@:4}" ;;
docs) batch_examples command_com dosbatch "$source_dir" ;;
*) fail "unknown mode $mode" ;;
esac
finish
