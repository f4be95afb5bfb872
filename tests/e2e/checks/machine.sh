#!/bin/bash
# The machine type of each program, read from its own header, against the
# processor of the target's row: a build whose compiler made code for
# another processor fails here, whatever its tests ran it with.
#   machine.sh PLATFORM PROCESSOR CPU PROGRAM...
#     posix    an ELF file: e_machine, in the byte order that its header
#              gives, which must be the processor's; and for ARM the
#              architecture that its code needs (Tag_CPU_arch), which the
#              oldest processor promised, CPU (a qemu -cpu model), must have
#     windows  a PE file: the COFF header's Machine
#     dos      a .COM file, which has no header: the flat image (objcopy -O
#              binary) of the ELF file beside it, NAME.ELF, whose e_machine
#              must be the processor's, and small enough for one 64 KiB
#              segment with its PSP
#   CPU is - where no model is promised. A processor that the tables below
#   do not know fails.
set -u
platform=$1 processor=$2 cpu=$3
shift 3
passed=0 failed=0

# number FILE OFFSET BYTES [big-endian]: the unsigned number there,
# little-endian unless said.
number() {
	local bytes value=0 i
	bytes=$(od -An -tu1 -j"$2" -N"$3" "$1") || return 1
	read -ra bytes <<<"$bytes"
	[ "${#bytes[@]}" = "$3" ] || return 1
	for ((i = 0; i < $3; i++)); do
		if [ "${4:-}" = big-endian ]; then
			value=$((value * 256 + bytes[i]))
		else
			value=$((value * 256 + bytes[$3 - 1 - i]))
		fi
	done
	echo "$value"
}

# The machine numbers and byte orders of ELF (the System V ABI's EM_ values)
# and the machine numbers of PE (IMAGE_FILE_MACHINE_).
declare -A elf=([x86_64]="62 little-endian" [aarch64]="183 little-endian" [arm]="40 little-endian"
	[i386]="3 little-endian" [i686]="3 little-endian" [ppc64le]="21 little-endian" [s390x]="22 big-endian")
declare -A pe=([x86_64]=34404 [i686]=332 [aarch64]=43620)
# The architectures of 32-bit ARM, each running the code of those before it,
# as readelf names them (Tag_CPU_arch), and the last that each qemu model
# of the table runs.
arm_levels=(v4 v4T v5T v5TE v5TEJ v6 v6K v6KZ v6T2 v7)
declare -A arm_cpu=([arm926]=v5TEJ [arm1176]=v6KZ [cortex-a8]=v7 [cortex-a7]=v7 [cortex-a15]=v7)

# arm_level NAME: NAME's place in arm_levels, or nothing.
arm_level() {
	local i
	for i in "${!arm_levels[@]}"; do
		[ "${arm_levels[$i]}" != "$1" ] || echo "$i"
	done
}

# arm_check PROGRAM: its code's architecture is one that CPU runs.
arm_check() {
	local tag have runs
	runs=${arm_cpu[$cpu]:-}
	if [ -z "$runs" ]; then
		echo "FAIL: $1: no ARM architecture known for the cpu model '$cpu'"
		return 1
	fi
	tag=$(readelf -A "$1" 2>/dev/null | sed -n 's/^ *Tag_CPU_arch: *//p')
	have=$(arm_level "$tag")
	if [ -z "$have" ]; then
		echo "FAIL: $1: no ARM architecture that readelf -A names ('$tag')"
		return 1
	fi
	if [ "$have" -gt "$(arm_level "$runs")" ]; then
		echo "FAIL: $1: ARM $tag code, and $cpu runs $runs at most"
		return 1
	fi
}

# elf_machine FILE: its e_machine and byte order, as the elf table has
# them, or none for a file that is no ELF file.
elf_machine() {
	local order
	if [ "$(od -An -tx1 -N4 "$1" 2>/dev/null | tr -d ' ')" != 7f454c46 ]; then
		echo none
		return
	fi
	case $(number "$1" 5 1) in
	1) order=little-endian ;;
	2) order=big-endian ;;
	*) order=of-no-byte-order ;;
	esac
	echo "$(number "$1" 18 2 "$order") $order"
}

# com_check PROGRAM: the .COM is its ELF file's flat image, whole.
com_check() {
	local linked=${1%.*}.ELF image
	image=$(mktemp) || return 1
	if ! objcopy -O binary "$linked" "$image" || ! cmp -s "$image" "$1"; then
		echo "FAIL: $1: not the image of $linked (objcopy -O binary)"
		rm -f "$image"
		return 1
	fi
	rm -f "$image"
}

for program; do
	level_ok=1
	case $platform in
	posix)
		want=${elf[$processor]:-none}
		got=$(elf_machine "$program")
		if [ "$got" = "$want" ] && [ "$processor" = arm ] && ! arm_check "$program"; then
			level_ok=0
		fi
		;;
	windows)
		want=${pe[$processor]:-none}
		got=none
		magic=$(od -An -tx1 -N4 "$program" 2>/dev/null | tr -d ' ')
		if [ "${magic:0:4}" = 4d5a ]; then
			header=$(number "$program" 60 4)
			[ "$(od -An -tx1 -j"$header" -N4 "$program" | tr -d ' ')" != 50450000 ] ||
				got=$(number "$program" $((header + 4)) 2)
		fi
		;;
	dos)
		# The machine of the ELF file it is made from.
		want=${elf[$processor]:-none}
		got=$(elf_machine "${program%.*}.ELF")
		[ -f "${program%.*}.ELF" ] || got="none (no ${program%.*}.ELF beside it)"
		size=$(stat -c %s "$program" 2>/dev/null) || size=0
		if [ "$got" = "$want" ] && ! com_check "$program"; then
			level_ok=0
		elif [ "$got" = "$want" ] && { [ "$size" -eq 0 ] || [ "$size" -gt 65280 ]; }; then
			echo "FAIL: $program: $size bytes, and a .COM holds 1 to 65280"
			level_ok=0
		fi
		;;
	*) want=platform-$platform got=none ;;
	esac
	if [ "$want" = none ]; then
		failed=$((failed + 1))
		echo "FAIL: $program: no machine of $processor known on $platform"
	elif [ "$got" = "$want" ] && [ "$level_ok" = 1 ]; then
		passed=$((passed + 1))
	else
		failed=$((failed + 1))
		[ "$got" = "$want" ] || echo "FAIL: $program: machine $got, expected $want ($processor on $platform)"
	fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
