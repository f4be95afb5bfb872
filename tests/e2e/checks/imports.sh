#!/bin/bash
# Checks that a Windows program imports system DLLs only. Fails when objdump
# fails or names no DLL at all: a check that saw nothing has not passed.
#   imports.sh OBJDUMP PROGRAM.exe
set -u
headers=$("$1" -p "$2") || {
	echo "FAIL: $1 -p $2 failed"
	exit 1
}
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [ -z "$dlls" ]; then
	echo "FAIL: $2 names no imported DLL"
	exit 1
fi
for dll in $dlls; do
	case $dll in
	KERNEL32.DLL | MSVCRT.DLL | UCRTBASE.DLL | API-MS-WIN-CRT-*.DLL) ;;
	*)
		echo "FAIL: $2 imports $dll (all: $dlls)"
		exit 1
		;;
	esac
done
echo "$2 imports $dlls"
echo "1 passed, 0 failed"
