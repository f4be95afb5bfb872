# shellcheck shell=bash
# The tests' namespaces, which leave the host as it was, as root or as an
# ordinary user: namespaced, and isolated, in which every faked run has a
# /dev/shm of its own and TZ unset can have a zone of its own. Sourced, not
# run.

# namespaced [UNSHARE_OPTION...] -- COMMAND...: runs COMMAND in a mount
# namespace of its own, private, and the namespaces the options add
# (--pid --fork, --uts). Root makes them as they are; an ordinary user in a
# user namespace of its own as well, which maps the user to its root and
# so lets it mount a tmpfs, an overlay or a bind there, and leaves the
# host's file system as it was.
namespaced() {
	local options=()
	while [ "$1" != -- ]; do
		options+=("$1")
		shift
	done
	shift
	[ "$(id -u)" = 0 ] || options+=(--user --map-root-user)
	unshare --mount --propagation private "${options[@]}" "$@"
}

# isolated [--localtime FILE] COMMAND...: runs COMMAND in a mount namespace
# of its own (namespaced) whose /dev/shm is a fresh tmpfs: libfaketime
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
	namespaced -- sh -c '
		mount -t tmpfs daytest-shm /dev/shm &&
		{ [ -z "$0" ] || {
			mkdir -p /dev/shm/.etc/upper /dev/shm/.etc/work && ln -s "$0" /dev/shm/.etc/upper/localtime &&
				mount -t overlay daytest-etc -o lowerdir=/etc,upperdir=/dev/shm/.etc/upper,workdir=/dev/shm/.etc/work /etc
		}; } && exec "$@"' "$localtime" "$@"
}
