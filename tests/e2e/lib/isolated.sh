# shellcheck shell=bash
# Sourced, not run.

# isolated [--localtime FILE] COMMAND...: runs COMMAND in a mount namespace
# of its own (which needs root) whose /dev/shm is a fresh tmpfs: libfaketime
# leaves a semaphore and a shared memory object there for every faked
# process that starts another, and they go with the namespace, leaving the
# host's /dev/shm as it was. With --localtime, FILE is bound over
# /etc/localtime there, the zone when TZ is unset.
isolated() {
	local localtime=
	if [ "${1:-}" = --localtime ]; then
		localtime=$2
		shift 2
	fi
	unshare --mount --propagation private sh -c '
		mount -t tmpfs daytest-shm /dev/shm &&
		{ [ -z "$0" ] || mount --bind "$0" /etc/localtime; } && exec "$@"' "$localtime" "$@"
}
