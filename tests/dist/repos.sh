#!/bin/bash
# The signed release, its signatures and its repositories, as users meet
# them: the README's lines run as they stand, with the test's base URL (a
# file: URL) and the fingerprint of the test's key in place of the README's;
# each client (apt, dnf, zypper, pacman) in a throwaway root of its own
# (throwaway_root), whose processes end with it.
#
# usage: repos.sh MODE ARG...
#   later SOURCE PUBLISHED KEYS OUT VERSION
#                                 the next version, from a clone of SOURCE
#                                 whose targets.txt holds the rows of the
#                                 host's processor alone, built and signed
#                                 by its scripts/dist into OUT, a copy of
#                                 PUBLISHED: the earlier release and its
#                                 repositories as they were, the new one's
#                                 holding both versions, and repo leading
#                                 to them; no process of it left running
#                                 (shown to fail on an agent)
#   unsigned SOURCE VERSION       scripts/dist without a key, in a clone
#                                 with one row: it says so in one line, and
#                                 publishes a release without signatures
#                                 or repositories
#   signed PUBLISHED KEYS         the signed release and its repositories:
#                                 their files, each signature good, each
#                                 repository's packages the release's own
#   signed-fails PUBLISHED KEYS GUARD
#                                 the same on a copy made to fail it
#   sums LATER KEYS README        the README's lines that check
#                                 SHA256SUMS.asc, gpgv's and sqv's: they
#                                 take it, and refuse a changed SHA256SUMS
#                                 and a key that is not the releaser's
#   apt|dnf|zypper|pacman LATER KEYS README
#                                 in a throwaway root: the README's lines
#                                 add the repositories of the first release
#                                 and install from them; the client refuses
#                                 each repository of the next one that is
#                                 changed or wrongly signed (a table), and
#                                 the installed version stays; the README's
#                                 lines then update to the next one, and
#                                 remove the programs and the repository,
#                                 leaving /usr and /etc as they were
# VERSION is the release's, CMake's PROJECT_VERSION. FAKETIME_LIBRARY and
# LAUNCHER run apt's programs on faked dates.
set -u
unset CDPATH
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=package.sh
. "$here/package.sh"
# shellcheck source=../../scripts/targets.sh
. "$top/scripts/targets.sh"
# shellcheck source=../../packaging/sign.sh
. "$top/packaging/sign.sh"
# shellcheck source=../../packaging/repos.sh
. "$top/packaging/repos.sh"
export LC_ALL=C TZ=UTC

# key NAME: sign.sh started with the test's key NAME (release or other).
key() {
	sign_end
	rm -rf "$scratch/gnupg-$1"
	SOURCE_DATE_EPOCH=$(date +%s) sign_start "$scratch/gnupg-$1" "$keys/$1/secret.asc" >/dev/null
}

# The next version: the last number of this one, one more.
next_version() {
	echo "${1%.*}.$((${1##*.} + 1))"
}

# later SOURCE PUBLISHED OUT VERSION
later() {
	local source=$1 published=$2 out=$3 version=$4 clone=$scratch/clone next name status rows said agent
	next=$(next_version "$version")
	git clone -q "$source" "$clone"
	sed -i "s/^  VERSION [0-9.]*\$/  VERSION $next/" "$clone/CMakeLists.txt"
	sed -i "0,/^## $version - \(.*\)\$/s//## $next - \1\n\n- The repositories' upgrade test.\n\n&/" "$clone/CHANGELOG.md"
	sed -i "s/daytest\([-_]\)$version/daytest\1$next/g" "$clone/README.md"
	rows=$(clone_rows "$clone" preset platform processor) || return
	rows "$clone" "$(while read -r preset platform processor; do
		[ "$platform" != posix ] || [ "$processor" != "$(uname -m)" ] || echo "$preset"
	done <<<"$rows")"
	commit "$clone" "$next"
	rm -rf "$out"
	cp -a "$published" "$out"
	mkdir "$scratch/tmp"
	TMPDIR=$scratch/tmp DAYTEST_SIGNING_KEY=$keys/release/secret.asc bash "$clone/scripts/dist" --no-setup "$out" \
		>"$scratch/out" 2>"$scratch/err"
	status=$?
	expect "scripts/dist of $next: status $status: $(tail -n 5 "$scratch/err")" test "$status" = 0
	# Nothing of it running after it, the agent of its key's home among
	# them; shown on an agent started there for the test.
	left "$scratch/tmp"
	mkdir -m 0700 "$scratch/tmp/agent"
	agent=$(sign_link "$scratch/tmp/agent")
	gpg-agent --homedir "$agent" --daemon >/dev/null 2>&1
	said=$(left "$scratch/tmp")
	sign_unlink "$agent"
	expect "the check of what scripts/dist left running took an agent: $said" \
		grep -q "^FAIL: processes left in $scratch/tmp: .*gpg-agent" <<<"$said"
	expect "$out/repo leads to '$(readlink "$out/repo")', not repo-$next" test "$(readlink "$out/repo")" = "repo-$next"
	for name in "daytest-$version" "repo-$version"; do
		expect "$name changed" diff -r "$published/$name" "$out/$name"
	done
	# The repositories of the next version hold both versions' .debs and
	# RPMs; pacman's, the newest alone.
	for name in "$out/daytest-$next"/*.deb "$out/daytest-$next"/*.rpm "$published/daytest-$version"/*.deb \
		"$published/daytest-$version"/*.rpm; do
		expect "repo-$next lacks ${name##*/}" \
			test -n "$(find "$out/repo-$next" -name "${name##*/}" -exec cmp -s {} "$name" \; -print)"
	done
	for name in $(repo_arches arch); do
		expect "repo-$next's pacman repository of $name: $(cd "$out/repo-$next/arch/$name" && echo *.zst)" \
			test "$(cd "$out/repo-$next/arch/$name" && echo *.zst)" = "$(package_name arch "$name" "$next")"
	done
}

# rows CLONE PRESETS: the clone's targets.txt, with its comments, its
# header and the rows of the PRESETs (one a line) alone; the preset's
# column found by its name.
rows() {
	local column
	# shellcheck source=../../scripts/targets.sh
	column=$(. "$1/scripts/targets.sh" && target_columns | grep -nx preset | cut -d: -f1) || return
	awk -v keep=" $(tr '\n' ' ' <<<"$2") " -v column="$column" \
		'/^#/ || /^ *$/ || !header++ || index(keep, " " $column " ")' "$1/targets.txt" >"$1/targets.new"
	mv "$1/targets.new" "$1/targets.txt"
	expect "the clone's targets.txt: $(clone_rows "$1" preset 2>&1 | tr '\n' ' '), not $(tr '\n' ' ' <<<"$2")" \
		test "$(clone_rows "$1" preset 2>&1)" = "$2"
}

# unsigned SOURCE VERSION
unsigned() {
	local clone=$scratch/clone out=$scratch/out status name rows
	git clone -q "$1" "$clone"
	rows=$(clone_rows "$clone" preset) || return
	rows "$clone" "$(head -n 1 <<<"$rows")"
	commit "$clone" 'one row'
	name=$(sed "s/@VERSION@/$2/" "$clone/packaging/name.txt")
	mkdir "$scratch/tmp"
	env -u DAYTEST_SIGNING_KEY TMPDIR="$scratch/tmp" bash "$clone/scripts/dist" --no-setup "$out" \
		>"$scratch/stdout" 2>"$scratch/err"
	status=$?
	expect "scripts/dist without a key: status $status: $(tail -n 5 "$scratch/err")" test "$status" = 0
	expect "scripts/dist without a key said so in $(grep -c DAYTEST_SIGNING_KEY "$scratch/err") lines: $(cat "$scratch/err")" \
		test "$(grep -c DAYTEST_SIGNING_KEY "$scratch/err")" = 1
	expect "scripts/dist without a key: '$(grep DAYTEST_SIGNING_KEY "$scratch/err")'" \
		grep -qx 'scripts/dist: no DAYTEST_SIGNING_KEY: the release is made unsigned, without .*repositories' \
		"$scratch/err"
	expect "scripts/dist without a key published '$(ls -A "$out" | tr '\n' ' ')', expected '.daytest-lock $name '" \
		test "$(ls -A "$out" | tr '\n' ' ')" = ".daytest-lock $name "
	expect "a release without a key holds a signature: $(cd "$out" && find . -name '*.asc' -o -name '*.sig')" \
		test -z "$(cd "$out" && find . -name '*.asc' -o -name '*.sig')"
	expect "the release without a key does not verify" sh -c "cd '$out/$name' && sha256sum --quiet --strict -c SHA256SUMS"
}

# verified WHAT SIGNATURE FILE [KEYRING]: gpgv takes SIGNATURE of FILE (a
# clear-signed FILE if SIGNATURE is -), with the releaser's key or KEYRING.
verified() {
	local out
	if [ "$2" = - ]; then
		out=$(gpgv --keyring "${4:-$keys/release/daytest.gpg}" "$3" 2>&1)
	else
		out=$(gpgv --keyring "${4:-$keys/release/daytest.gpg}" "$2" "$3" 2>&1)
	fi
	expect "$1: gpgv: $(tail -n 1 <<<"$out")" grep -q '^gpgv: Good signature from' <<<"$out"
}

# signed PUBLISHED
signed() {
	local dir=$1 release repo name file package arch sums
	release=$(cd "$dir" && echo daytest-*)
	repo=$(readlink "$dir/repo")
	expect "repo leads to '$repo', not ${release/daytest-/repo-}" test "$repo" = "${release/daytest-/repo-}"
	[ -d "$dir/$repo" ] || return
	verified "$release/SHA256SUMS" "$dir/$release/SHA256SUMS.asc" "$dir/$release/SHA256SUMS"
	expect "$repo holds another key than the releaser's" cmp -s "$dir/$repo/daytest.gpg" "$keys/release/daytest.gpg"
	expect "$repo: daytest.asc is not daytest.gpg armored" \
		cmp -s <(gpg --homedir "$scratch" --dearmor <"$dir/$repo/daytest.asc") "$dir/$repo/daytest.gpg"
	expect "$repo/SHA256SUMS does not hold" sh -c "cd '$dir/$repo' && sha256sum --quiet --strict -c SHA256SUMS"
	# Every file of the repositories: the key, and each format's.
	sums=$(cut -c67- "$dir/$repo/SHA256SUMS" | grep -v '^rpm/repodata/[0-9a-f]*-\(primary\|filelists\|other\)\.xml\.gz$' |
		sort | tr '\n' ' ')
	name=$( (
		printf '%s\n' daytest.asc daytest.gpg deb/dists/stable/Release deb/dists/stable/InRelease \
			deb/dists/stable/Release.gpg rpm/daytest.repo rpm/repodata/repomd.xml rpm/repodata/repomd.xml.asc
		for arch in $(repo_arches deb); do
			printf 'deb/dists/stable/main/binary-%s/%s\n' "$arch" Packages "$arch" Packages.gz
		done
		for file in "$dir/$release"/*.deb; do
			echo "deb/pool/main/d/daytest/${file##*/}"
		done
		for file in "$dir/$release"/*.rpm; do
			echo "rpm/${file##*/}"
		done
		for arch in $(repo_arches arch); do
			package=$(package_name arch "$arch" "${release#daytest-}")
			printf "arch/$arch/%s\n" daytest.db daytest.db.sig daytest.files daytest.files.sig "$package" "$package.sig"
		done
	) | sort | tr '\n' ' ')
	expect "$repo holds '$sums', expected '$name'" test "$sums" = "$name"
	expect "$repo: rpm-md metadata: $(ls "$dir/$repo/rpm/repodata" | tr '\n' ' ')" \
		test "$(ls "$dir/$repo/rpm/repodata" | sed 's/^[0-9a-f]\{64\}-//' | sort | tr '\n' ' ')" = \
		'filelists.xml.gz other.xml.gz primary.xml.gz repomd.xml repomd.xml.asc '
	# The packages are the release's.
	while read -r _ file; do
		case $file in
		*.deb | *.rpm | *.pkg.tar.zst | *.pkg.tar.zst.sig)
			expect "$repo/$file is not the release's" cmp -s "$dir/$repo/$file" "$dir/$release/${file##*/}"
			;;
		esac
	done <"$dir/$repo/SHA256SUMS"
	# Each signature.
	verified "InRelease" - "$dir/$repo/deb/dists/stable/InRelease"
	expect "InRelease does not sign Release" \
		cmp -s <(gpgv --keyring "$keys/release/daytest.gpg" -o - "$dir/$repo/deb/dists/stable/InRelease" 2>/dev/null) \
		"$dir/$repo/deb/dists/stable/Release"
	verified "Release.gpg" "$dir/$repo/deb/dists/stable/Release.gpg" "$dir/$repo/deb/dists/stable/Release"
	verified "repomd.xml.asc" "$dir/$repo/rpm/repodata/repomd.xml.asc" "$dir/$repo/rpm/repodata/repomd.xml"
	for file in "$dir/$repo"/arch/*/daytest.db "$dir/$repo"/arch/*/daytest.files "$dir/$release"/*.pkg.tar.zst; do
		verified "${file#"$dir/"}.sig" "$file.sig" "$file"
	done
	for file in "$dir/$release"/*.rpm; do
		expect "${file##*/}: rpm -K: $(rpmkeys --dbpath "$keys/rpm/.rpmdb" -K "$file" 2>&1)" \
			test "$(rpmkeys --dbpath "$keys/rpm/.rpmdb" -K "$file" 2>&1)" = "$file: digests signatures OK"
	done
}

# signed_fails PUBLISHED GUARD: signed, on a copy of PUBLISHED made to
# fail the check that GUARD names.
signed_fails() {
	local copy=$scratch/published repo
	cp -a "$1" "$copy"
	repo=$copy/$(readlink "$copy/repo")
	case $2 in
	other-inrelease)
		key other
		sign_clear "$repo/deb/dists/stable/Release" "$repo/deb/dists/stable/InRelease.new"
		mv "$repo/deb/dists/stable/InRelease.new" "$repo/deb/dists/stable/InRelease"
		;;
	unsigned-rpm) rpmsign --delsign "$copy"/daytest-*/*.x86_64.rpm >/dev/null ;;
	changed-deb) echo >>"$repo/deb/pool/main/d/daytest/$(cd "$repo/deb/pool/main/d/daytest" && ls | head -n 1)" ;;
	*)
		fail "no guard $2"
		return
		;;
	esac
	signed "$copy"
}

# With its base URL and key: the README's lines, from README's BASE_URL
# (where the release was made for) to the test's base URL, and from the
# README's fingerprint to the test key's.
readme_facts() {
	readme=$1
	readme_url=$(sed -n 's|^baseurl=\(.*\)/repo/rpm$|\1|p' "$later/repo/rpm/daytest.repo")
	readme_fingerprint=$(sed -n '/^## Repositories and signatures$/,/^## /s/^    \([0-9A-F]\{40\}\)$/\1/p' "$readme" |
		head -n 1)
	fingerprint=$(cat "$keys/release/fingerprint")
	expect "no base URL in the release's daytest.repo" test -n "$readme_url"
	expect "${readme##*/}: no fingerprint under '## Repositories and signatures'" test -n "$readme_fingerprint"
}

# lines_of HEADING COUNT: the README's sh blocks under HEADING, of which
# there must be COUNT, into blocks, with the test's URL and key.
lines_of() {
	local i
	readme_blocks "$readme" "$1"
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '$1', expected $2" test ${#blocks[@]} = "$2"
	for i in "${!blocks[@]}"; do
		blocks[i]=${blocks[i]//"$readme_url"/"$url"}
		blocks[i]=${blocks[i]//"$readme_fingerprint"/"$fingerprint"}
	done
	[ ${#blocks[@]} = "$2" ]
}

# run_lines WHAT BLOCK: the block as a user runs it, as root in the work
# directory, at a terminal (as dnf asks for one before it imports a key),
# stopping at the first line that fails, answering yes to each question
# (at_terminal), in a minute at most; its output in $work/log.
run_lines() {
	local status
	printf '%s' "$2" >"$work/lines"
	(cd "$work" && env -i PATH="$PATH" HOME=/root TERM=dumb timeout 60 python3 -c "$at_terminal" bash -e lines) \
		</dev/null >"$work/log" 2>&1
	status=$?
	expect "$1: status $status: $(tail -n 5 "$work/log")" test "$status" = 0
}
# A command on a pseudo-terminal of its own, with its status: whenever it
# waits after a line that asks (it ends in ], ), : or ?, but for the
# terminal's escape sequences), y is typed, as zypper and dnf throw away
# what was typed before they ask.
at_terminal='
import os, pty, re, select, sys
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
line, answers = b"", 0
while True:
    if select.select([fd], [], [], 0.5)[0]:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        sys.stdout.buffer.write(data)
        sys.stdout.flush()
        line = (line + data).split(b"\n")[-1]
    elif re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", line).rstrip().endswith((b"]", b")", b":", b"?")) and answers < 20:
        os.write(fd, b"y\n")
        line, answers = b"", answers + 1
sys.stdout.flush()
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
'

# serve VERSION: the repositories of VERSION at the test's base URL, a copy
# in which the refusals below change what they change, and daytest.repo
# names that URL.
serve() {
	rm -rf "$served"
	mkdir -p "$served"
	cp -a "$later/repo-$1" "$served/repo"
	sed -i "s|$readme_url|$url|" "$served/repo/rpm/daytest.repo"
}

# remade KIND VERSION CHANGE: the KIND (rpm or arch) repository of the
# served VERSION made again by packaging/repos.sh, signed with the
# releaser's key, of its packages changed by CHANGE (a function given the
# directory that holds them): a repository whose metadata is signed as it
# should be, and whose packages are not.
remade() {
	local kind=$1 version=$2 change=$3 packages=$scratch/packages
	rm -rf "$packages"
	mkdir -p "$packages"
	case $kind in
	rpm) cp "$later/daytest-$version"/*.rpm "$packages/" ;;
	arch) cp "$later/daytest-$version"/*.pkg.tar.zst* "$packages/" ;;
	esac
	"$change" "$packages"
	(
		key release
		export SOURCE_DATE_EPOCH=$EPOCHSECONDS DAYTEST_BASE_URL=$url
		mkdir "$served/repo/tmp"
		case $kind in
		rpm) rm -r "$served/repo/rpm" && repo_rpm "$packages" "" "$served/repo/rpm" ;;
		arch) rm -r "$served/repo/arch" && repo_arch "$packages" "$served/repo" ;;
		esac
		rm -r "$served/repo/tmp"
		sign_end
	) >/dev/null
}

# The changes that remade makes: the packages' signatures taken away; a byte
# of each package changed, its signature as it was; each signed with the
# other key.
unsigned_packages() {
	rm -f "$1"/*.sig
	[ -z "$(ls "$1"/*.rpm 2>/dev/null)" ] || rpmsign --delsign "$1"/*.rpm >/dev/null
}
changed_packages() {
	local file size tree=$scratch/tree
	for file in "$1"/*.rpm; do
		[ -e "$file" ] || continue
		size=$(stat -c %s "$file")
		# The last byte, in the compressed payload.
		printf '\x55' | dd of="$file" bs=1 seek=$((size - 1)) conv=notrunc status=none
	done
	# An Arch Linux package is the compressed archive whole: one of its
	# files changed, packed again.
	for file in "$1"/*.zst; do
		[ -e "$file" ] || continue
		rm -rf "$tree"
		mkdir "$tree"
		bsdtar -xf "$file" -C "$tree"
		echo changed >>"$tree/usr/share/doc/daytest/README.md"
		(cd "$tree" && bsdtar -cf - .BUILDINFO .MTREE .PKGINFO usr) | zstd -q -c >"$file"
	done
}
other_packages() {
	local file
	unsigned_packages "$1"
	(
		key other
		for file in "$1"/*.zst; do
			[ ! -e "$file" ] || sign_detached "$file" "$file.sig"
		done
		[ -z "$(ls "$1"/*.rpm 2>/dev/null)" ] || sign_rpm "$1"/*.rpm
		sign_end
	)
}

# resigned FILE SIGNATURE [--armor|clear]: SIGNATURE made again, of FILE,
# with the other key.
resigned() {
	(
		key other
		if [ "${3:-}" = clear ]; then
			sign_clear "$1" "$2.new"
		else
			sign_detached "$1" "$2.new" ${3:+"$3"}
		fi
		mv "$2.new" "$2"
		sign_end
	)
}

# refused WHAT MESSAGE INSTALLED COMMAND...: COMMAND (the client's update)
# does not update: it says MESSAGE (an extended regular expression), and
# the installed version is still INSTALLED.
refused() {
	local what=$1 message=$2 version=$3
	shift 3
	"$@" </dev/null >"$work/log" 2>&1
	expect "$what: not said ('$message'): $(grep -iE 'error|fail|invalid|sign|key' "$work/log" | head -n 5)" \
		grep -Eq "$message" "$work/log"
	expect "$what: $(installed) installed, not $version" test "$(installed)" = "$version"
}

# in_root CLIENT LATER KEYS README: the client's test, as root in the
# throwaway root.
in_root() {
	local client=$1 first next before
	local -a blocks
	later=$2 keys=$3
	# The served repositories where every user can read them, as apt's
	# downloads do (as the user _apt).
	work=$scratch/work served=/srv/daytest url=file:///srv/daytest
	export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
	mkdir -p "$work"
	sudo_stand_in
	readme_facts "$4"
	next=$(readlink "$later/repo")
	next=${next#repo-}
	first=$(cd "$later" && ls -d repo-* | sort -V | head -n 1)
	first=${first#repo-}
	expect "no first version before $next" test -n "$first" -a "$first" != "$next"
	export HOME=/root
	"test_$client"
}

# refusals CLIENT INSTALLED COMMAND: each row of CLIENT_rows, in the served
# repositories of the next version, changed as the row says: COMMAND
# refuses them (refused), and leaves the version INSTALLED. A row is
#   row WHAT MESSAGE CHANGE...
# CHANGE, a command, changes the served repositories. First, the check
# shown to fail on those repositories as they are, which COMMAND takes;
# then INSTALLED again, from them (CLIENT_downgrade), and the first
# version's repositories served and taken.
refusals() {
	local client=$1 version=$2 said
	shift 2
	row() {
		local what=$1 message=$2
		shift 2
		serve "$next"
		"${client}_reset"
		"$@"
		refused "$client, $what" "$message" "$version" "${command[@]}"
	}
	local -a command=("$@")
	serve "$next"
	"${client}_reset"
	said=$(refused "$client, the next version as it is" 'words that no client says' "$version" "${command[@]}")
	expect "$client: the refusals' check took the next version as it is: $said" \
		grep -q "^FAIL: $client, the next version as it is: $next-1 installed, not $version\$" <<<"$said"
	"${client}_downgrade" </dev/null >"$work/log" 2>&1
	expect "$client: $(installed) installed, not $version again: $(tail -n 3 "$work/log")" test "$(installed)" = "$version"
	# What the client knows of the repositories, the first version's again:
	# apt and zypper keep what they had when what they fetch is refused.
	serve "$first"
	"${client}_reset"
	"${command[@]}" </dev/null >"$work/log" 2>&1
	expect "$client: the first version's repositories: $(installed) installed, not $version" \
		test "$(installed)" = "$version"
	"${client}_rows"
	serve "$next"
	"${client}_reset"
}

# apt: Debian's apt, from a system with no other source.
installed_apt() {
	dpkg-query -W -f '${Status} ${Version}' daytest 2>/dev/null | sed -n 's/^install ok installed //p'
}
apt_keyring=/etc/apt/keyrings/daytest.gpg
apt_reset() { cp "$keys/release/daytest.gpg" "$apt_keyring"; }
# The next version's repositories hold the first version's packages too.
# apt then forgets their lists, which it keeps when what it fetches later
# is refused: the refusals start from the first version's, as for a user
# who has not updated yet.
apt_downgrade() {
	apt-get -q -y --allow-downgrades install "daytest=$first-1" && rm -rf /var/lib/apt/lists/*
}
# changed_index: a line more in the host's Packages, and in its Packages.gz.
changed_index() {
	local index
	index=$served/repo/deb/dists/stable/main/binary-$(dpkg --print-architecture)/Packages
	echo 'X-Changed: yes' >>"$index"
	gzip -9n <"$index" >"$index.gz"
}
apt_rows() {
	local dists=$served/repo/deb/dists/stable other
	other=$(cut -c25- "$keys/other/fingerprint")
	row "another key in signed-by" "NO_PUBKEY ${fingerprint: -16}" cp "$keys/other/daytest.gpg" "$apt_keyring"
	row "a changed Packages" "Hash Sum mismatch|File has unexpected size" changed_index
	row "a changed InRelease" "BADSIG|invalid" sed -i 's/^Suite: stable$/Suite: stable2/' "$dists/InRelease"
	row "no InRelease and no Release.gpg" "is (not|no longer) signed" rm "$dists/InRelease" "$dists/Release.gpg"
	row "InRelease signed by another key" "NO_PUBKEY $other" resigned "$dists/Release" "$dists/InRelease" clear
	row "a changed .deb" "Hash Sum mismatch|File has unexpected size|Size mismatch" \
		sh -c "echo >>'$served/repo/deb/pool/main/d/daytest/$(package_name deb "$(dpkg --print-architecture)" "$next")'"
}
test_apt() {
	local heading='### apt: Debian, Ubuntu, Raspberry Pi OS' before status
	installed() { installed_apt; }
	lines_of "$heading" 3 || return
	# The host's sources, which this system has none of.
	rm -rf /etc/apt/sources.list /etc/apt/sources.list.d/*
	before=$(listing /usr /etc)
	serve "$first"
	run_lines "apt's lines that add the repository and install" "${blocks[0]}"
	expect "apt's lines showed no fingerprint $fingerprint: $(head -n 5 "$work/log")" grep -q "$fingerprint" "$work/log"
	expect "apt installed '$(installed)', not $first-1" test "$(installed)" = "$first-1"
	expect "dpkg --verify daytest: $(dpkg --verify daytest 2>&1)" test -z "$(dpkg --verify daytest 2>&1)"
	bash "$here/../e2e/posix.sh" dates /usr/bin >"$work/dates" 2>&1
	status=$?
	expect "the programs on faked dates: $(tail -n 1 "$work/dates"): $(grep -m 3 FAIL "$work/dates")" test "$status" = 0

	refusals apt "$first-1" sh -c 'apt-get -q update && apt-get -q -y upgrade'

	run_lines "apt's lines that update" "${blocks[1]}"
	expect "apt updated to '$(installed)', not $next-1" test "$(installed)" = "$next-1"
	expect "dpkg --verify daytest: $(dpkg --verify daytest 2>&1)" test -z "$(dpkg --verify daytest 2>&1)"
	run_lines "apt's lines that remove the programs and the repository" "${blocks[2]}"
	expect "apt left '$(installed)' installed" test -z "$(installed)"
	same_tree "apt's lines that remove the programs and the repository" "$before" /usr /etc
}

# The RPM distributions: an rpm database where rpm, dnf and zypper all look
# for it (Debian's rpm keeps its own in root's home, where zypper does
# not), new, with one package of the system's in it (zypper fails to
# cache a database that has none, as it is after daytest is removed); the
# directories that hold the repositories' settings and the licences.
installed_rpm() {
	rpm -q --qf '%{VERSION}-%{RELEASE}' daytest 2>/dev/null | grep -v 'not installed'
}
rpm_system() {
	mkdir -p /etc/rpm /etc/yum.repos.d /etc/zypp/repos.d /usr/share/licenses "$scratch/base"
	echo '%_dbpath /var/lib/rpm' >/etc/rpm/macros.dbpath
	rm -rf /var/lib/rpm /root/.rpmdb
	mkdir -p /var/lib/rpm
	printf '%s\n' 'Name: base' 'Version: 1' 'Release: 1' 'Summary: the system' 'License: ISC' 'BuildArch: noarch' \
		'%description' 'The system.' '%files' >"$scratch/base/base.spec"
	expect "rpmbuild of the system's package" rpmbuild -bb --define "_topdir $scratch/base" \
		--define '_build_name_fmt base.rpm' "$scratch/base/base.spec" >/dev/null 2>&1
	expect "rpm -i of the system's package" rpm -i --nodeps "$scratch/base/RPMS/base.rpm"
}
# The rows of dnf and zypper: the metadata changed, unsigned or signed by
# another key; a package unsigned, changed or signed by another key in
# metadata made again and signed by the releaser. MESSAGES: the client's
# words for each, separated by tabs.
rpm_rows() {
	local repodata=$served/repo/rpm/repodata
	local -a said
	IFS=$'\t' read -ra said <<<"$1"
	row "a changed repomd.xml" "${said[0]}" sh -c "echo >>'$repodata/repomd.xml'"
	row "no repomd.xml.asc" "${said[1]}" rm "$repodata/repomd.xml.asc"
	row "repomd.xml signed by another key" "${said[2]}" resigned "$repodata/repomd.xml" "$repodata/repomd.xml.asc" --armor
	row "an unsigned package" "${said[3]}" remade rpm "$next" unsigned_packages
	row "a changed package" "${said[4]}" remade rpm "$next" changed_packages
	row "a package signed by another key" "${said[5]}" remade rpm "$next" other_packages
}

# rpm_client CLIENT HEADING UPDATE...: the README's lines of CLIENT (dnf or
# zypper), and its refusals, with UPDATE, its command that updates.
rpm_client() {
	local client=$1 heading=$2 before
	shift 2
	installed() { installed_rpm; }
	lines_of "$heading" 3 || return
	rpm_system
	before=$(listing /usr /etc)
	serve "$first"
	run_lines "$client's lines that add the repository and install" "${blocks[0]}"
	expect "$client's lines showed no fingerprint $fingerprint: $(grep -i -m 2 fingerprint "$work/log")" \
		grep -q "$(sed 's/..../& /g; s/ $//' <<<"$fingerprint")\|$fingerprint" "$work/log"
	expect "$client installed '$(installed)', not $first-1" test "$(installed)" = "$first-1"
	expect "rpm -V daytest: $(rpm -V daytest 2>&1)" test -z "$(rpm -V daytest 2>&1)"

	refusals "$client" "$first-1" "$@"

	run_lines "$client's lines that update" "${blocks[1]}"
	expect "$client updated to '$(installed)', not $next-1" test "$(installed)" = "$next-1"
	expect "rpm -V daytest: $(rpm -V daytest 2>&1)" test -z "$(rpm -V daytest 2>&1)"
	run_lines "$client's lines that remove the programs and the repository" "${blocks[2]}"
	expect "$client left '$(installed)' installed" test -z "$(installed)"
	same_tree "$client's lines that remove the programs and the repository" "$before" /usr /etc
}

dnf_reset() { :; }
dnf_downgrade() { dnf -y downgrade "daytest-$first-1"; }
dnf_rows() {
	rpm_rows "$(printf '%s\t' "repomd.xml GPG signature verification error: Bad GPG signature" \
		"GPG verification is enabled, but GPG signature is not available" \
		"repomd.xml GPG signature verification error: Bad GPG signature" "Package daytest-[^ ]* is not signed" \
		"GPG check FAILED" "GPG keys listed for the \"daytest\" repository are already installed but they are not correct")"
}
test_dnf() {
	local heading='### dnf: Fedora, RHEL, CentOS Stream, Rocky, Alma' home
	rpm_client dnf "$heading" dnf -y --refresh upgrade
	# The README's lines (rpm_client's blocks) are the release's daytest.repo.
	[ ${#blocks[@]} = 3 ] || return
	serve "$first"
	expect "the README's .repo lines are not the release's daytest.repo" \
		cmp -s <(sed -n "/<<'EOF'\$/,/^EOF\$/p" <<<"${blocks[0]}" | sed '1d;$d') "$served/repo/rpm/daytest.repo"
	for home in /var/cache/dnf/*/pubring; do
		[ ! -d "$home" ] || gpgconf --homedir "$home" --kill all
	done
}

zypper_reset() { :; }
zypper_downgrade() { zypper -n install --oldpackage "daytest=$first-1"; }
zypper_rows() {
	rpm_rows "$(printf '%s\t' "Signature verification failed for file 'repomd.xml'" \
		"File 'repomd.xml' from repository 'daytest' is unsigned" \
		"File 'repomd.xml' from repository 'daytest' is signed with an unknown key '$(cut -c25- "$keys/other/fingerprint")'" \
		"Package is not signed" "Payload SHA256 digest: BAD|Payload SHA256 ALT digest: BAD" \
		"Signature, key ID $(cut -c33- "$keys/other/fingerprint" | tr A-F a-f): NOKEY")"
}
test_zypper() {
	rpm_client zypper '### zypper: openSUSE, SUSE' sh -c 'zypper -n refresh && zypper -n update'
}

# pacman: pacman's keyring made, as Arch Linux's installation makes it.
installed_pacman() {
	pacman -Q daytest 2>/dev/null | cut -d' ' -f2
}
# What pacman keeps of the repository: its database, whose time it asks for
# before it takes it again, and the packages.
pacman_reset() { rm -f /var/lib/pacman/sync/daytest.* /var/cache/pacman/pkg/daytest-*; }
# pacman's database holds the newest version alone: the first from its
# release, its signature beside it.
pacman_downgrade() {
	local arch
	for arch in $(repo_arches arch); do
		pacman --noconfirm -U "$later/daytest-$first/$(package_name arch "$arch" "$first")"
	done
}
pacman_rows() {
	local arch dir
	for arch in $(repo_arches arch); do
		dir=$served/repo/arch/$arch
		row "a changed daytest.db" "signature from .* is invalid" sh -c "echo >>'$dir/daytest.db'"
		row "no daytest.db.sig" "failed retrieving file 'daytest.db.sig'" rm "$dir/daytest.db.sig"
		row "daytest.db signed by another key" "key \"$(cat "$keys/other/fingerprint")\" is unknown" \
			resigned "$dir/daytest.db" "$dir/daytest.db.sig"
		row "an unsigned package" "failed retrieving file 'daytest-[^']*\.pkg\.tar\.zst\.sig'" \
			remade arch "$next" unsigned_packages
		row "a changed package" "signature from .* is invalid" remade arch "$next" changed_packages
		row "a package signed by another key" "required key missing from keyring" \
			remade arch "$next" other_packages
	done
}
test_pacman() {
	local heading='### pacman: Arch Linux' keyring=/etc/pacman.d/gnupg before changes
	installed() { installed_pacman; }
	lines_of "$heading" 3 || return
	expect "pacman-key --init" pacman-key --init >/dev/null 2>&1
	# The keyring is pacman's database of keys, which the lines change.
	before=$(listing /usr /etc | grep -v "^$keyring/")
	serve "$first"
	run_lines "pacman's lines that add the repository and install" "${blocks[0]}"
	expect "pacman installed '$(installed)', not $first-1" test "$(installed)" = "$first-1"
	expect "pacman -Qkk daytest: $(pacman -Qkk daytest 2>&1)" sh -c 'pacman -Qkk daytest 2>&1 | grep -q " 0 altered files"'

	refusals pacman "$first-1" pacman --noconfirm -Syu

	run_lines "pacman's lines that update" "${blocks[1]}"
	expect "pacman updated to '$(installed)', not $next-1" test "$(installed)" = "$next-1"
	run_lines "pacman's lines that remove the programs, the repository and the key" "${blocks[2]}"
	expect "pacman left '$(installed)' installed" test -z "$(installed)"
	expect "pacman's lines left the key in its keyring" sh -c "! pacman-key --list-keys '$fingerprint' >/dev/null 2>&1"
	expect "pacman's lines left [daytest] in /etc/pacman.conf" sh -c '! grep -q "^\[daytest\]" /etc/pacman.conf'
	changes=$(diff <(cat <<<"$before") <(listing /usr /etc | grep -v "^$keyring/") | grep '^[<>]' | head -n 5 |
		tr '\n' ' ')
	expect "pacman's lines that remove the programs, the repository and the key: changed $changes" test -z "$changes"
	gpgconf --homedir "$keyring" --kill all
}

# sums README: the README's lines that check SHA256SUMS.asc, in a directory
# that holds the newest release's SHA256SUMS and its signature, with the key
# from the test's base URL: the releaser's key, then another; with
# SHA256SUMS as it is, then changed.
sums() {
	local base=$scratch/base dir=$scratch/sums release key changed status out i
	local -a blocks
	url=file://$base
	readme_facts "$1"
	lines_of '### The signature of SHA256SUMS' 2 || return
	release=$(cd "$later" && ls -d daytest-* | sort -V | tail -n 1)
	mkdir "$scratch/home"
	for key in release other; do
		for changed in no yes; do
			rm -rf "$base" "$dir"
			mkdir -p "$base/repo" "$dir"
			cp "$keys/$key/daytest.gpg" "$base/repo/"
			cp "$later/$release/SHA256SUMS" "$later/$release/SHA256SUMS.asc" "$dir/"
			[ "$changed" = no ] || sed -i '1s/^./0/;1s/^00/11/' "$dir/SHA256SUMS"
			for i in 0 1; do
				out=$(cd "$dir" && env -i PATH="$PATH" HOME="$scratch/home" bash -e -c "${blocks[i]}" 2>&1 </dev/null)
				status=$?
				what="${release}'s SHA256SUMS$([ "$changed" = no ] || echo ', changed,') with the $key key, line ${i}"
				if [ "$key:$changed" = release:no ]; then
					expect "$what: status $status: $out" test "$status" = 0
					expect "$what: '$out' says neither that the signature is good nor the fingerprint" \
						grep -q "Good signature\|^$fingerprint\$" <<<"$out"
				else
					expect "$what: taken, status $status: $out" test "$status" != 0
				fi
			done
		done
	done
	expect "the lines wrote into their home: $(find "$scratch/home" -mindepth 1 | head -n 3)" \
		test -z "$(find "$scratch/home" -mindepth 1)"
}

case $mode in
later)
	keys=$4
	later "$2" "$3" "$5" "$6"
	;;
unsigned) unsigned "$2" "$3" ;;
signed)
	keys=$3
	signed "$2"
	;;
signed-fails)
	keys=$3
	signed_fails "$2" "$4"
	;;
sums)
	later=$2 keys=$3
	sums "$4"
	;;
apt | dnf | zypper | pacman)
	expect "the $mode test in a throwaway root" throwaway_root "$here/repos.sh" in-root "$mode" "${@:2}"
	;;
in-root) in_root "${@:2}" ;;
*) fail "unknown mode $mode" ;;
esac
sign_end
finish
