#!/bin/bash
# Checks what a program needs at load time, and how it is laid out. Fails
# when readelf cannot read the program: a check that saw nothing has not
# passed.
#   linkage.sh PROGRAM libc PAGE            only the C library (libc.so.6)
#   linkage.sh PROGRAM static PAGE [BYTES]  nothing at all: no interpreter,
#                                           no library, no symbol table;
#                                           BYTES at most
# Every loadable segment must be aligned to PAGE bytes at least: a program
# aligned for smaller pages than the kernel's does not load.
set -u
fail() {
	echo "FAIL: $1: $2"
	exit 1
}
headers=$(readelf -lW "$1") || fail "$1" "readelf cannot read it"
dynamic=$(readelf -dW "$1") || fail "$1" "readelf cannot read it"
sections=$(readelf -SW "$1") || fail "$1" "readelf cannot read it"
case $2 in
libc) want='libc.so.6 ' want_interpreter=1 ;;
static) want='' want_interpreter=0 ;;
*) fail "$1" "unknown linkage '$2'" ;;
esac
grep -q '^ *LOAD ' <<<"$headers" || fail "$1" "no loadable segment"
interpreter=$(grep -c 'Requesting program interpreter' <<<"$headers")
[ "$interpreter" = "$want_interpreter" ] ||
	fail "$1" "$interpreter program interpreters, expected $want_interpreter"
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | tr '\n' ' ')
[ "$needed" = "$want" ] || fail "$1" "needs '$needed', expected '$want'"
if [ "$2" = static ] && grep -q ' \.symtab ' <<<"$sections"; then
	fail "$1" "a symbol table: not stripped"
fi
while read -r alignment; do
	[ $((alignment)) -ge "$3" ] || fail "$1" "a segment aligned to $alignment bytes, expected $3 at least"
done < <(awk '$1 == "LOAD" { print $NF }' <<<"$headers")
size=$(stat -c %s "$1")
[ -z "${4:-}" ] || [ "$size" -le "$4" ] || fail "$1" "$size bytes, expected $4 at most"
echo "1 passed, 0 failed"
