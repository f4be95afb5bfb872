#!/bin/bash
# The machine type of each program, read from its own header, against the
# processor of the target's row: a build whose compiler made code for
# another processor fails here, whatever its tests ran it with.
#   machine.sh PLATFORM PROCESSOR CPU PROGRAM...
#     posix    an ELF file: e_machine, in the byte order that its header
#              gives, which must be the processor's; and for ARM the
#              architecture that its code needs (Tag_CPU_arch), for RISC-V
#              its base and extensions (Tag_RISCV_arch) and the float
#              registers of its calling convention (e_flags), which the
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
	[i386]="3 little-endian" [i686]="3 little-endian" [ppc64le]="21 little-endian" [s390x]="22 big-endian"
	[riscv64]="243 little-endian")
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

# The base and extensions of RISC-V that each qemu model of the table runs,
# as the assembler names them (Tag_RISCV_arch): rv64 as cmake/qemu.cmake
# makes it, RV64GC, with zmmul, the multiplication half of M, which comes
# with it; sifive-e51, RV64IMAC, with no floating point.
declare -A riscv_cpu=([rv64]="rv64 i m a f d c zicsr zifencei zmmul"
	[sifive-e51]="rv64 i m a c zicsr zifencei zmmul")

# riscv_check PROGRAM: its code's base and extensions are ones that CPU
# runs, and so are the float registers that its calling convention passes
# values in (the float ABI of e_flags: single needs F, double D, quad Q).
# Where Tag_RISCV_arch names an extension, the code may use it.
riscv_check() {
	local runs tag extension flags offset abi
	local -a abis=(soft-float single-float double-float quad-float) registers=('' f d q)
	runs=${riscv_cpu[$cpu]:-}
	if [ -z "$runs" ]; then
		echo "FAIL: $1: no RISC-V extensions known for the cpu model '$cpu'"
		return 1
	fi
	read -ra runs <<<"$runs"
	# e_flags, after the header's three addresses of 4 or 8 bytes.
	offset=36
	[ "$(number "$1" 4 1)" = 2 ] && offset=48
	flags=$(number "$1" "$offset" 4) || flags=0
	abi=$(((flags >> 1) & 3))
	if [ "$abi" != 0 ] && [[ " ${runs[*]:1} " != *" ${registers[abi]} "* ]]; then
		echo "FAIL: $1: the ${abis[abi]} ABI, and $cpu has no ${registers[abi]}"
		return 1
	fi
	tag=$(readelf -A "$1" 2>/dev/null | sed -n 's/^ *Tag_RISCV_arch: *"\(.*\)"$/\1/p')
	if [[ ! $tag =~ ^rv(32|64) ]]; then
		echo "FAIL: $1: no RISC-V architecture that readelf -A names ('$tag')"
		return 1
	elif [ "${tag:0:4}" != "${runs[0]}" ]; then
		echo "FAIL: $1: ${tag:0:4} code, and $cpu runs ${runs[0]}"
		return 1
	fi
	tag=${tag:4}
	for extension in ${tag//_/ }; do
		[[ $extension =~ ^(.*[a-z])[0-9]+p[0-9]+$ ]] && extension=${BASH_REMATCH[1]}
		if [[ " ${runs[*]:1} " != *" $extension "* ]]; then
			echo "FAIL: $1: RISC-V extension $extension, which $cpu lacks"
			return 1
		fi
	done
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
		elif [ "$got" = "$want" ] && [ "$processor" = riscv64 ] && ! riscv_check "$program"; then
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
