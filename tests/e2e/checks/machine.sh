#!/bin/bash
# The machine type of each program, read from its own header, against the
# processor of the target's row: a build whose compiler made code for
# another processor fails here, whatever its tests ran it with.
#   machine.sh PLATFORM PROCESSOR PROGRAM...
#     posix    an ELF file: e_machine
#     windows  a PE file: the COFF header's Machine
#     dos      a .COM file, which has no header: neither of those, and small
#              enough for one 64 KiB segment with its PSP
set -u
platform=$1 processor=$2
shift 2
passed=0 failed=0

# number FILE OFFSET BYTES: the little-endian number there.
number() {
	od -An -tu"$3" -j"$2" -N"$3" "$1" | tr -d ' '
}

# The machine numbers of ELF (the System V ABI's EM_ values) and of PE
# (IMAGE_FILE_MACHINE_).
declare -A elf=([x86_64]=62 [aarch64]=183 [arm]=40 [i686]=3)
declare -A pe=([x86_64]=34404 [i686]=332 [aarch64]=43620)

for program; do
	magic=$(od -An -tx1 -N4 "$program" 2>/dev/null | tr -d ' ')
	case $platform in
	posix)
		want=${elf[$processor]:-none}
		got=none
		[ "$magic" != 7f454c46 ] || got=$(number "$program" 18 2)
		;;
	windows)
		want=${pe[$processor]:-none}
		got=none
		if [ "${magic:0:4}" = 4d5a ]; then
			header=$(number "$program" 60 4)
			[ "$(od -An -tx1 -j"$header" -N4 "$program" | tr -d ' ')" != 50450000 ] ||
				got=$(number "$program" $((header + 4)) 2)
		fi
		;;
	dos)
		want=com got=none
		size=$(stat -c %s "$program" 2>/dev/null) || size=0
		[ "$processor" = i386 ] || want=none
		[ "$magic" = 7f454c46 ] || [ "${magic:0:4}" = 4d5a ] || [ "$size" -eq 0 ] ||
			[ "$size" -gt 65280 ] || got=com
		;;
	*) want=platform-$platform got=none ;;
	esac
	if [ "$want" != none ] && [ "$got" = "$want" ]; then
		passed=$((passed + 1))
	else
		failed=$((failed + 1))
		echo "FAIL: $program: machine $got, expected $want ($processor on $platform)"
	fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
