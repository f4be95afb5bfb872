#!/bin/bash
# End-to-end tests of the DOS programs in DOSBox, from real batch files.
# DOSBox takes the host's local date as the DOS date, so it runs under
# libfaketime with a running clock (DOSBox needs its clock to move).
#
# usage: dos.sh batch|docs BINDIR SOURCE_DIR
#   (BINDIR holding DAYOFMON.COM and DAYOFWEE.COM)
set -u
here=$(dirname "$0")
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=examples.sh
. "$here/examples.sh"
# shellcheck source=batch.sh
. "$here/batch.sh"

mode=$1
bin=$2
source_dir=$3

run_interpreter() {
	cp "$bin/DAYOFMON.COM" "$bin/DAYOFWEE.COM" "$1/"
	cat >"$1/dosbox.conf" <<-CONF
		[sdl]
		output=surface
		[dosbox]
		memsize=4
		[cpu]
		core=normal
		cycles=max
		[mixer]
		nosound=true
		[speaker]
		pcspeaker=false
		[autoexec]
		mount c "$1"
		c:
		call TEST.BAT
		exit
	CONF
	if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
		faketime -m "$2" dosbox -conf "$1/dosbox.conf" -noconsole >"$1/dosbox.log" 2>&1; then
		echo "DOSBox failed:"
		tail -n 20 "$1/dosbox.log"
	fi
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
