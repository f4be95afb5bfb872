#!/bin/bash
# End-to-end tests of the DOS programs in DOSBox, from real batch files, on
# faked dates (dosbox.sh).
#
# usage: dos.sh batch|docs BINDIR SOURCE_DIR
#   (BINDIR holding DAYOFMON.COM and DAYOFWEE.COM)
#   FAKETIME_MT_LIBRARY  libfaketimeMT.so.1
set -u
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=examples.sh
. "$here/examples.sh"
# shellcheck source=batch.sh
. "$here/batch.sh"
# shellcheck source=dosbox.sh
. "$here/dosbox.sh"

mode=$1
bin=$2
source_dir=$3

run_interpreter() {
	cp "$bin/DAYOFMON.COM" "$bin/DAYOFWEE.COM" "$1/"
	dosbox_at "$1" "$2" "mount c \"$1\"" 'c:' 'call TEST.BAT'
}

batch() {
	common_rows

	# DOS keeps eight characters of a name: both the long and the short
	# name reach the programs.
	on '2026-03-15 20:00:00'
	r 1 'DAYOFMON.COM 15'
	r 1 'dayofmon 15'
	r 1 'dayofwee 0'
	r 1 'C:\DAYOFWEE 0'

	run_batches
}

docs() { batch_examples dosbatch; }

"$mode"
finish
