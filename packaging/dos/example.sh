# shellcheck shell=bash disable=SC2154 # lib.sh sets scratch
# The DOS packages' example batch file and install lines, run in DOSBox:
# shared by the FreeDOS package's check and the floppy's. Sourced after lib.sh
# and dosbox.sh.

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

# dos_install TEXT IMAGE: the install and remove lines of the DOS README.TXT,
# TEXT, run as it gives them in DOSBox, with the floppy IMAGE as A: and an
# empty directory as C:, on the 1st of March 2026, a Sunday: its indented
# block that COPYs, the PATH line in the [autoexec] where it says DOSBox
# keeps it, then each program from Z:, where none lies, and its block that
# DELetes. The programs must answer from the PATH, each test after one that
# left the other errorlevel (a program not found leaves it as it was), and
# C: must hold nothing after the removal but the test's own OUT.TXT.
dos_install() {
	local text=$1 image=$2 line block='' kind found want got
	local -a blocks=() lines=()
	while IFS= read -r line; do
		if [[ $line == '  '* ]]; then
			block+=${line:2}$'\n'
		elif [ -n "$block" ]; then
			blocks+=("$block")
			block=
		fi
	done < <(tr -d '\r' <"$text" && echo)
	lines=("imgmount a \"$image\" -t floppy" "mount c \"$scratch/install/c\"")
	for kind in COPY PATH test DEL; do
		if [ "$kind" = test ]; then
			lines+=('z:')
			for line in 'DAYOFMON 1' 'DAYOFMON 2' 'DAYOFWEE 0'; do
				lines+=("$line" "IF ERRORLEVEL 1 ECHO $line:1 >>C:\\OUT.TXT"
					"IF NOT ERRORLEVEL 1 ECHO $line:0 >>C:\\OUT.TXT")
			done
			continue
		fi
		found=$(for block in "${blocks[@]}"; do grep -q "^$kind " <<<"$block" && printf '%s' "$block"; done)
		if [ -z "$found" ] || [ "$(grep -c "^$kind " <<<"$found")" != 1 ]; then
			fail "${text##*/}: not one indented block with a $kind line"
			return
		fi
		mapfile -t -O ${#lines[@]} lines <<<"${found%$'\n'}"
	done
	mkdir -p "$scratch/install/c"
	dosbox_at "$scratch/install" "2026-03-01 20:00:00" America/Los_Angeles "${lines[@]}"
	want='DAYOFMON 1:1 DAYOFMON 2:0 DAYOFWEE 0:1 '
	got=$(tr -d '\r' <"$scratch/install/c/OUT.TXT" 2>/dev/null | sed 's/ *$//' | tr '\n' ' ')
	expect "${text##*/}: the programs on the PATH on Sunday the 1st answered '$got', expected '$want'" \
		test "$got" = "$want"
	got=$(cd "$scratch/install/c" && find . -mindepth 1 ! -name OUT.TXT | tr '\n' ' ')
	expect "${text##*/}: its remove lines left '$got' on C:" test -z "$got"
}
