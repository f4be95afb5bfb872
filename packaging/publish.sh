#!/bin/bash
# The one writer of a directory of releases, DIR: each release is a
# directory of its own there, published whole or not at all. It is made and
# verified elsewhere, copied into a staging directory inside DIR (the same
# file system), verified again, synced, and given its name by one rename,
# which never replaces a name that is there. So whatever stops it (a signal,
# a full disk, a failing step), DIR holds what it held, and at most a
# staging directory that the next publish removes. Nothing else in DIR is
# ever changed or removed; a name that is published is never replaced.
#
# A directory to publish holds SHA256SUMS, which names each other file in
# it once, as find names it (but SHA256SUMS.asc, its signature, a file if it
# is there), and nothing but those files and directories: no link. DIR holds
# such directories, and publish.sh's own .daytest-lock (empty: the kernel
# knows who holds it), .daytest-staging.* and .daytest-link.* alone, and
# two links to them beside them, each made anew and given its name by one
# rename once what it leads to is published: repo, to the newest
# repositories (packaging/repos.sh), and latest, to the newest release. So
# the one address that a user adds for the repositories, and the one that
# always gives the newest release, each lead to one release's, whole. A
# web server must follow both, and a mirror copy them as links (rsync -l).
#
# Sourced by scripts/dist, or run:
#   publish.sh check DIR                DIR may take a release: it does not
#                                       exist, or it is a directory (or a
#                                       link to one) that holds what is
#                                       said above alone
#   publish.sh publish SOURCE DIR NAME  SOURCE published as DIR/NAME, under
#                                       DIR's lock
#   publish.sh link DIR NAME [LINK]     DIR/LINK (repo, or latest) made to
#                                       lead to DIR/NAME, under DIR's lock
#                                       (publish_link)
# The functions:
#   publish_check DIR         as check above
#   publish_lock DIR          DIR made if missing, writable, and locked
#                             (flock on DIR/.daytest-lock, which is left
#                             empty) until this shell and the processes it
#                             starts have ended; a second publisher is
#                             refused at once, and told which process holds
#                             the lock when this host's kernel can say; the
#                             staging directories of publishes that were
#                             stopped removed
#   publish_dir SOURCE DIR NAME   SOURCE as DIR/NAME, DIR locked first; a
#                             NAME published with other bytes is refused,
#                             saying which files differ, or which keys
#                             signed when the signature alone does
#   publish_link DIR NAME [LINK]  DIR/LINK (repo, the default, or latest)
#                             made to lead to DIR/NAME, a published
#                             directory, unless it leads to a newer one (by
#                             the version in the name, as sort -V orders
#                             versions) already; DIR locked first
# Messages begin with $publisher (default: publish.sh).
publisher=${publisher:-publish.sh}
publish_lock_fd=
publish_locked=

publish_refuse() {
	echo "$publisher: $*" >&2
	exit 1
}

# publish_verify DIR: the files under DIR are the names that SHA256SUMS
# lists, each once, as find names them (./x, a//b, ../x or /x is no file's
# name: it leaves a name unmatched), but SHA256SUMS, a file, and its
# signature, SHA256SUMS.asc, a file that it does not list; DIR holds nothing
# but files and directories; and every sum holds.
publish_verify() {
	local line entry found=0 ended=''
	local -A listed=()
	[ -f "$1/SHA256SUMS" ] && [ ! -L "$1/SHA256SUMS" ] || return 1
	while IFS= read -r line; do
		[[ $line =~ ^[0-9a-f]{64}\ [\ *](.+)$ ]] && [ -z "${listed[${BASH_REMATCH[1]}]:-}" ] || return 1
		listed[${BASH_REMATCH[1]}]=1
	done <"$1/SHA256SUMS"
	# Each entry's type, a letter, and its path below DIR, a NUL after each;
	# then ".", once find has listed them all.
	while IFS= read -r -d '' entry; do
		case ${entry:0:1}:${entry:2} in
		d:SHA256SUMS.asc) return 1 ;;
		f:SHA256SUMS | f:SHA256SUMS.asc | d:*) ;;
		f:*)
			[ -n "${listed[${entry:2}]:-}" ] || return 1
			found=$((found + 1))
			;;
		.:) ended=1 ;;
		*) return 1 ;;
		esac
	done < <(find "$1" -mindepth 1 -printf '%y %P\0' && printf '.\0')
	# Every file found is listed, and find names none twice: as many as are
	# listed are all of them (SHA256SUMS.asc listed is one too many).
	[ -n "$ended" ] && [ "$found" = "${#listed[@]}" ] &&
		(CDPATH='' cd -- "$1" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1)
}

publish_check() {
	local dir=$1 entries entry
	if [ -L "$dir" ] && [ ! -e "$dir" ]; then
		publish_refuse "$dir is a symbolic link to nothing: give a directory, or a link to one"
	fi
	[ -e "$dir" ] || return 0
	[ -d "$dir" ] || publish_refuse "$dir is no directory"
	# Each name ends with a /, which no name holds.
	entries=$(find "$dir/" -mindepth 1 -maxdepth 1 -printf '%f/') || publish_refuse "cannot read $dir"
	while [ -n "$entries" ]; do
		entry=${entries%%/*}
		entries=${entries#*/}
		case $entry in
		*$'\n'*) ;;
		.daytest-lock) [ ! -f "$dir/$entry" ] || [ -L "$dir/$entry" ] || continue ;;
		.daytest-staging.*) [ ! -d "$dir/$entry" ] || [ -L "$dir/$entry" ] || continue ;;
		# A link that a stopped publish_link left, and the ones it makes.
		.daytest-link.* | repo | latest) ! publish_link_target "$dir/$entry" >/dev/null || continue ;;
		.*) ;;
		*) [ ! -f "$dir/$entry/SHA256SUMS" ] || [ -L "$dir/$entry" ] || continue ;;
		esac
		publish_refuse "$dir holds $entry, which is no release (a directory with its SHA256SUMS) nor a link to one or to its repositories: give an empty directory, or one with releases alone"
	done
}

# publish_link_target PATH: where PATH leads, if it is a link to a
# published directory beside it, named without a path (not ../x, ./x, x/y).
publish_link_target() {
	local target
	[ -L "$1" ] && target=$(readlink -- "$1") || return 1
	[[ $target != */* && $target != .* ]] && [ -d "${1%/*}/$target" ] && [ ! -L "${1%/*}/$target" ] &&
		[ -f "${1%/*}/$target/SHA256SUMS" ] && printf '%s\n' "$target"
}

# publish_holder FILE: "process PID (its command line)" for the process
# that holds FILE's flock, as this host's kernel tells: the lock line in
# /proc/PID/fdinfo of each descriptor of the locked open file (a lock that
# flock(1) takes is held by the processes that share the descriptor, not by
# flock, which has ended), the first of them whose parent is none of them;
# nothing (status 1) if none can be seen (another user's, another host's).
publish_holder() {
	local fd pid line ppid
	local -a args
	local -A holds=()
	for fd in /proc/[0-9]*/fd/*; do
		[ "$fd" -ef "$1" ] || continue
		pid=${fd#/proc/}
		pid=${pid%%/*}
		while IFS= read -r line; do
			[[ $line != lock:*FLOCK* ]] || holds[$pid]=1
		done 2>/dev/null <"/proc/$pid/fdinfo/${fd##*/}"
	done 2>/dev/null
	for pid in "${!holds[@]}"; do
		ppid=0
		while IFS=$'\t' read -r line ppid; do
			[ "$line" != PPid: ] || break
		done 2>/dev/null <"/proc/$pid/status"
		[ -z "${holds[${ppid:-0}]:-}" ] || continue
		mapfile -d '' args 2>/dev/null <"/proc/$pid/cmdline" || continue
		printf 'process %s (%s)\n' "$pid" "${args[*]}"
		return 0
	done
	return 1
}

publish_lock() {
	local dir=$1 holder staging
	[ -z "$publish_locked" ] || publish_refuse "$publish_locked is locked already"
	publish_check "$dir"
	mkdir -p -- "$dir" 2>/dev/null || publish_refuse "cannot make $dir: give a directory that can be made, or one that is there"
	[ -w "$dir" ] || publish_refuse "$dir is not writable: give a directory that this user can write"
	{ exec {publish_lock_fd}>>"$dir/.daytest-lock"; } 2>/dev/null ||
		publish_refuse "cannot open $dir/.daytest-lock: give a directory that this user can write"
	flock -n -E 200 "$publish_lock_fd" || case $? in
	200)
		holder=$(publish_holder "$dir/.daytest-lock") || holder='another publisher'
		publish_refuse "$dir is being published into by $holder: try again when it has finished, or give another directory"
		;;
	*) publish_refuse "cannot lock $dir/.daytest-lock" ;;
	esac
	# Served with DIR, it holds nothing: what an earlier publisher wrote
	# there goes.
	: >"$dir/.daytest-lock" || publish_refuse "cannot empty $dir/.daytest-lock"
	publish_locked=$dir
	# Now that no other publisher is at work in DIR, what it holds is as it
	# will stay, and a staging directory is one that a publish left when it
	# was stopped.
	publish_check "$dir"
	for staging in "$dir"/.daytest-staging.* "$dir"/.daytest-link.*; do
		[ -e "$staging" ] || [ -L "$staging" ] || continue
		rm -rf -- "$staging" 2>/dev/null ||
			echo "$publisher: cannot remove $staging, which a publish that was stopped left; it is no release, and the next publish tries again" >&2
	done
}

# publish_may DIR NAME WHAT: refused (the shell exits) unless this shell
# holds DIR's lock and NAME may name a WHAT in it: not hidden, no path.
publish_may() {
	if [ -z "$publish_locked" ] || [ ! "$publish_locked" -ef "$1" ]; then
		publish_refuse "$1 is not locked: publish_lock first"
	fi
	case $2 in
	'' | .* | */* | *$'\n'*) publish_refuse "$2 is no name for a $3" ;;
	esac
}

# publish_signers FILE: the keys that made the signatures in FILE, each
# by the fingerprint that its issuer subpacket gives (or its key ID), as
# gpg reads the packets, without a keyring.
publish_signers() {
	local line keys='' key=''
	while IFS= read -r line; do
		if [[ $line =~ ^:signature\ packet:.*\ keyid\ ([0-9A-F]+) ]]; then
			keys+=${key:+$key, }
			key="key ID ${BASH_REMATCH[1]}"
		elif [[ $line =~ \(issuer\ fpr\ v[0-9]+\ ([0-9A-F]+)\) ]] && [ -n "$key" ]; then
			key="key ${BASH_REMATCH[1]}"
		fi
	done < <(gpg --no-options --no-keyring --homedir /dev/null --batch --list-packets -- "$1" 2>/dev/null)
	keys+=$key
	echo "${keys:-no key that gpg can read}"
}

# publish_differs SOURCE PUBLISHED: what SOURCE, which verifies, is
# published "with", in PUBLISHED, which holds other bytes under its name:
# the files that differ, by their SHA256SUMS, if PUBLISHED verifies; or else
# the signature, by the keys that signed it.
publish_differs() {
	local line name other='' only_source='' only_published='' source_keys published_keys
	local -A source=() published=()
	if ! publish_verify "$2"; then
		echo "other bytes: $2 does not verify against its SHA256SUMS (it was changed after it was published?)"
		return
	fi
	while IFS= read -r line; do
		source[${line:66}]=${line:0:64}
	done <"$1/SHA256SUMS"
	while IFS= read -r line; do
		name=${line:66}
		published[$name]=1
		if [ -z "${source[$name]:-}" ]; then
			only_published+=", $name"
		elif [ "${source[$name]}" != "${line:0:64}" ]; then
			other+=", $name"
		fi
	done <"$2/SHA256SUMS"
	while IFS= read -r line; do
		[ -n "${published[${line:66}]:-}" ] || only_source+=", ${line:66}"
	done <"$1/SHA256SUMS"
	if [ -n "$other$only_source$only_published" ]; then
		other=${other:+; other bytes for ${other#, }}
		only_source=${only_source:+; files only in $1: ${only_source#, }}
		only_published=${only_published:+; files only in $2: ${only_published#, }}
		line=$other$only_source$only_published
		echo "${line#; }"
	elif ! cmp -s -- "$1/SHA256SUMS" "$2/SHA256SUMS"; then
		echo "the same files, listed otherwise in SHA256SUMS"
	elif [ ! -f "$1/SHA256SUMS.asc" ] || [ ! -f "$2/SHA256SUMS.asc" ]; then
		echo "the same files; only $([ -f "$1/SHA256SUMS.asc" ] && echo "$1" || echo "$2") is signed (SHA256SUMS.asc)"
	elif ! cmp -s -- "$1/SHA256SUMS.asc" "$2/SHA256SUMS.asc"; then
		source_keys=$(publish_signers "$1/SHA256SUMS.asc")
		published_keys=$(publish_signers "$2/SHA256SUMS.asc")
		if [ "$source_keys" = "$published_keys" ]; then
			echo "the same files, signed again (SHA256SUMS.asc) by the same $source_keys"
		else
			echo "the same files, signed (SHA256SUMS.asc) by another key: $source_keys, where the published one is signed by $published_keys"
		fi
	else
		echo "the same files and signature, and other empty directories"
	fi
}

# publish_dir SOURCE DIR NAME, in a shell of its own, whose traps remove its
# staging directory, and nothing else, however it ends.
publish_dir() (
	source=$1 dir=$2 name=$3 staging=
	set -eu
	publish_may "$dir" "$name" release
	publish_verify "$source" ||
		publish_refuse "$source does not verify against its SHA256SUMS, which must list its every file: nothing published"
	if [ -e "$dir/$name" ] || [ -L "$dir/$name" ]; then
		if [ ! -d "$dir/$name" ] || [ -L "$dir/$name" ]; then
			publish_refuse "$dir/$name is there, and is no published directory: it is left as it is; nothing published"
		fi
		if diff -rq --no-dereference -- "$source" "$dir/$name" >/dev/null 2>&1; then
			echo "$publisher: $dir/$name is published already, with these same bytes: nothing to do"
			exit 0
		fi
		publish_refuse "$dir/$name is published already, with $(publish_differs "$source" "$dir/$name"). A published release is never replaced: give this one another version, or another directory"
	fi
	# shellcheck disable=SC2154 # set in the trap
	trap 'left=$?; [ -z "$staging" ] || rm -rf -- "$staging" 2>/dev/null; exit "$left"' EXIT
	trap 'exit 129' HUP
	trap 'exit 130' INT
	trap 'exit 143' TERM
	staging=$(mktemp -d "$dir/.daytest-staging.XXXXXX") ||
		publish_refuse "cannot make a staging directory in $dir: nothing published"
	# mktemp's 0700 would keep others out of the release.
	chmod 0755 "$staging" || publish_refuse "cannot set the mode of $staging: nothing published"
	cp -R -- "$source/." "$staging/" || publish_refuse "cannot copy $source into $dir: nothing published"
	# The sums hold for every file but the signature, which is compared.
	publish_verify "$staging" && { [ ! -e "$source/SHA256SUMS.asc" ] ||
		diff -q -- "$source/SHA256SUMS.asc" "$staging/SHA256SUMS.asc" >/dev/null; } ||
		publish_refuse "the copy in $dir does not verify: nothing published"
	# On the disk before it has its name; the name on the disk after.
	find "$staging" -exec sync -- {} + || publish_refuse "cannot sync the copy in $dir: nothing published"
	# -n: renameat2's RENAME_NOREPLACE, which leaves a name that is taken
	# as it is (and mv may say nothing of it).
	mv -n -T -- "$staging" "$dir/$name" || :
	if [ -e "$staging" ]; then
		if [ -e "$dir/$name" ] || [ -L "$dir/$name" ]; then
			publish_refuse "$dir/$name was made while this release was being published, and is left as it is: nothing published"
		fi
		publish_refuse "cannot rename the copy in $dir to $name: nothing published"
	fi
	staging=
	sync -- "$dir" || echo "$publisher: cannot sync $dir: $dir/$name may be lost if the system stops now" >&2
	echo "$publisher: published $dir/$name"
)

# publish_link DIR NAME [LINK], in a shell of its own, whose traps remove
# its new link, and nothing else, however it ends: the link synced, then
# renamed over the old one, which a rename replaces at once (a user finds
# the one or the other).
publish_link() (
	dir=$1 name=$2 to=${3:-repo} link='' old=''
	set -eu
	case $to in
	repo | latest) ;;
	*) publish_refuse "$to is no link that publish_link makes: repo or latest" ;;
	esac
	publish_may "$dir" "$name" 'published directory'
	[ -d "$dir/$name" ] && [ ! -L "$dir/$name" ] && [ -f "$dir/$name/SHA256SUMS" ] ||
		publish_refuse "$dir/$name is no published directory: $dir/$to left as it was"
	if [ -e "$dir/$to" ] || [ -L "$dir/$to" ]; then
		old=$(publish_link_target "$dir/$to") ||
			publish_refuse "$dir/$to is no link to a published directory beside it: left as it is"
	fi
	if [ "$old" = "$name" ]; then
		exit 0
	elif [ -n "$old" ] && [ "$(printf '%s\n' "$name" "$old" | sort -V | tail -n 1)" = "$old" ]; then
		echo "$publisher: $dir/$to leads to $old, which is newer than $name: left as it is"
		exit 0
	fi
	trap 'left=$?; [ -z "$link" ] || rm -f -- "$link" 2>/dev/null; exit "$left"' EXIT
	trap 'exit 129' HUP
	trap 'exit 130' INT
	trap 'exit 143' TERM
	link=$dir/.daytest-link.$$
	ln -s -- "$name" "$link" || publish_refuse "cannot make a link in $dir: $dir/$to left as it was"
	sync -- "$dir" || publish_refuse "cannot sync $dir: $dir/$to left as it was"
	mv -T -- "$link" "$dir/$to" || publish_refuse "cannot rename the link in $dir to $to: $dir/$to left as it was"
	link=
	sync -- "$dir" || echo "$publisher: cannot sync $dir: $dir/$to may lead to ${old:-nothing} again if the system stops now" >&2
	echo "$publisher: $dir/$to leads to $name"
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
	set -eu
	case ${1:-}:$# in
	check:2) publish_check "$2" ;;
	publish:4)
		publish_lock "$3"
		publish_dir "$2" "$3" "$4"
		;;
	link:3 | link:4)
		publish_lock "$2"
		publish_link "$2" "$3" ${4:+"$4"}
		;;
	*)
		echo "usage: publish.sh check DIR | publish SOURCE DIR NAME | link DIR NAME [LINK]" >&2
		exit 2
		;;
	esac
fi
