# shellcheck shell=bash disable=SC2154 # lib.sh sets scratch
# The DOS packages' example batch file, run in DOSBox: shared by the FreeDOS
# package's check and the floppy's. Sourced after lib.sh and dosbox.sh.

# example_bat BAT NAME PREPARE LINE...: the package's example batch file BAT
# started by DOSBox's autoexec LINEs, in which @C@ stands for a directory
# that PREPARE fills (it is given it) and that they mount as C:, with its
# output sent to C:\OUT.TXT, on the 1st and on the 2nd: each of its two
# messages once, the matching one on the 1st.
example_bat() {
	local bat=$1 name=$2 prepare=$3 date drive out echoes want
	shift 3
	mapfile -t echoes < <(tr -d '\r' <"$bat" | sed -n 's/^ECHO //p')
	for date in 2026-03-01 2026-03-02; do
		drive=$scratch/$name-$date
		mkdir -p "$drive"
		"$prepare" "$drive"
		dosbox_at "$drive" "$date 20:00:00" America/Los_Angeles "${@//@C@/$drive}"
		out=$(tr -d '\r' <"$drive/OUT.TXT" 2>/dev/null)
		want=${echoes[0]}
		[ "$date" != 2026-03-01 ] || want=${echoes[1]}
		expect "EXAMPLE.BAT $name on $date: '$out', expected '$want'" test "$out" = "$want"
	done
}
