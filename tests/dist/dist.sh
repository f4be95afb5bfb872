#!/bin/bash
# The release as a whole: how scripts/dist makes it and what it holds. Each
# package's own checks are its kind's (packaging/KIND/check.sh); how it is
# published, packaging/publish.sh's (publish.sh).
#
# usage: dist.sh MODE DIST_DIR [ARGS]
#   refuses SOURCE_DIR               scripts/dist, with a CDPATH that names
#                                    a decoy, refuses a directory that holds
#                                    another file, and leaves it be
#   refusals SOURCE_DIR KEYS         what scripts/dist refuses before it
#                                    builds anything, each saying why and
#                                    leaving DIR and TMPDIR as they were:
#                                    its usage, a DIR that another dist
#                                    holds, a TMPDIR that is missing, too
#                                    small, DIR or inside it, a DIR that is
#                                    read-only (in a mount namespace); a
#                                    DAYTEST_SIGNING_KEY that is missing, no
#                                    key, a public key, two keys, or a key
#                                    with a passphrase (KEYS: support.py make_keys)
#   sources SOURCE_DIR KEYS          a clone's new version without its
#                                    CHANGELOG.md entry, then with it but a
#                                    README that names the earlier files,
#                                    then with a DAYTEST_BASE_URL that the
#                                    README does not give, then signed
#                                    beside the earlier repositories
#                                    damaged: refused before the build
#   changelog                        the changelogs made of CHANGELOG.md, as
#                                    dpkg-parsechangelog and rpmspec read
#                                    them; the ones refused
#   signals SOURCE_DIR SIGNAL KEY    SIGNAL (TERM, INT) to scripts/dist in
#                                    its build, signed with KEY, or KILL to
#                                    its process group, stops the build's
#                                    commands and the agent of the key's
#                                    home, then removes the work directory
#   crlf SOURCE_DIR                  a clone with core.autocrlf=true: no CR
#                                    in its scripts and tables, and the same
#                                    archive as the committed bytes
#   crlf-fails SOURCE_DIR            the same check on such a clone of a
#                                    commit without .gitattributes, to show
#                                    that it fails
#   reproducible DIST_DIR OTHER_DIR  the same files, byte for byte, in two
#                                    directories
#   release DIST_DIR VERSION         the release holds the packages that
#                                    targets.txt names and SHA256SUMS, which
#                                    holds; each Linux package's README
#   texts DIST_DIR VERSION           DOS and Windows texts: CRLF, ASCII, 80 columns
#   dos-names PACKAGE...             every name in the packages an 8.3 name
#   screen FILE                      the text fits one 80x25 DOS screen
#   text FILE...                     the texts are DOS texts, as texts checks them
#   install-lines DIST_DIR README VERSION
#                                    README's install and remove lines of the
#                                    .deb and the tarball, run as they stand
#                                    in a throwaway root
# VERSION is the release's, CMake's PROJECT_VERSION.
set -u
unset CDPATH
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=package.sh
. "$here/package.sh"
# shellcheck source=../../scripts/targets.sh
. "$here/../../scripts/targets.sh"
# shellcheck source=../../packaging/sign.sh
. "$here/../../packaging/sign.sh"

mode=$1
dist=${2:-}

# refuses SOURCE_DIR: scripts/dist given a directory with a file of the
# user's in it, from a clone with a change that is not committed, with a
# CDPATH under which its own directory is a decoy's.
refuses() {
	mkdir -p "$scratch/out" "$scratch/decoy/scripts" "$scratch/tmp"
	echo mine >"$scratch/out/KEEPME"
	git clone -q "$1" "$scratch/clone"
	echo changed >>"$scratch/clone/README.md"
	(cd "$scratch/clone" && CDPATH=$scratch/decoy TMPDIR=$scratch/tmp bash scripts/dist --no-setup "$scratch/out") \
		>"$scratch/stdout" 2>"$scratch/err"
	expect "scripts/dist took a directory with another file in it" test $? != 0
	expect "it did not say why: $(cat "$scratch/err")" grep -q 'KEEPME, which is no release' "$scratch/err"
	expect "it did not say that uncommitted changes are left out: $(cat "$scratch/err")" \
		grep -q 'uncommitted changes are left out' "$scratch/err"
	expect "it wrote to stdout: $(cat "$scratch/stdout")" test ! -s "$scratch/stdout"
	expect "it changed the directory: $(ls -A "$scratch/out" | tr '\n' ' ')" \
		test "$(ls -A "$scratch/out")" = KEEPME -a "$(cat "$scratch/out/KEEPME")" = mine
	expect "it left $(ls -A "$scratch/tmp") in TMPDIR" test -z "$(ls -A "$scratch/tmp")"
}

# dist_run WHAT STATUS MESSAGE DIR ARG...: scripts/dist ARG... (TMPDIR and
# the rest set by the caller) ends with STATUS, and says MESSAGE (an
# extended regular expression) on stderr, or on stdout for the status 0;
# before anything is built (a cmake that the PATH names first says so),
# leaving DIR and TMPDIR as they were.
dist_run() {
	local what=$1 want=$2 message=$3 dir=$4 before tmp_before status stream=err
	shift 4
	before=$(listing "$dir")
	tmp_before=$(listing "${TMPDIR:-/tmp}")
	rm -f "$scratch/built"
	PATH=$scratch/bin:$PATH bash "$here/../../scripts/dist" --no-setup "$@" >"$scratch/out" 2>"$scratch/err"
	status=$?
	[ "$want" != 0 ] || stream=out
	expect "$what: status $status, not $want: $(cat "$scratch/err")" test "$status" = "$want"
	expect "$what: not said ('$message'): $(cat "$scratch/$stream")" grep -Eq "$message" "$scratch/$stream"
	expect "$what: cmake run" test ! -e "$scratch/built"
	same_tree "$what: DIR" "$before" "$dir"
	same_tree "$what: TMPDIR" "$tmp_before" "${TMPDIR:-/tmp}"
}

# refusals SOURCE_DIR, in a mount namespace of its own.
refusals() {
	local dir=$scratch/refused tmp=$scratch/tmp
	mkdir -p "$scratch/bin" "$dir" "$tmp" "$scratch/small" "$scratch/ro" "$scratch/cwd"
	printf '#!/bin/sh\necho "$@" >>"%s"\nexit 1\n' "$scratch/built" >"$scratch/bin/cmake"
	chmod 0755 "$scratch/bin/cmake"
	export TMPDIR=$tmp
	(cd "$scratch/cwd" && dist_run "--help" 0 '^usage: scripts/dist \[--no-setup\] \[DIR\]$' "$scratch/cwd" --help)
	expect "--help made $(ls -A "$scratch/cwd")" test -z "$(ls -A "$scratch/cwd")"
	dist_run "an option that is none" 2 'no option -x' "$dir" -x "$dir"
	dist_run "two directories" 2 '^usage: ' "$dir" "$dir" "$dir"

	# Another dist at work in DIR: this shell holds the lock, as it would.
	(
		publisher='test'
		# shellcheck source=../../packaging/publish.sh
		. "$here/../../packaging/publish.sh"
		publish_lock "$dir" "the dist of another test (process $$)"
		dist_run "a directory that another dist holds" 1 \
			"refused is being published into by the dist of another test \(process $$\): try again" "$dir" "$dir"
	)
	TMPDIR=$scratch/missing dist_run "a TMPDIR that is missing" 1 'TMPDIR \(.*/missing\) is no directory' \
		"$dir" "$dir"
	mount -t tmpfs -o size=8m daytest-small "$scratch/small"
	TMPDIR=$scratch/small dist_run "a TMPDIR of 8 MiB" 1 \
		'TMPDIR \(.*/small\) has 8 MiB free, and a release needs [0-9]+ MiB there' "$dir" "$dir"
	umount "$scratch/small"
	TMPDIR=$dir dist_run "a TMPDIR that is DIR" 1 'TMPDIR \(.*/refused\) is .*/refused, or inside it' "$dir" "$dir"
	mkdir "$dir/tmp"
	TMPDIR=$dir/tmp dist_run "a TMPDIR inside DIR" 1 'TMPDIR \(.*/refused/tmp\) is .*/refused, or inside it' \
		"$dir" "$dir"
	rmdir "$dir/tmp"
	mount -t tmpfs -o ro daytest-ro "$scratch/ro"
	dist_run "a read-only DIR" 1 'ro is not writable' "$scratch/ro" "$scratch/ro"
	dist_run "a DIR that cannot be made" 1 'cannot make .*/ro/below' "$scratch/ro" "$scratch/ro/below"
	umount "$scratch/ro"

	# The releaser's key (KEYS, tests/dist/support.py make_keys): a file that is
	# not there, one that is no key, a public key alone, two secret keys, and
	# a key with a passphrase, made here.
	local keys=$2 home
	mkdir -m 0700 "$scratch/passphrase"
	home=$(sign_link "$scratch/passphrase")
	gpg --homedir "$home" --batch --pinentry-mode loopback --passphrase secret --quick-gen-key 'with a passphrase' \
		ed25519 sign never 2>/dev/null
	gpg --homedir "$home" --batch --pinentry-mode loopback --passphrase secret --armor --export-secret-keys \
		>"$scratch/passphrase.asc"
	sign_unlink "$home"
	cat "$keys/release/secret.asc" "$keys/other/secret.asc" >"$scratch/two.asc"
	DAYTEST_SIGNING_KEY=$scratch/missing.asc dist_run "a key that is not there" 1 \
		'DAYTEST_SIGNING_KEY \(.*/missing.asc\) is no file that this user can read' "$dir" "$dir"
	DAYTEST_SIGNING_KEY=$here/../../README.md dist_run "a file that is no key" 1 \
		'DAYTEST_SIGNING_KEY \(.*/README.md\) holds no OpenPGP key that gpg can read' "$dir" "$dir"
	DAYTEST_SIGNING_KEY=$keys/release/daytest.asc dist_run "a public key" 1 \
		'DAYTEST_SIGNING_KEY \(.*/daytest.asc\) holds 0 secret keys' "$dir" "$dir"
	DAYTEST_SIGNING_KEY=$scratch/two.asc dist_run "two secret keys" 1 'DAYTEST_SIGNING_KEY \(.*/two.asc\) holds 2 secret keys' \
		"$dir" "$dir"
	DAYTEST_SIGNING_KEY=$scratch/passphrase.asc dist_run "a key with a passphrase" 1 \
		'DAYTEST_SIGNING_KEY \(.*/passphrase.asc\): gpg cannot sign with its key, which must have no passphrase' \
		"$dir" "$dir"
}

# refused WHAT CLONE MESSAGE: the clone's scripts/dist refuses its sources,
# saying MESSAGE, and leaves nothing behind.
refused() {
	local status want
	want=$( (ls -A "$scratch/out" 2>/dev/null; echo .daytest-lock) | sort -u | tr '\n' ' ')
	TMPDIR=$scratch/tmp bash "$2/scripts/dist" --no-setup "$scratch/out" 2>"$scratch/err"
	status=$?
	expect "$1: status $status, not 1" test "$status" = 1
	expect "$1: not said: $(cat "$scratch/err")" grep -q "$3" "$scratch/err"
	expect "$1: left $(ls -A "$scratch/out" | tr '\n' ' ') in DIR, not $want" \
		test "$(ls -A "$scratch/out" | sort | tr '\n' ' ')" = "$want"
	expect "$1: left $(ls -A "$scratch/tmp") in TMPDIR" test -z "$(ls -A "$scratch/tmp")"
	left "$scratch/tmp"
}

# sources SOURCE_DIR: a new version in a clone, refused for what its
# sources lack; the version is one that no CHANGELOG.md holds.
sources() {
	local clone=$scratch/clone version=99.0.0 earlier
	git clone -q "$1" "$clone"
	mkdir -p "$scratch/tmp"
	earlier=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' "$clone/CMakeLists.txt")
	sed -i "s/^  VERSION [0-9.]*\$/  VERSION $version/" "$clone/CMakeLists.txt"
	commit "$clone" "$version"
	refused "a version without its CHANGELOG.md entry" "$clone" \
		"CHANGELOG.md: its newest entry is $earlier's, not $version's: write what $version brings"
	sed -i "0,/^## /s//## $version - 2099-01-01\n\n- Whatever it brings.\n\n&/" "$clone/CHANGELOG.md"
	commit "$clone" "$version in CHANGELOG.md"
	refused "a version whose README names the earlier files" "$clone" \
		"README.md names the files of $earlier, not of $version"
	sed -i "s/daytest\([-_]\)$earlier/daytest\1$version/g" "$clone/README.md"
	commit "$clone" "$version in README.md"
	export DAYTEST_BASE_URL=https://elsewhere.example/daytest
	refused "a README that gives the repositories elsewhere than DAYTEST_BASE_URL" "$clone" \
		"README.md gives no repository at $DAYTEST_BASE_URL (DAYTEST_BASE_URL)"
	unset DAYTEST_BASE_URL
	# Signed, beside the repositories of the release before, a file of
	# which has changed since its SHA256SUMS.
	mkdir "$scratch/out/repo-$earlier"
	echo 'the key' >"$scratch/out/repo-$earlier/daytest.asc"
	(cd "$scratch/out/repo-$earlier" && sha256sum -- * >SHA256SUMS)
	echo 'changed' >>"$scratch/out/repo-$earlier/daytest.asc"
	DAYTEST_SIGNING_KEY=$2/release/secret.asc refused "the repositories of the release before, damaged" "$clone" \
		"$scratch/out/repo-$earlier, the repositories of the release before, does not verify"
}

# changelog_made WHAT STATUS MESSAGE FORMAT VERSION: packaging/lib.sh's
# changelog of $scratch/CHANGELOG.md for VERSION ends with STATUS; it says
# MESSAGE (an extended regular expression), or writes $scratch/made.
changelog_made() {
	local status
	bash -c '. "$1" && changelog "$2" "$3" "$4" "A Packager <packager@example.org>"' sh \
		"$here/../../packaging/lib.sh" "$4" "$scratch/CHANGELOG.md" "$5" >"$scratch/made" 2>"$scratch/err"
	status=$?
	expect "$1: status $status, not $2" test "$status" = "$2"
	[ -z "$3" ] || expect "$1: not said ('$3'): $(cat "$scratch/err")" grep -Eq "$3" "$scratch/err"
}

# changelogs: two entries, with an item that goes on, one with a blank line
# and a %, as Debian's and RPM's tools read them; then what is refused.
# (Not changelog, which is packaging/lib.sh's.)
changelogs() {
	local got
	printf '%s\n' '# Changelog' '' '## 1.1.0 - 2027-03-01' '' '- Two things:' '  one,' '' '  and 100% the other.' \
		'* Starred.' '' '## 1.0.0 - 2026-12-24' '' '- The first.' >"$scratch/CHANGELOG.md"
	changelog_made "a Debian changelog of two entries" 0 '' deb 1.1.0
	got=$(dpkg-parsechangelog -l "$scratch/made" --format rfc822 --all 2>&1 |
		awk '/^Version: / { v = $2 } /^Maintainer: / { m = substr($0, 13) } /^Timestamp: / { print v, $2, m }')
	expect "the Debian changelog, as dpkg-parsechangelog reads it: $got" test "$got" = \
		"1.1.0-1 $(date -u -d 2027-03-01 +%s) A Packager <packager@example.org>
1.0.0-1 $(date -u -d 2026-12-24 +%s) A Packager <packager@example.org>"
	expect "the Debian changelog's items: $(cat "$scratch/made")" grep -qx '  \* Two things:' "$scratch/made"
	expect "the Debian changelog's items: $(cat "$scratch/made")" grep -qx '    and 100% the other\.' "$scratch/made"
	changelog_made "an RPM changelog of two entries" 0 '' rpm 1.1.0
	printf '%s\n' 'Name: daytest' 'Version: 1.1.0' 'Release: 1' 'Summary: s' 'License: ISC' '%description' 'd' \
		'%changelog' >"$scratch/daytest.spec"
	cat "$scratch/made" >>"$scratch/daytest.spec"
	got=$(TZ=UTC rpmspec -q --qf '[%{CHANGELOGTIME:day} %{CHANGELOGNAME}|%{CHANGELOGTEXT}\n]' "$scratch/daytest.spec" 2>&1 |
		tr '\n' '~')
	expect "the RPM changelog, as rpmspec reads it: $got" test "$got" = \
		'Mon Mar 01 2027 A Packager <packager@example.org> - 1.1.0-1|- Two things:~  one,~  and 100% the other.~- Starred.~Thu Dec 24 2026 A Packager <packager@example.org> - 1.0.0-1|- The first.~'

	changelog_made "a version without its entry" 1 "CHANGELOG.md: its newest entry is 1.1.0's, not 1.2.0's" deb 1.2.0
	changelog_made "an earlier version" 1 "CHANGELOG.md: its newest entry is 1.1.0's, not 1.0.0's" rpm 1.0.0
	printf '%s\n' '# Changelog' '' 'No entry.' >"$scratch/CHANGELOG.md"
	changelog_made "no entry" 1 "CHANGELOG.md: no entry, '## 1.0.0 - YYYY-MM-DD', for 1.0.0" deb 1.0.0
	printf '%s\n' '## 1.0.0' '' '- The first.' >"$scratch/CHANGELOG.md"
	changelog_made "an entry without its day" 1 "CHANGELOG.md:1: '## 1.0.0' is no '## VERSION - YYYY-MM-DD'" deb 1.0.0
	printf '%s\n' '## 1.0.0 - 2026-02-30' >"$scratch/CHANGELOG.md"
	changelog_made "a day that is none" 1 "CHANGELOG.md:1: '## 1.0.0 - 2026-02-30' is no" rpm 1.0.0
	printf '%s\n' '## 1.0.0 - 2026-12-24' '' '- The first.' >"$scratch/CHANGELOG.md"
	changelog_made "another format" 1 'changelog: no format txt' txt 1.0.0
}

# signals SOURCE_DIR SIGNAL KEY: SIGNAL to scripts/dist, from the first cmake
# of its build, which then works on until it is stopped (a minute at most)
# and says whether the work directory was still there when it was. KILL
# goes to scripts/dist's whole process group, which runs no trap: the
# build's leader, told by the kernel, stops the build and removes its work
# after scripts/dist has gone.
signals() {
	local bin=$scratch/bin out=$scratch/out tmp=$scratch/tmp want group='' pid status
	case $2 in
	TERM) want=143 ;;
	INT) want=130 ;;
	KILL) want=137 group=- ;;
	*)
		fail "no signal $2"
		return
		;;
	esac
	mkdir -p "$bin" "$tmp"
	mkfifo "$scratch/never"
	{
		echo '#!/bin/bash'
		echo "trap 'if [ -d \"\$2\" ]; then echo there; else echo gone; fi >\"$scratch/work\"; exit 143' TERM"
		echo "echo \$\$ >\"$scratch/cmake.pid\""
		echo "kill -s $2 -- $group\"\$(cat \"$scratch/dist.pid\")\""
		echo "read -r -t 60 _ <>\"$scratch/never\""
		echo "echo 'never stopped' >\"$scratch/work\""
	} >"$bin/cmake"
	chmod 0755 "$bin/cmake"
	# In a process group of its own, which KILL may take whole.
	(cd "$1" && PATH=$bin:$PATH TMPDIR=$tmp DAYTEST_SIGNING_KEY=$3 setsid bash -c \
		'echo $$ >"$1"; exec env --default-signal=INT bash scripts/dist --no-setup "$2"' sh "$scratch/dist.pid" "$out") \
		2>"$scratch/err"
	status=$?
	expect "scripts/dist, sent SIG$2: status $status, not $want: $(cat "$scratch/err")" test "$status" = "$want"
	pid=$(cat "$scratch/cmake.pid" 2>/dev/null)
	# What scripts/dist did not wait for: the build's end, a minute at most.
	for _ in $(seq 600); do
		[ -d "/proc/${pid:-0}" ] || [ -n "$(ls -A "$tmp")" ] || break
		sleep 0.1
	done
	expect "the build's cmake, when it was stopped: $(cat "$scratch/work" 2>&1), not the work directory there" \
		test "$(cat "$scratch/work" 2>&1)" = there
	expect "the build's cmake still runs" test -n "$pid" -a ! -d "/proc/${pid:-0}"
	expect "the work directory left: $(ls -A "$tmp")" test -z "$(ls -A "$tmp")"
	expect "DIR holds $(ls -A "$out" | tr '\n' ' ')" test "$(ls -A "$out")" = .daytest-lock
	# The agent of the key's home too.
	left "$tmp"
}

# crlf_check CLONE WHAT: no CR in what CLONE's checkout reads as text, and
# its archive is the committed bytes.
crlf_check() {
	local refused crs
	expect "$2: git archive is not the committed bytes" cmp -s <(git -C "$1" -c core.autocrlf=true archive HEAD) \
		<(git -C "$1" -c core.autocrlf=false archive HEAD)
	refused=$(clone_rows "$1" preset 2>&1 >/dev/null)
	expect "$2: targets.txt refused: $refused" test -z "$refused"
	crs=$(git -C "$1" ls-files --eol | awk '$2 ~ /crlf|mixed/ && $3 != "attr/-text" { print $NF }' | head -n 5 | tr '\n' ' ')
	expect "$2: checked out with CRs: $crs" test -z "$crs"
}

# crlf_clone SOURCE_DIR [fails] (not crlf, which is packaging/lib.sh's)
crlf_clone() {
	local clone=$scratch/clone
	git clone -q -c core.autocrlf=true "$1" "$clone"
	if [ "${2:-}" = fails ]; then
		{
			git -C "$clone" rm -q .gitattributes
			commit "$clone" "no .gitattributes"
			git -C "$clone" rm -q -r --cached .
			git -C "$clone" reset -q --hard
		} 2>/dev/null
	fi
	crlf_check "$clone" "a clone with core.autocrlf=true"
}

# reproducible OTHER_DIR: another build's directory holds the same files
# as DIST_DIR, file for file and byte for byte, SHA256SUMS among them, and
# the same links; never DIST_DIR itself. Each may be a release, or a
# directory of them (but for the lock, which names its holder).
reproducible() {
	local other=$1 ours theirs name
	expect "$other is $dist: a build compared with itself" test ! "$dist" -ef "$other"
	ours=$(files "$dist")
	theirs=$(files "$other")
	expect "no file in $dist" test -n "$ours"
	expect "a second build elsewhere gave other files: $(diff <(echo "$ours") <(echo "$theirs") | grep '^[<>]' | tr '\n' ' ')" \
		test "$ours" = "$theirs"
	for name in $(comm -12 <(echo "$ours") <(echo "$theirs")); do
		if [ -L "$dist/$name" ]; then
			expect "a second build elsewhere gave another link $name: $(readlink "$other/$name")" \
				test "$(readlink "$dist/$name")" = "$(readlink "$other/$name")"
		elif cmp -s "$dist/$name" "$other/$name"; then
			pass
		else
			# Where in them: diffoscope takes them apart.
			fail "a second build elsewhere gave other bytes for $name:"
			diffoscope --text - "$dist/$name" "$other/$name" 2>&1 | head -n 60
		fi
	done
}

# files DIR: the files and links under DIR, one a line, sorted.
files() {
	(cd "$1" && find . \( -type f -o -type l \) ! -name .daytest-lock | sed 's|^\./||' | sort)
}

# The release: the files that targets.txt names, each kind's package of
# each target's architecture and the sources, and SHA256SUMS over them,
# which a user who downloaded one file checks as the README says, and its
# signature, and the Arch Linux packages' (the RPMs carry theirs); in
# every Linux package the users' README, README.md as the release's sources
# hold it, never the developers' guide; and in every package the ISC
# licence.
release() {
	local want names package rows packages
	rows=$(target_rows packages) || fail "targets.txt: no packages column read"
	want=$( (
		package_name source -
		for packages in $rows; do
			for package in ${packages//,/ }; do
				[ "$package" != - ] || continue
				package_name "${package%%:*}" "${package#*:}"
				[ "${package%%:*}" != arch ] || echo "$(package_name arch "${package#*:}").sig"
			done
		done
		echo SHA256SUMS
		echo SHA256SUMS.asc
	) | sort | tr '\n' ' ')
	names=$(cd "$dist" && ls | sort | tr '\n' ' ')
	expect "the release holds '$names', expected '$want'" test "$names" = "$want"
	expect "SHA256SUMS holds" sh -c "cd '$dist' && sha256sum --quiet --strict -c SHA256SUMS"
	sums_line "$here/../../README.md"
	for package in "$dist"/*.deb "$dist"/*.rpm "$dist"/*-linux-*.tar.gz; do
		expect "${package##*/}: its README is not README.md" \
			cmp -s <(package_readme "$package") <(tar -xzOf "$dist/$(package_name source -)" "daytest-$version/README.md")
	done
	for package in "$dist"/*; do
		case ${package##*/} in
		SHA256SUMS | SHA256SUMS.asc | *.sig) ;;
		*) carries_licence "$package" ;;
		esac
	done
}

# sums_line README: the README's line that checks a download against
# SHA256SUMS (its one sh block under '## Install'), run as it stands in a
# directory that holds SHA256SUMS and the one file of the release it names,
# by GNU's sh and tools and by BusyBox's sh with its sha256sum and grep: it
# says the file's name and OK; with the file damaged it fails, and says so.
sums_line() {
	local readme=$1 line name file tools=$scratch/busybox shell damaged out status want
	local -a blocks
	readme_blocks "$readme" '## Install'
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '## Install', expected 1" test ${#blocks[@]} = 1
	[ ${#blocks[@]} = 1 ] || return
	line=${blocks[0]%$'\n'}
	name=$(for file in "$dist"/*; do
		[[ $line != *"${file##*/}"* ]] || [ "${file##*/}" = SHA256SUMS ] || echo "${file##*/}"
	done)
	if [ -z "$name" ] || [ "$(wc -l <<<"$name")" != 1 ]; then
		fail "the line does not name one file of the release: $line"
		return
	fi
	mkdir -p "$tools"
	for file in sh sha256sum grep; do
		ln -s "$(command -v busybox)" "$tools/$file"
	done
	for shell in /bin/sh "$tools/sh"; do
		for damaged in no yes; do
			rm -rf "$scratch/one"
			mkdir "$scratch/one"
			cp "$dist/SHA256SUMS" "$dist/$name" "$scratch/one/"
			[ "$damaged" = no ] || echo >>"$scratch/one/$name"
			out=$(cd "$scratch/one" && env -i PATH="${shell%/sh}" "$shell" -c "$line" 2>&1)
			status=$?
			if [ "$damaged" = no ]; then
				want="$name: OK"
				expect "$shell: $line: status $status, '$out', expected '$want'" test "$status" = 0 -a "$out" = "$want"
			else
				expect "$shell: $line, with $name damaged: status $status, '$out'" \
					test "$status" != 0 -a "${out#"$name": FAILED}" != "$out"
			fi
		done
	done
}

# dos_names PACKAGE...: every name in the packages is one that DOS keeps as it
# is: at most eight characters, and three after one dot, in upper case.
dos_names() {
	local package name part parts
	for package; do
		expect "$package: no file in it" test -n "$(package_files "$package")"
		while IFS= read -r name; do
			IFS=/ read -ra parts <<<"$name"
			for part in "${parts[@]}"; do
				[[ $part =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || {
					fail "${package##*/}: $name: $part is no 8.3 name"
					continue 2
				}
			done
			pass
		done < <(package_files "$package")
	done
}

# package_readme PACKAGE: the README in a Linux package.
package_readme() {
	case $1 in
	*.deb) dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/daytest/README.md.gz | gunzip ;;
	*.rpm) rpm2cpio "$1" | cpio -i --quiet --to-stdout ./usr/share/doc/daytest/README.md ;;
	*.tar.gz) tar -xzOf "$1" "$(basename "$1" .tar.gz)/share/doc/daytest/README.md" ;;
	esac
}

# dos_text FILE...: CR LF at the end of every line, the last one too, and no
# CR or LF anywhere else; plain ASCII; at most 80 columns.
dos_text() {
	local file rest
	for file; do
		# What is left with every CR LF taken out, and a dot after it, which
		# keeps a last bare LF from being dropped.
		if ! rest=$(LC_ALL=C sed -z 's/\r\n//g' "$file" && echo .); then
			fail "$file: sed could not read it"
		elif [[ $rest == *[$'\r\n']* ]]; then
			fail "$file: a line that does not end with CR LF, or a CR that ends no line"
		elif [ "$(tail -c 2 "$file" | od -An -tx1)" != ' 0d 0a' ]; then
			fail "$file: the last line does not end with CR LF"
		else
			pass
		fi
		expect "$file: a byte outside printable ASCII" test "$(LC_ALL=C grep -c $'[^\t\r -~]' "$file")" = 0
		expect "$file: a line over 80 columns" test "$(tr -d '\r' <"$file" | awk 'length > 80' | wc -l)" = 0
	done
}

texts() {
	mkdir -p "$scratch/windows" "$scratch/freedos" "$scratch/floppy"
	local arch
	for arch in x86_64 x86; do
		unzip -q "$dist/$(package_name windows $arch)" -d "$scratch/windows"
	done
	unzip -q "$dist/$(package_name freedos -)" -d "$scratch/freedos"
	mcopy -i "$dist/$(package_name floppy -)" '::*.TXT' '::*.BAT' "$scratch/floppy/"
	dos_text "$scratch"/windows/*/*.TXT "$scratch"/freedos/APPINFO/* "$scratch"/freedos/DOC/DAYTEST/* \
		"$scratch"/floppy/*
}

# The README's lines in a throwaway root (throwaway_root).
install_lines() {
	expect "the README's lines in a throwaway root" throwaway_root "$here/dist.sh" in-root "$dist" "$1" "$version"
}

# run_lines WHAT BLOCK [+e]: the README's BLOCK of lines as a user runs them,
# in the work directory, stopping at the first that fails (with +e, on to
# the end, for a block whose program answers 1); a user answers yes to the
# question that apt asks before it removes a package.
run_lines() {
	local status
	(cd "$work" && env -i PATH="$PATH" HOME=/root bash "${3:--e}" -c "$2") < <(echo y) >"$work/log" 2>&1
	status=$?
	expect "$1: status $status: $(tail -n 5 "$work/log")" test "$status" = 0
}

# installed_as PATH PAGE: the programs are found on the PATH at PATH, and
# man finds dayofmonth(1) at PAGE.
installed_as() {
	local page
	expect "dayofmonth found at '$(command -v dayofmonth)', expected $1" test "$(command -v dayofmonth)" = "$1"
	page=$(man -w dayofmonth 2>/dev/null)
	expect "man -w dayofmonth: '$page', expected $2" test -n "$page" -a "$(readlink -f "$page")" = "$2"
}

# prefix KIND: /usr/local, a new tmpfs over the throwaway root's, as
# Debian's base-files makes it on a new system (stock), empty, or stock with
# another program's manual page in share/man/man1 (beside).
prefix() {
	mount -t tmpfs -o mode=0755 daytest-prefix /usr/local
	case $1 in
	empty) ;;
	*)
		DPKG_ROOT='' sh /var/lib/dpkg/info/base-files.postinst configure >/dev/null
		expect "base-files made no /usr/local/share/man" test -d /usr/local/share/man
		;;
	esac
	if [ "$1" = beside ]; then
		mkdir -p /usr/local/share/man/man1
		echo '.TH OTHER 1' >/usr/local/share/man/man1/other.1
	fi
}

# In the throwaway root, as root: apt installs the .deb and removes it. The
# tarball's programs run where it is unpacked; its lines install them into
# /usr/local and remove them, where /usr/local is stock, empty, and beside
# another manual page, leaving it as they found it; and for one user, into
# ~/.local, where that user's ~/.profile and man find them, the removal
# leaving no file.
in_root() {
	local readme=$1 before kind want changes
	local -a blocks
	work=$scratch/work
	export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
	mkdir -p "$work"
	cp "$dist/daytest_${version}-1_amd64.deb" "$dist/daytest-$version-linux-x86_64.tar.gz" "$work/"
	sudo_stand_in

	readme_blocks "$readme" '### Debian, Ubuntu, Raspberry Pi OS'
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '### Debian, Ubuntu, Raspberry Pi OS', expected 2" \
		test ${#blocks[@]} = 2
	if [ ${#blocks[@]} = 2 ]; then
		before=$(listing /usr /etc)
		run_lines "the .deb's install lines" "${blocks[0]}"
		installed_as /usr/bin/dayofmonth /usr/share/man/man1/dayofmonth.1.gz
		run_lines "the .deb's remove lines" "${blocks[1]}"
		same_tree "the .deb's remove lines" "$before" /usr /etc
	fi

	readme_blocks "$readme" '### Any Linux: the tarball'
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '### Any Linux: the tarball', expected 5" \
		test ${#blocks[@]} = 5
	[ ${#blocks[@]} = 5 ] || return
	want=$(sed -n 's/.* # prints //p' <<<"${blocks[0]}")
	run_lines "the tarball's lines that unpack it and run a program" "${blocks[0]}" +e
	expect "the unpacked program printed '$(cat "$work/log")', expected '$want'" \
		test -n "$want" -a "$(cat "$work/log")" = "$want"
	for kind in stock empty beside; do
		prefix "$kind"
		before=$(listing /usr/local)
		run_lines "the tarball's install lines, /usr/local $kind" "${blocks[1]}"
		installed_as /usr/local/bin/dayofmonth /usr/local/share/man/man1/dayofmonth.1.gz
		expect "/usr/local/bin/dayofweek is not the tarball's" \
			cmp -s /usr/local/bin/dayofweek "$work/daytest-$version-linux-x86_64/bin/dayofweek"
		run_lines "the tarball's remove lines, /usr/local $kind" "${blocks[2]}"
		same_tree "the tarball's remove lines, /usr/local $kind" "$before" /usr/local
	done

	# A new home, as root's in the throwaway root.
	mount -t tmpfs -o mode=0700 daytest-home /root
	before=$(listing /root)
	run_lines "the tarball's install lines for one user" "${blocks[3]}"
	want=/root/.local/bin/dayofmonth
	expect "for one user, ~/.profile puts dayofmonth at '$(profile_finds)', expected $want" \
		test "$(profile_finds)" = "$want"
	PATH=/root/.local/bin:$PATH installed_as "$want" /root/.local/share/man/man1/dayofmonth.1.gz
	run_lines "the tarball's remove lines for one user" "${blocks[4]}"
	changes=$(diff <(cat <<<"$before") <(listing /root) | grep '^[<>]' | grep -v '^> /root/\.local[^ ]* d ' |
		head -n 5 | tr '\n' ' ')
	expect "the tarball's remove lines for one user: changed $changes" test -z "$changes"
}

# profile_finds: where dayofmonth is in a login shell of root's, with the
# PATH that ~/.profile as Debian gives it makes.
profile_finds() {
	env -i HOME=/root PATH=/usr/bin:/bin sh -c '. /etc/skel/.profile >/dev/null 2>&1; command -v dayofmonth'
}

# Every mode ends with the closing count.
case $mode in
refuses) refuses "$2" ;;
refusals) refusals "$2" "$3" ;;
sources) sources "$2" "$3" ;;
changelog) changelogs ;;
signals) signals "$2" "$3" "$4" ;;
crlf) crlf_clone "$2" ;;
crlf-fails) crlf_clone "$2" fails ;;
reproducible) reproducible "$3" ;;
release | texts) version=$3 "$mode" ;;
dos-names) dos_names "${@:2}" ;;
screen) screen "$2" ;;
text) dos_text "${@:2}" ;;
install-lines) version=$4 install_lines "$3" ;;
in-root) version=$4 in_root "$3" ;;
*) fail "unknown mode $mode" ;;
esac
finish
