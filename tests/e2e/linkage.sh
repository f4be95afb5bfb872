#!/bin/bash
# Checks what a program needs at load time. Fails when readelf cannot read
# the program: a check that saw nothing has not passed.
#   linkage.sh PROGRAM libc    only the C library (libc.so.6)
#   linkage.sh PROGRAM static  nothing at all: no interpreter, no library
set -u
fail() {
	echo "FAIL: $1: $2"
	exit 1
}
headers=$(readelf -lW "$1") || fail "$1" "readelf cannot read it"
dynamic=$(readelf -dW "$1") || fail "$1" "readelf cannot read it"
grep -q 'LOAD' <<<"$headers" || fail "$1" "no loadable segment"
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | tr '\n' ' ')
interpreter=$(grep -c 'Requesting program interpreter' <<<"$headers")
case $2 in
libc) want='libc.so.6 ' want_interpreter=1 ;;
static) want='' want_interpreter=0 ;;
*) fail "$1" "unknown linkage '$2'" ;;
esac
[ "$needed" = "$want" ] || fail "$1" "needs '$needed', expected '$want'"
[ "$interpreter" = "$want_interpreter" ] || fail "$1" "$interpreter program interpreters, expected $want_interpreter"
echo "1 passed, 0 failed"
