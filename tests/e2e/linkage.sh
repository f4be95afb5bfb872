#!/bin/bash
# Checks what a program needs at load time.
#   linkage.sh PROGRAM libc    only the C library (libc.so.6)
#   linkage.sh PROGRAM static  nothing at all
set -u
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
case $2 in
libc) want='libc.so.6 ' ;;
static) want= ;;
esac
if [ "$needed" != "$want" ]; then
	echo "FAIL: $1 needs '$needed', expected '$want'"
	exit 1
fi
echo "1 passed, 0 failed"
