# shellcheck shell=bash
# DOSBox on a faked date, for the end-to-end and package scripts. Sourced
# after lib.sh, not run.

# dosbox_at DIR DATE ZONE LINE...: runs DOSBox with the LINEs as its
# autoexec, at the local time DATE in ZONE (DOSBox takes the host's local
# date as the DOS date, and needs its clock to move, so libfaketime's runs).
# Its log goes to DIR/dosbox.log.
dosbox_at() {
	local dir=$1 date=$2 zone=$3
	shift 3
	{
		printf '%s\n' '[sdl]' 'output=surface' '[dosbox]' 'memsize=4' '[cpu]' 'core=normal' \
			'cycles=max' '[mixer]' 'nosound=true' '[speaker]' 'pcspeaker=false' '[autoexec]'
		printf '%s\n' "$@" exit
	} >"$dir/dosbox.conf"
	if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy running_clock_at "$date" "$zone" \
		dosbox -conf "$dir/dosbox.conf" -noconsole >"$dir/dosbox.log" 2>&1; then
		echo "DOSBox failed:"
		tail -n 20 "$dir/dosbox.log"
	fi
}
