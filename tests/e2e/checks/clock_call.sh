#!/bin/bash
# Checks how programs whose clock qemu reads (the static ones, and riscv64's,
# which qemu gives no vDSO) read it, as qemu-user's -strace shows their
# system calls: once, CLOCK_REALTIME. The coarse clock, which a fake
# clock fakes alike, runs up to a tick behind: a job that cron starts just
# after midnight would read the day before. Fails when qemu shows no clock
# call: a check that saw nothing has not passed.
#   clock_call.sh QEMU PROGRAM...   QEMU: the qemu-user command for them
set -u
read -ra qemu <<<"$1"
shift
[ $# -gt 0 ] || {
	echo "FAIL: no program to check"
	exit 1
}
failed=0
for program; do
	calls=$(TZ=UTC "${qemu[@]}" -strace "$program" 1 2>&1 >/dev/null | grep -E '^[0-9]+ clock_gettime(64)?\(')
	if [ -z "$calls" ]; then
		echo "FAIL: $program: no clock call in qemu's -strace"
		failed=1
	elif [ "$(wc -l <<<"$calls")" != 1 ] || [[ ! $calls =~ ^[0-9]+\ clock_gettime(64)?\(CLOCK_REALTIME, ]]; then
		echo "FAIL: $program: $(tr '\n' ' ' <<<"$calls"), expected one call of CLOCK_REALTIME"
		failed=1
	fi
done
[ "$failed" = 0 ] && echo "$# passed, 0 failed"
