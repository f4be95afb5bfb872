# shellcheck shell=bash
# Sourced, not run.

# isolated [--localtime FILE] COMMAND...: runs COMMAND in a mount namespace
# of its own (which needs root) whose /dev/shm is a fresh tmpfs: libfaketime
# leaves a semaphore and a shared memory object there for every faked
# process that starts another, and they go with the namespace, leaving the
# host's /dev/shm as it was. With --localtime, /etc/localtime is a link to
# FILE there, the zone when TZ is unset: /etc seen through an overlay whose
# upper layer, on that tmpfs, holds the link. A file bound over
# /etc/localtime would land on what the link there points to, the zone
# directory's UTC file, which TZ="" and TZ=UTC would then read as FILE.
isolated() {
	local localtime=
	if [ "${1:-}" = --localtime ]; then
		localtime=$(readlink -f "$2")
		shift 2
	fi
	unshare --mount --propagation private sh -c '
		mount -t tmpfs daytest-shm /dev/shm &&
		{ [ -z "$0" ] || {
			mkdir -p /dev/shm/.etc/upper /dev/shm/.etc/work && ln -s "$0" /dev/shm/.etc/upper/localtime &&
				mount -t overlay daytest-etc -o lowerdir=/etc,upperdir=/dev/shm/.etc/upper,workdir=/dev/shm/.etc/work /etc
		}; } && exec "$@"' "$localtime" "$@"
}
