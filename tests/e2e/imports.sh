#!/bin/bash
# Checks that a Windows program imports system DLLs only.
#   imports.sh OBJDUMP PROGRAM.exe
set -u
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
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
