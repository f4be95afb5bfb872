#!/bin/bash
# The release of the committed sources (HEAD of the checkout it is in),
# made in WORK, an empty directory, for scripts/dist, which publishes it
# into DIR, where the earlier releases are:
#   release.sh WORK DIR
#     WORK/src        the sources, as git archive gives them
#     WORK/gnupg      the home of gpg, with the releaser's secret key, there
#                     only while the key is checked (before the build) and
#                     while it signs (after it)
#     WORK/keys       the public keys (packaging/sign.sh's sign_check)
#     WORK/carried    the packages of the repositories of the release
#                     before, checked against their signed metadata
#                     (packaging/repos.sh's repos_carry)
#     WORK/build/P    the build of each preset P of targets.txt
#     WORK/tmp/K-A    the TMPDIR of the package of kind K and architecture A
#     WORK/release    the packages of every row, the sources' first, and
#                     SHA256SUMS over them, and if it is signed
#                     SHA256SUMS.asc
#     WORK/name       the release's name (packaging/name.txt)
#     WORK/repo       if it is signed, its repositories (packaging/repos.sh),
#                     and SHA256SUMS over them
#     WORK/repo-name  their name
# Settings, from the environment:
#   DAYTEST_SIGNING_KEY   the file of the releaser's OpenPGP secret key
#                         (packaging/sign.sh): the release is signed
#                         (SHA256SUMS, the RPMs, the Arch Linux packages),
#                         and has repositories, which hold the packages of
#                         the release before too (of the newest repositories
#                         in DIR of an earlier version). Without it the
#                         release is unsigned, has no repositories, and
#                         says so in one line
#   DAYTEST_PREVIOUS_SIGNING_KEY   the file of the key that signed those
#                         earlier repositories, given when this release
#                         moves them to DAYTEST_SIGNING_KEY's, another one:
#                         its repositories are then signed by both, carry
#                         both public keys, and their RPMs of the releases
#                         before are signed again, by the new key. Without
#                         it, repositories signed by another key are refused
#   DAYTEST_BASE_URL      the address of DIR on the web, one URL of https,
#                         http or file, which every repository address in
#                         the README must begin with, and which the packages
#                         name as their home
#   DAYTEST_MAINTAINER    the packages' maintainer, 'Name <address>'; by
#                         default the signing key's first user ID
# A signed release ships no placeholder: it refuses the defaults of the
# unsigned one (the base URL and maintainer below) and a README whose
# fingerprint is not its key's.
# Before anything is built, the settings and the key are checked, the
# sources must be ready for their version (CHANGELOG.md says what it brings,
# and the README names its files, the base URL and the key), and the
# packages of the repositories of the release before, if it is signed, must
# verify.
#
# A signal waits for the step that runs: scripts/dist sends it to the
# whole process group, which stops that step first.
set -eu
unset CDPATH
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ $# -ne 2 ]; then
	echo "usage: release.sh WORK DIR" >&2
	exit 2
fi
work=$1 dir=$2
cd "$(dirname "$0")/.."

# The modes of everything made here, whatever the caller's umask.
umask 022
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
src=$work/src
release=$work/release
mkdir "$src" "$work/build" "$work/tmp" "$release" "$work/new"
git archive HEAD | tar -x -C "$src"

# shellcheck source=../scripts/targets.sh
. "$src/scripts/targets.sh"
# shellcheck source=lib.sh
. "$src/packaging/lib.sh"
signer=scripts/dist
# shellcheck source=sign.sh
. "$src/packaging/sign.sh"
# shellcheck source=repos.sh
. "$src/packaging/repos.sh"
publisher=scripts/dist
# shellcheck source=publish.sh
. "$src/packaging/publish.sh"
# The home of the key goes, however this ends, with the agent that gpg
# started for it.
trap sign_end EXIT
# What an unsigned release names, where its settings are not given.
default_url=https://example.org/daytest
default_maintainer='the daytest authors <daytest@example.org>'

release_refuse() {
	echo "scripts/dist: $*" >&2
	exit 1
}

# DAYTEST_BASE_URL: one URL, whatever the README, a .repo file or a shell
# line it goes into does with a quote, a #, a $ or white space: https://HOST
# or http://HOST and a path, or file:// and a path, of the characters of a
# URL but those and % (RPM reads it as a macro), without a query or a
# fragment.
DAYTEST_BASE_URL=${DAYTEST_BASE_URL-$default_url}
DAYTEST_BASE_URL=${DAYTEST_BASE_URL%/}
url_form='^(https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/:@+,=-]*)?|file:///[A-Za-z0-9._~/:@+,=-]+)$'
if [[ ! $DAYTEST_BASE_URL =~ $url_form ]]; then
	release_refuse "DAYTEST_BASE_URL (${DAYTEST_BASE_URL@Q}) is no URL of https, http or file (https://HOST/PATH, file:///PATH), with no white space, control character, quote, #, \$ or backslash: give DIR's address on the web"
fi
export DAYTEST_BASE_URL
# 'Name <address>', as Debian's, RPM's and pacman's fields take it: no
# quote, $, % (RPM's macros), backslash or comma (a list, to Debian).
maintainer_form='^[^][<>"'\''`$%\\,[:cntrl:] ][^][<>"'\''`$%\\,[:cntrl:]]* <[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+>$'
if [ -n "${DAYTEST_MAINTAINER+set}" ] && [[ ! $DAYTEST_MAINTAINER =~ $maintainer_form ]]; then
	release_refuse "DAYTEST_MAINTAINER (${DAYTEST_MAINTAINER@Q}) is no 'Name <address>' without quotes, \$, %, backslash or comma: give the packages' maintainer"
fi
if [ -n "${DAYTEST_PREVIOUS_SIGNING_KEY:-}" ] && [ -z "${DAYTEST_SIGNING_KEY:-}" ]; then
	release_refuse "DAYTEST_PREVIOUS_SIGNING_KEY is given without DAYTEST_SIGNING_KEY, the key that it moves the repositories to"
fi
if [ -n "${DAYTEST_SIGNING_KEY:-}" ]; then
	# The key is checked, and its home removed at once: the secret key is on
	# disk again only once the release is built, while it signs.
	mkdir "$work/keys"
	sign_check "$work/gnupg" "$work/keys" "$DAYTEST_SIGNING_KEY" ${DAYTEST_PREVIOUS_SIGNING_KEY:+"$DAYTEST_PREVIOUS_SIGNING_KEY"} ||
		exit 1
	if [ -z "${DAYTEST_MAINTAINER+set}" ]; then
		DAYTEST_MAINTAINER=$sign_user
		[[ $DAYTEST_MAINTAINER =~ $maintainer_form ]] ||
			release_refuse "the first user ID of DAYTEST_SIGNING_KEY's key, ${DAYTEST_MAINTAINER@Q}, is no 'Name <address>' without quotes, \$, %, backslash or comma: give the packages' maintainer in DAYTEST_MAINTAINER"
	fi
	[ "$DAYTEST_BASE_URL" != "$default_url" ] ||
		release_refuse "DAYTEST_BASE_URL is $default_url, the default, which no signed release may name: give DIR's address on the web"
	[ "$DAYTEST_MAINTAINER" != "$default_maintainer" ] ||
		release_refuse "the maintainer is $default_maintainer, the default, which no signed release may name: give the packages' maintainer in DAYTEST_MAINTAINER, or a user ID of the key"
else
	: "${DAYTEST_MAINTAINER:=$default_maintainer}"
	unsigned="scripts/dist: no DAYTEST_SIGNING_KEY: the release is made unsigned, without SHA256SUMS.asc, signed packages or repositories"
	if [ "$DAYTEST_BASE_URL" = "$default_url" ] || [ "$DAYTEST_MAINTAINER" = "$default_maintainer" ]; then
		unsigned+=", naming the defaults ($DAYTEST_BASE_URL, $DAYTEST_MAINTAINER) where DAYTEST_BASE_URL or DAYTEST_MAINTAINER is not given"
	fi
	echo "$unsigned" >&2
fi
export DAYTEST_MAINTAINER
# A row that ships nothing (- for its packages) is not built.
rows=$(target_rows preset packages) || exit 1
rows=$(awk '$2 != "-"' <<<"$rows")
read -r first _ <<<"$rows"
cmake -S "$src" --preset "$first" -B "$work/build/$first" -DDAYTEST_BUILD_TESTS=OFF >/dev/null
version=$(cache_value "$work/build/$first" CMAKE_PROJECT_VERSION)

changelog deb "$src/CHANGELOG.md" "$version" - >/dev/null || exit 1
others=$(grep -oE 'daytest[-_][0-9]+([.][0-9]+)+' "$src/README.md" | cut -c9- | sort -u | grep -vxF "$version" |
	paste -sd' ') || :
if [ -n "$others" ]; then
	echo "scripts/dist: README.md names the files of $others, not of $version: name $version's" >&2
	exit 1
fi
# Every address of the repositories that the README gives is DAYTEST_BASE_URL
# followed by /repo/ or /repo-VERSION/: the base URL whole, not a part of it.
addresses=$(grep -oE "[a-z]+://[^][[:space:]\`'\"<>()|]*/repo(-[^/[:space:]\`]*)?/" "$src/README.md" | sort -u) || :
[ -n "$addresses" ] ||
	release_refuse "README.md gives no repository at $DAYTEST_BASE_URL (DAYTEST_BASE_URL), where this release goes: give that one"
while IFS= read -r address; do
	[ "${address%/repo*/}" = "$DAYTEST_BASE_URL" ] ||
		release_refuse "README.md gives the repositories at $address, not at $DAYTEST_BASE_URL/repo/ (DAYTEST_BASE_URL), where this release goes: give that one"
done <<<"$addresses"
# The fingerprint that the README tells its users to trust is the key's.
if [ -n "$sign_fingerprint" ]; then
	named=$(grep -owE '[0-9A-F]{40}' "$src/README.md" | sort -u) || :
	[ -n "$named" ] ||
		release_refuse "README.md names no key's fingerprint: name $sign_fingerprint, DAYTEST_SIGNING_KEY's, which signs this release"
	while IFS= read -r fingerprint; do
		[ "$fingerprint" = "$sign_fingerprint" ] ||
			release_refuse "README.md names the key $fingerprint, not $sign_fingerprint, DAYTEST_SIGNING_KEY's, which signs this release: name that one"
	done <<<"$named"
fi
# The repositories of the release before, whose packages the new ones hold
# too: those of the newest version in DIR before this one. Their packages
# are copied now, and checked against what their key signed: damaged, or
# changed by anyone who could write DIR, they are refused before anything
# is built.
earlier=
if [ -n "$sign_fingerprint" ]; then
	name=$(repos_name "$version")
	while IFS= read -r other; do
		[ "$other" != "$name" ] || break
		[ ! -d "$dir/$other" ] || [ -L "$dir/$other" ] || earlier=$dir/$other
	done < <( (cd "$dir" 2>/dev/null && compgen -G "$(repos_name '*')"; echo "$name") | sort -u -V)
	if [ -z "$earlier" ]; then
		[ -z "$sign_previous" ] ||
			release_refuse "DAYTEST_PREVIOUS_SIGNING_KEY is given, but $dir holds no repositories of an earlier release to move to a new key: give none"
	else
		# Their SHA256SUMS, which lies beside them, proves nothing but that
		# they are whole, as the publisher left them.
		publish_verify "$earlier" ||
			release_refuse "$earlier, the repositories of the release before, does not verify against its SHA256SUMS: restore it from a copy, as it was published"
		# One key signs a line of repositories: the one they are signed with,
		# unless this release says that it moves them to a new one.
		line=key line_fingerprint=$sign_fingerprint
		[ -z "$sign_previous" ] || line=previous line_fingerprint=$sign_previous
		inrelease=$earlier/deb/dists/stable/InRelease
		signature=0
		[ ! -f "$inrelease" ] ||
			repos_signature "$inrelease" "$work/keys/$line.gpg" "$line_fingerprint" /dev/null || signature=$?
		if [ "$signature" = 2 ] && [ -n "$sign_previous" ]; then
			if repos_signature "$inrelease" "$work/keys/key.gpg" "$sign_fingerprint" /dev/null; then
				release_refuse "$inrelease is signed by DAYTEST_SIGNING_KEY's key $sign_fingerprint already, which the repositories moved to before: give no DAYTEST_PREVIOUS_SIGNING_KEY"
			fi
			release_refuse "$inrelease is signed by $(repos_signers "$inrelease" "$work/keys/key.gpg"), not by DAYTEST_PREVIOUS_SIGNING_KEY's key $sign_previous: give the key that signed the repositories of the release before"
		elif [ "$signature" = 2 ]; then
			release_refuse "$inrelease is signed by $(repos_signers "$inrelease" "$work/keys/key.gpg"), not by DAYTEST_SIGNING_KEY's key $sign_fingerprint: one key signs a line of repositories; a release that moves them to a new key says so, with DAYTEST_PREVIOUS_SIGNING_KEY, the file of the key that signed them"
		fi
		repos_carry "$earlier" "$work/carried" "$work/keys/$line" "$line_fingerprint" || exit 1
	fi
fi

while read -r preset _; do
	cmake -S "$src" --preset "$preset" -B "$work/build/$preset" -DDAYTEST_BUILD_TESTS=OFF >/dev/null
	cmake --build "$work/build/$preset" >/dev/null
done <<<"$rows"

# package KIND BUILD_DIR ARCH: one package, made in a TMPDIR of its own; it
# must make the one file that its name.txt names.
package() {
	local name made
	name=$(package_name "$1" "$3")
	mkdir "$work/tmp/$1-$3"
	TMPDIR=$work/tmp/$1-$3 RELEASE_DIR=$release bash "$src/packaging/$1/build.sh" "$src" "$2" "$3" "$version" \
		"$work/new"
	made=$(ls -A "$work/new")
	if [ "$made" != "$name" ]; then
		echo "scripts/dist: packaging/$1/build.sh made '$made', not $name" >&2
		exit 1
	fi
	mv "$work/new/$name" "$release/"
}
package source "$src" -
while read -r preset packages; do
	for kind in ${packages//,/ }; do
		package "${kind%%:*}" "$work/build/$preset" "${kind#*:}"
	done
done <<<"$rows"

# sums DIR: every mode set, and SHA256SUMS over every file under DIR.
sums() {
	find "$1" -type d -exec chmod 0755 {} + && find "$1" -type f -exec chmod 0644 {} + &&
		(cd "$1" && find . -type f | sed 's|^\./||' | sort | xargs -d '\n' sha256sum -- >"$work/SHA256SUMS") &&
		mv "$work/SHA256SUMS" "$1/" && chmod 0644 "$1/SHA256SUMS"
}

sed "s/@VERSION@/$version/" "$src/packaging/name.txt" >"$work/name"
if [ -n "$sign_fingerprint" ]; then
	# The secret key is on disk from here to the last signature.
	sign_start "$work/gnupg" "$DAYTEST_SIGNING_KEY" ${DAYTEST_PREVIOUS_SIGNING_KEY:+"$DAYTEST_PREVIOUS_SIGNING_KEY"} ||
		exit 1
	rpms=$(compgen -G "$release/*.rpm") || :
	# A release that moves to a new key signs the RPMs of the releases
	# before again, so that every package of its repositories is the new
	# key's, against which the releases after it check them.
	if [ -n "$sign_previous" ] && carried=$(compgen -G "$work/carried/rpm/*.rpm"); then
		rpms+=${rpms:+$'\n'}$carried
	fi
	if [ -n "$rpms" ]; then
		mapfile -t rpms <<<"$rpms"
		sign_rpm "${rpms[@]}" || exit 1
	fi
	for package in "$release"/*.pkg.tar.zst; do
		[ ! -e "$package" ] || sign_detached "$package" "$package.sig" || exit 1
	done
	repos "$release" "${earlier:+$work/carried}" "$work/repo" "$work/keys" || exit 1
	sums "$work/repo" || exit 1
	echo "$name" >"$work/repo-name"
	sums "$release" || exit 1
	sign_detached "$release/SHA256SUMS" "$release/SHA256SUMS.asc" --armor || exit 1
	sign_end
else
	sums "$release" || exit 1
fi
chmod 0644 "$release"/SHA256SUMS*
