#!/bin/bash
# packaging/publish.sh, the one writer of a directory of releases, on
# releases of a few small files (their bytes do not matter), in a tmpfs of
# the test's own: run in a mount namespace of its own (unshare --mount).
#
# usage: publish.sh MODE [ARG]
#   directories     the directories a user may give and the releases they
#                   may hold (and the link to the repositories), and those
#                   it must refuse, which stay as they were; the releases it
#                   must refuse to publish: damaged, a file more, a file
#                   listed twice, a link, a signature listed or no file
#   full-disk       on a file system too small for the release, it fails,
#                   and leaves the earlier release as it was
#   stopped ACTION  a publish beside an earlier release, stopped at each of
#                   its steps (tests/dist/step.sh) by ACTION, TERM, INT or
#                   KILL to its process group, or by the step failing:
#                   afterwards every release verifies and the new one is
#                   there whole or not at all; the next publish succeeds
#   taken ACTION    at each step, ACTION: dir or file, something made where
#                   the release goes, which is never replaced and is named
#                   in the refusal; immutable, chattr +i on the directory,
#                   which a publish after chattr -i recovers from
#   corrupt         the copy damaged before it is verified, or its
#                   signature alone: refused
#   link ACTION     the link to the newest repositories made anew, to
#                   newer ones and never to older ones, and not to what is
#                   no published directory; then stopped at each of its
#                   steps by ACTION, TERM or KILL, or by the step failing:
#                   the link leads to the one repositories or the other,
#                   and the next publish_link makes it lead to the new ones
#   concurrent      a second publish, of another version, at each step of
#                   the first: it publishes (before the first holds the
#                   lock) or is refused, naming the first; both say which
#   release RELEASE PUBLISHED
#                   the release that scripts/dist built and published in
#                   PUBLISHED: published again, nothing done; a copy with
#                   other bytes refused under its name, and published
#                   beside it under the next version's
set -u
unset CDPATH
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib/lib.sh
. "$here/../e2e/lib/lib.sh"
publish=$here/../../packaging/publish.sh
mode=${1:-}
action=${2:-}

top=$scratch/t
mkdir "$top"
if ! mount -t tmpfs daytest-publish "$top"; then
	fail "no tmpfs at $top: run in a mount namespace of its own"
	finish
	exit
fi
trap 'umount -l "$top"; rm -rf "$scratch"' EXIT

# fake DIR VERSION [signed]: a release of VERSION, its files and
# SHA256SUMS, and a signature of it (whose bytes publish.sh does not read).
fake() {
	mkdir -p "$1"
	printf 'the Debian package of %s\n' "$2" >"$1/daytest_$2-1_amd64.deb"
	printf 'the floppy of %s\n' "$2" >"$1/daytest-$2-floppy.img"
	(cd "$1" && sha256sum -- * >SHA256SUMS)
	[ -z "${3:-}" ] || printf 'the signature of %s\n' "$2" >"$1/SHA256SUMS.asc"
}

# snapshot DIR: every name under DIR with its type, and its bytes' sum but
# for the lock's, which names the last publisher.
snapshot() {
	(cd "$1" && find . -printf '%p %y\n' | sort && find . -type f ! -path ./.daytest-lock -exec sha256sum {} + | sort)
}

# verifies RELEASE: it holds the files its SHA256SUMS lists (and its
# signature), and no other, and every sum holds.
verifies() {
	[ -f "$1/SHA256SUMS" ] &&
		[ "$(cd "$1" && find . -mindepth 1 ! -type d ! -path ./SHA256SUMS ! -path ./SHA256SUMS.asc | sed 's|^\./||' |
			sort)" = "$(cut -c67- "$1/SHA256SUMS" | sort)" ] &&
		(cd "$1" && sha256sum --quiet --strict -c SHA256SUMS)
}

# all_verify WHAT DIR [NAME]: every release and repositories in DIR (but
# NAME) verify.
all_verify() {
	local release
	for release in "$2"/daytest-* "$2"/repo-*; do
		[ ! -d "$release" ] || [ "${release##*/}" = "${3:-}" ] ||
			expect "$1: ${release##*/} does not verify" verifies "$release"
	done
}

# publish_into WHAT SOURCE DIR NAME EXPECTED [MESSAGE]: publish.sh publish,
# which must publish (EXPECTED 0), find the same bytes there and do nothing
# (same), or refuse (1) with MESSAGE (an extended regular expression) and
# leave DIR as it was.
publish_into() {
	local what=$1 source=$2 dir=$3 name=$4 expected=$5 message=${6:-} before status
	before=$(snapshot "$dir" 2>/dev/null)
	bash "$publish" publish "$source" "$dir" "$name" >"$scratch/out" 2>"$scratch/err"
	status=$?
	case $expected in
	1)
		expect "$what: published, status $status" test "$status" != 0
		expect "$what: not said why ('$message'): $(cat "$scratch/err")" grep -Eq "$message" "$scratch/err"
		expect "$what: changed" test "$(snapshot "$dir" 2>/dev/null)" = "$before"
		;;
	same)
		expect "$what: status $status: $(cat "$scratch/err")" test "$status" = 0
		expect "$what: not said that it is there: $(cat "$scratch/out")" \
			grep -q "$name is published already, with these same bytes: nothing to do" "$scratch/out"
		expect "$what: changed" test "$(snapshot "$dir" 2>/dev/null)" = "$before"
		;;
	0)
		expect "$what: status $status: $(cat "$scratch/err")" test "$status" = 0
		expect "$what: not said: $(cat "$scratch/out")" grep -q "published .*/$name\$" "$scratch/out"
		expect "$what: not the release" diff -r "$source" "$dir/$name"
		expect "$what: a staging directory left: $(ls -A "$dir")" test -z "$(find "$dir/" -maxdepth 1 -name '.daytest-staging.*')"
		# But for the release, the lock and a staging directory or a link
		# left before.
		expect "$what: others changed" test "$(snapshot "$dir" | grep -Ev "^(\. d|\./\.daytest-lock f)\$|(^| )\./${name}[/ ]")" = \
			"$(grep -Ev '^(\. d|\./\.daytest-lock f)$|(^| )\./\.daytest-(staging|link)\.' <<<"$before")"
		all_verify "$what" "$dir"
		;;
	esac
}

# directories: where a release may go, and where not; what may be published.
directories() {
	local d=$top/dirs r=$top/releases
	mkdir -p "$d/empty" "$d/with space" "$r"
	fake "$r/1.0.0" 1.0.0
	fake "$r/1.0.1" 1.0.1
	fake "$r/0.9.0" 0.9.0
	cp -a "$r/1.0.0" "$r/other"
	echo 'another commit' >>"$r/other/daytest_1.0.0-1_amd64.deb"
	(cd "$r/other" && sha256sum -- daytest* >SHA256SUMS)
	publish_into "an empty directory" "$r/1.0.0" "$d/empty" daytest-1.0.0 0
	publish_into "a missing directory" "$r/1.0.0" "$d/missing/below" daytest-1.0.0 0
	publish_into "a path with a space" "$r/1.0.0" "$d/with space" daytest-1.0.0 0
	publish_into "a new version beside the earlier one" "$r/1.0.1" "$d/empty" daytest-1.0.1 0
	publish_into "the same release again" "$r/1.0.0" "$d/empty" daytest-1.0.0 same
	publish_into "another commit of the same version" "$r/other" "$d/empty" daytest-1.0.0 1 \
		'daytest-1.0.0 is published already, with other bytes .*never replaced'
	ln -s empty "$d/link"
	publish_into "a link to a directory" "$r/0.9.0" "$d/link" daytest-0.9.0 0
	mkdir -p "$d/left/.daytest-staging.AbC123"
	echo 'half a copy' >"$d/left/.daytest-staging.AbC123/daytest_1.0.0-1_amd64.deb"
	publish_into "a directory with a staging directory left by a stopped publish" "$r/1.0.0" "$d/left" \
		daytest-1.0.0 0

	# What DIR must not hold, and a DIR that is none.
	mkdir -p "$d/mine" "$d/dots" "$d/flat" "$d/plain" "$d/linked" "$d/ro"
	echo mine >"$d/mine/daytest-mine.zip"
	publish_into "a directory with a zip of the user's" "$r/1.0.0" "$d/mine" daytest-1.0.0 1 \
		'holds daytest-mine.zip, which is no release'
	echo mine >"$d/dots/..keep"
	publish_into "a directory with ..keep" "$r/1.0.0" "$d/dots" daytest-1.0.0 1 'holds \.\.keep, which is no release'
	cp "$r/1.0.0"/* "$d/flat/"
	publish_into "a directory with a release's files, not in a directory of its own" "$r/1.0.0" "$d/flat" \
		daytest-1.0.1 1 'holds (SHA256SUMS|daytest[^ ]*), which is no release'
	mkdir "$d/plain/photos"
	publish_into "a directory with a directory of the user's" "$r/1.0.0" "$d/plain" daytest-1.0.0 1 \
		'holds photos, which is no release'
	cp -a "$r/1.0.0" "$d/linked/elsewhere"
	ln -s elsewhere "$d/linked/daytest-0.9.0"
	publish_into "a directory with a link to a release" "$r/1.0.0" "$d/linked" daytest-1.0.0 1 \
		'holds (daytest-0.9.0|elsewhere), which is no release'
	ln -s nowhere "$d/dangling"
	publish_into "a link to nothing" "$r/1.0.0" "$d/dangling" daytest-1.0.0 1 'dangling is a symbolic link to nothing'
	expect "the link to nothing was changed" test "$(readlink "$d/dangling")" = nowhere -a ! -e "$d/nowhere"
	echo mine >"$d/file"
	publish_into "a file" "$r/1.0.0" "$d/file" daytest-1.0.0 1 'file is no directory'
	mount -t tmpfs -o ro daytest-ro "$d/ro"
	publish_into "a read-only directory" "$r/1.0.0" "$d/ro" daytest-1.0.0 1 'ro is not writable'
	umount "$d/ro"

	# What must not be published: a name that is none, a release that does
	# not verify, one with a file that its SHA256SUMS leaves out, one with a
	# link.
	publish_into "the name ../up" "$r/1.0.0" "$d/empty" ../up 1 '\.\./up is no name for a release'
	publish_into "a hidden name" "$r/1.0.0" "$d/empty" .daytest-1.0.2 1 'is no name for a release'
	cp -a "$r/1.0.0" "$r/damaged"
	echo damaged >>"$r/damaged/daytest-1.0.0-floppy.img"
	publish_into "a damaged release" "$r/damaged" "$d/empty" daytest-1.0.2 1 'damaged does not verify'
	cp -a "$r/1.0.0" "$r/more"
	echo more >"$r/more/extra.txt"
	publish_into "a release with a file that SHA256SUMS leaves out" "$r/more" "$d/empty" daytest-1.0.2 1 \
		'more does not verify'
	cp -a "$r/1.0.0" "$r/twice"
	echo more >"$r/twice/extra.txt"
	(cd "$r/twice" && sha256sum daytest_1.0.0-1_amd64.deb >>SHA256SUMS)
	publish_into "a release whose SHA256SUMS lists a file twice, and leaves one out" "$r/twice" "$d/empty" \
		daytest-1.0.2 1 'twice does not verify'
	cp -a "$r/1.0.0" "$r/linking"
	ln -s SHA256SUMS "$r/linking/sums"
	publish_into "a release with a link" "$r/linking" "$d/empty" daytest-1.0.2 1 'linking does not verify'

	# A signature, which SHA256SUMS cannot list; and the link to the
	# repositories, or what is none.
	fake "$r/signed" 1.0.3 signed
	publish_into "a signed release" "$r/signed" "$d/empty" daytest-1.0.3 0
	cp -a "$r/signed" "$r/listed"
	(cd "$r/listed" && sha256sum -- * >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
	publish_into "a release whose SHA256SUMS lists its signature" "$r/listed" "$d/empty" daytest-1.0.4 1 \
		'listed does not verify'
	cp -a "$r/1.0.0" "$r/asdir"
	mkdir "$r/asdir/SHA256SUMS.asc"
	publish_into "a release whose signature is a directory" "$r/asdir" "$d/empty" daytest-1.0.4 1 'asdir does not verify'
	mkdir -p "$d/linked-repo" "$d/left-link" "$d/repo-dangling" "$d/repo-photos/photos" "$d/repo-dir/repo"
	bash "$publish" publish "$r/0.9.0" "$d/linked-repo" repo-0.9.0 >/dev/null
	ln -s repo-0.9.0 "$d/linked-repo/repo"
	publish_into "a directory with the link to the repositories" "$r/1.0.0" "$d/linked-repo" daytest-1.0.0 0
	bash "$publish" publish "$r/0.9.0" "$d/left-link" repo-0.9.0 >/dev/null
	ln -s repo-0.9.0 "$d/left-link/.daytest-link.123"
	publish_into "a directory with a link that a stopped publish_link left" "$r/1.0.0" "$d/left-link" daytest-1.0.0 0
	expect "the link that a stopped publish_link left is there still" test ! -L "$d/left-link/.daytest-link.123"
	ln -s repo-0.9.0 "$d/repo-dangling/repo"
	publish_into "a directory whose repo leads to nothing" "$r/1.0.0" "$d/repo-dangling" daytest-1.0.0 1 \
		'holds repo, which is no release'
	ln -s photos "$d/repo-photos/repo"
	publish_into "a directory whose repo leads to a directory of the user's" "$r/1.0.0" "$d/repo-photos" \
		daytest-1.0.0 1 'holds (repo|photos), which is no release'
	fake "$d/repo-dir/repo" 0.9.0
	publish_into "a directory with a directory named repo" "$r/1.0.0" "$d/repo-dir" daytest-1.0.0 1 \
		'holds repo, which is no release'
}

# full_disk: a release published into a directory on a file system too
# small for it, which holds an earlier release: it fails, and leaves that
# release as it was, verifying, with nothing of its own left.
full_disk() {
	local small=$top/small big=$top/big
	mkdir -p "$small" "$big"
	mount -t tmpfs -o size=512k daytest-full "$small"
	fake "$top/earlier" 0.9.0
	bash "$publish" publish "$top/earlier" "$small/dist" daytest-0.9.0 >/dev/null
	head -c 600000 /dev/urandom >"$big/daytest-1.0.0.tar.gz"
	(cd "$big" && sha256sum -- * >SHA256SUMS)
	publish_into "a release into a full file system" "$big" "$small/dist" daytest-1.0.0 1 'No space left on device'
	all_verify "a full file system" "$small/dist"
	umount "$small"
}

wrap=$top/wrap
steps_dir=$top/steps
# The commands that publish.sh runs, each a stand-in (step.sh); it runs with
# a PATH of them alone, so that one missing here fails.
mkdir -p "$wrap"
for command in chmod cp date diff find flock head ln mkdir mktemp mv readlink rm sha256sum sort sync tail uname; do
	ln -s "$here/step.sh" "$wrap/$command"
done

# publish_at STEP DO [link] ARG...: publish.sh publish ARG... (SOURCE DIR
# NAME), or link ARG... (DIR NAME), in a session of its own (setsid), through the
# stand-ins, with DO at STEP (step.sh); its status in status, its output in
# $scratch/out and $scratch/err.
publish_at() {
	local at=$1 do=$2
	shift 2
	[ "$1" = link ] || set -- publish "$@"
	rm -rf "$steps_dir"
	mkdir "$steps_dir"
	# Nothing said here of the signal that stops it.
	{ env STEP_DIR="$steps_dir" STEP_PATH="$PATH" STEP_AT="$at" STEP_DO="$do" PATH="$wrap" \
		"$(command -v setsid)" -w "$BASH" "$publish" "$@" >"$scratch/out" 2>"$scratch/err"; } 2>/dev/null
	status=$?
}

# steps SOURCE DIR NAME: the steps of a publish into a copy of DIR, in
# order, into steps (SOURCE link: of the link to NAME).
steps() {
	rm -rf "$top/count"
	cp -a "$2" "$top/count"
	publish_at '' '' "$1" "$top/count" "$3"
	expect "the publish through the stand-ins: status $status: $(cat "$scratch/err")" test "$status" = 0
	mapfile -t steps < <(cut -d' ' -f1 "$steps_dir/log")
}

# prepare: an earlier release published in $top/template, and 1.0.1 to
# publish beside it; its steps into steps.
prepare() {
	fake "$top/releases/1.0.0" 1.0.0
	fake "$top/releases/1.0.1" 1.0.1
	fake "$top/releases/1.0.2" 1.0.2
	bash "$publish" publish "$top/releases/1.0.0" "$top/template" daytest-1.0.0 >/dev/null
	earlier=$(snapshot "$top/template/daytest-1.0.0")
	steps "$top/releases/1.0.1" "$top/template" daytest-1.0.1
	# The index of the step that renames.
	for ((rename = 0; rename < ${#steps[@]}; rename++)); do
		[ "${steps[rename]}" != mv:1 ] || return 0
	done
	fail "no rename among the steps: ${steps[*]}"
}

# after WHAT DIR: the earlier release as it was, every release verifying,
# the new one whole or not there, nothing else but the lock and staging
# directories.
after() {
	local what=$1 dir=$2 entry
	expect "$what: the earlier release changed" test "$(snapshot "$dir/daytest-1.0.0" 2>/dev/null)" = "$earlier"
	all_verify "$what" "$dir"
	if [ -e "$dir/daytest-1.0.1" ]; then
		expect "$what: daytest-1.0.1 is not the release" diff -r "$top/releases/1.0.1" "$dir/daytest-1.0.1"
	fi
	for entry in "$dir"/* "$dir"/.[!.]*; do
		case ${entry##*/} in
		daytest-1.0.0 | daytest-1.0.1 | .daytest-lock | .daytest-staging.* | '*' | '.[!.]*') ;;
		*) fail "$what: ${entry##*/} in the directory" ;;
		esac
	done
}

# recovers WHAT DIR: the next publish, with nothing removed by hand,
# publishes the release (or finds it there), and leaves no staging directory.
recovers() {
	local what=$1 dir=$2 status
	bash "$publish" publish "$top/releases/1.0.1" "$dir" daytest-1.0.1 >"$scratch/out" 2>"$scratch/err"
	status=$?
	expect "$what, then the next publish: status $status: $(cat "$scratch/err")" test "$status" = 0
	expect "$what, then the next publish: daytest-1.0.1 is not the release" \
		diff -r "$top/releases/1.0.1" "$dir/daytest-1.0.1"
	expect "$what, then the next publish: a staging directory left" \
		test -z "$(find "$dir/" -maxdepth 1 -name '.daytest-staging.*')"
	after "$what, then the next publish" "$dir"
}

# wanted ACTION: the status of a publish that ACTION (TERM, INT, KILL, or
# fail, the step failing) stops, into want (nothing for fail).
wanted() {
	case $1 in
	TERM) want=143 ;;
	INT) want=130 ;;
	KILL) want=137 ;;
	fail) want= ;;
	*)
		fail "no action $1"
		return 1
		;;
	esac
}

# ended WHAT: the publish ended with the status want, or if the step failed,
# with 0 or a word of why.
ended() {
	if [ -n "$want" ]; then
		expect "$1: status $status, not $want: $(cat "$scratch/err")" test "$status" = "$want"
	elif [ "$status" != 0 ]; then
		expect "$1: status $status, and no word of why" test -s "$scratch/err"
	fi
}

# stopped ACTION: the release is there after the step that renames, and
# not before.
stopped() {
	local i step dir=$top/dir want
	wanted "$1" || return
	prepare
	for ((i = 0; i < ${#steps[@]}; i++)); do
		step=${steps[i]}
		rm -rf "$dir"
		cp -a "$top/template" "$dir"
		publish_at "$step" "$1" "$top/releases/1.0.1" "$dir" daytest-1.0.1
		ended "$1 at $step"
		if [ "$i" -gt "$rename" ]; then
			expect "$1 at $step, after the rename: daytest-1.0.1 not there" test -d "$dir/daytest-1.0.1"
		elif [ "$status" != 0 ]; then
			expect "$1 at $step: status $status and daytest-1.0.1 there" test ! -e "$dir/daytest-1.0.1"
		fi
		after "$1 at $step" "$dir"
		recovers "$1 at $step" "$dir"
	done
}

# taken ACTION: refused up to the step that renames, published after it.
taken() {
	local i step dir=$top/dir what made
	prepare
	for ((i = 0; i < ${#steps[@]}; i++)); do
		step=${steps[i]}
		what="$1 at $step"
		rm -rf "$dir"
		cp -a "$top/template" "$dir"
		case $1 in
		dir | file) publish_at "$step" "$1:$dir/daytest-1.0.1" "$top/releases/1.0.1" "$dir" daytest-1.0.1 ;;
		immutable) publish_at "$step" "immutable:$dir" "$top/releases/1.0.1" "$dir" daytest-1.0.1 ;;
		*)
			fail "no action $1"
			return
			;;
		esac
		if [ "$i" -gt "$rename" ]; then
			expect "$what, after the rename: status $status: $(cat "$scratch/err")" test "$status" = 0
			expect "$what: daytest-1.0.1 is not the release" diff -r "$top/releases/1.0.1" "$dir/daytest-1.0.1"
		else
			expect "$what, before the rename: published" test "$status" != 0
			expect "$what: status $status, and no word of why" test -s "$scratch/err"
		fi
		case $1:$status in
		immutable:*)
			chattr -i "$dir"
			after "$what" "$dir"
			recovers "$what" "$dir"
			continue
			;;
		dir:[1-9]*) made=$(find "$dir/daytest-1.0.1" -mindepth 1 2>&1) ;;
		file:[1-9]*) made=$(cat "$dir/daytest-1.0.1" 2>&1) ;;
		esac
		if [ "$status" != 0 ]; then
			expect "$what: what was made there was changed: '$made'" test "$made" = "$([ "$1" = dir ] || echo mine)"
			expect "$what: the refusal does not name it: $(cat "$scratch/err")" grep -q 'daytest-1\.0\.1' "$scratch/err"
		fi
		expect "$what: the earlier release changed" test "$(snapshot "$dir/daytest-1.0.0")" = "$earlier"
		all_verify "$what" "$dir" "$([ "$status" = 0 ] || echo daytest-1.0.1)"
		expect "$what: a staging directory left" test -z "$(find "$dir/" -maxdepth 1 -name '.daytest-staging.*')"
	done
}

# corrupt: the copy damaged at the step after cp, before it is verified:
# every file, or the signature alone, which SHA256SUMS does not cover.
corrupt() {
	local dir=$top/dir step i what damaged
	prepare
	for ((i = 0; i < ${#steps[@]}; i++)); do
		[ "${steps[i]}" != cp:1 ] || step=${steps[i + 1]}
	done
	printf 'the signature of 1.0.1\n' >"$top/releases/1.0.1/SHA256SUMS.asc"
	for damaged in '' /SHA256SUMS.asc; do
		what="a damaged copy${damaged:+, its signature alone}"
		rm -rf "$dir"
		cp -a "$top/template" "$dir"
		publish_at "${step:-none}" "corrupt:$dir/.daytest-staging.*$damaged" "$top/releases/1.0.1" "$dir" daytest-1.0.1
		expect "$what: published" test "$status" = 1 -a ! -e "$dir/daytest-1.0.1"
		expect "$what: not said: $(cat "$scratch/err")" grep -q 'the copy in .* does not verify' "$scratch/err"
		after "$what" "$dir"
		expect "$what: a staging directory left" test -z "$(find "$dir/" -maxdepth 1 -name '.daytest-staging.*')"
	done
}

# link_into WHAT DIR NAME EXPECTED [MESSAGE]: publish.sh link DIR NAME
# makes DIR/repo lead to NAME (EXPECTED: NAME), or leaves it where it led
# (EXPECTED: that name, or nothing), saying MESSAGE (an extended regular
# expression) on stdout, or on stderr if it fails; nothing else in DIR
# changed, but for a link that a stopped publish_link left, which goes.
link_into() {
	local what=$1 dir=$2 name=$3 want=$4 message=${5:-} before status stream=out
	before=$(snapshot "$dir" | grep -Ev '^\./(repo|\.daytest-link\.[0-9]+) ')
	bash "$publish" link "$dir" "$name" >"$scratch/out" 2>"$scratch/err"
	status=$?
	[ "$want" = "$name" ] || [ -z "$message" ] || [ "$status" = 0 ] || stream=err
	expect "$what: repo leads to '$(readlink "$dir/repo")', expected '$want'" test "$(readlink "$dir/repo")" = "$want"
	[ -z "$message" ] || expect "$what: not said ('$message'): $(cat "$scratch/$stream")" \
		grep -Eq "$message" "$scratch/$stream"
	expect "$what: changed the rest" test "$(snapshot "$dir" | grep -Ev '^\./(repo|\.daytest-link\.[0-9]+) ')" = "$before"
}

# link ACTION: repo-1.0.0 and repo-1.0.1 published, repo leading to the
# first; the link made to lead to each, and to what is none; then stopped
# at each step of the link to the second, by ACTION.
link() {
	local dir=$top/dir template=$top/link-template i step want
	wanted "$1" || return
	fake "$top/releases/1.0.0" 1.0.0
	fake "$top/releases/1.0.1" 1.0.1
	bash "$publish" publish "$top/releases/1.0.0" "$template" repo-1.0.0 >/dev/null
	bash "$publish" publish "$top/releases/1.0.1" "$template" repo-1.0.1 >/dev/null
	cp -a "$template" "$dir"
	link_into "the first repositories" "$dir" repo-1.0.0 repo-1.0.0 'repo leads to repo-1.0.0$'
	link_into "the first again" "$dir" repo-1.0.0 repo-1.0.0
	link_into "the next ones" "$dir" repo-1.0.1 repo-1.0.1 'repo leads to repo-1.0.1$'
	link_into "the first, after the next" "$dir" repo-1.0.0 repo-1.0.1 'leads to repo-1.0.1, which is newer than repo-1.0.0'
	link_into "what is not there" "$dir" repo-1.0.2 repo-1.0.1 'repo-1.0.2 is no published directory'
	link_into "a name with a slash" "$dir" ../repo-1.0.1 repo-1.0.1 'is no name for a published directory'
	rm -rf "$dir"
	cp -a "$template" "$dir"
	bash "$publish" link "$template" repo-1.0.0 >/dev/null
	steps link "$template" repo-1.0.1
	expect "no rename among the steps of the link: ${steps[*]}" grep -qx 'mv:1' < <(printf '%s\n' "${steps[@]}")
	for ((i = 0; i < ${#steps[@]}; i++)); do
		step=${steps[i]}
		rm -rf "$dir"
		cp -a "$template" "$dir"
		publish_at "$step" "$1" link "$dir" repo-1.0.1
		ended "$1 at $step"
		case $(readlink "$dir/repo") in
		repo-1.0.0 | repo-1.0.1) pass ;;
		*) fail "$1 at $step: repo leads to '$(readlink "$dir/repo")'" ;;
		esac
		all_verify "$1 at $step" "$dir"
		link_into "$1 at $step, then the next publish_link" "$dir" repo-1.0.1 repo-1.0.1
		expect "$1 at $step, then the next publish_link: a link left: $(ls -A "$dir")" \
			test -z "$(find "$dir/" -maxdepth 1 -name '.daytest-link.*')"
	done
}

# concurrent: a second publish, of 1.0.2, at each step of the first.
concurrent() {
	local step dir=$top/dir run published=0 refused=0
	prepare
	for step in "${steps[@]}"; do
		rm -rf "$dir"
		cp -a "$top/template" "$dir"
		publish_at "$step" "run:bash '$publish' publish '$top/releases/1.0.2' '$dir' daytest-1.0.2" \
			"$top/releases/1.0.1" "$dir" daytest-1.0.1
		run=$(cat "$steps_dir/run")
		expect "the first, with the second at $step: status $status: $(cat "$scratch/err")" test "$status" = 0
		expect "the first, with the second at $step: not published" diff -r "$top/releases/1.0.1" "$dir/daytest-1.0.1"
		if [[ $run == *'status 0' ]]; then
			published=$((published + 1))
			expect "the second at $step: said it published, and did not" \
				diff -r "$top/releases/1.0.2" "$dir/daytest-1.0.2"
		else
			refused=$((refused + 1))
			expect "the second at $step: neither published nor named the first: $run" grep -q \
				"is being published into by publish.sh of daytest-1.0.1 (process [0-9]* on .*, since .*): try again" \
				<<<"$run"
			expect "the second at $step: refused, but something is there" test ! -e "$dir/daytest-1.0.2"
		fi
		all_verify "the second at $step" "$dir"
	done
	expect "the second was published at no step" test "$published" -gt 0
	expect "the second was refused at no step" test "$refused" -gt 0
}

# release RELEASE PUBLISHED
release() {
	local release=$1 published=$2 name=${1##*/} next
	next=${name%.*}.$((${name##*.} + 1))
	publish_into "the release that scripts/dist published, again" "$release" "$published" "$name" same
	cp -a "$release" "$top/other"
	cp -a "$published" "$top/published"
	echo 'another commit' >>"$top/other/${name}.tar.gz"
	(cd "$top/other" && sha256sum -- daytest* >SHA256SUMS)
	publish_into "the release of another commit, under its name" "$top/other" "$top/published" "$name" 1 \
		"$name is published already, with other bytes"
	publish_into "the release of another commit, as the next version" "$top/other" "$top/published" "$next" 0
}

case $mode in
release) release "$2" "$3" ;;
directories) directories ;;
full-disk) full_disk ;;
stopped) stopped "$action" ;;
taken) taken "$action" ;;
corrupt) corrupt ;;
link) link "$action" ;;
concurrent) concurrent ;;
*) fail "unknown mode $mode" ;;
esac
finish
