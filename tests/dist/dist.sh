#!/bin/bash
# The release as a whole: how scripts/dist makes it and what it holds. Each
# package's own checks are its kind's (packaging/KIND/check.sh).
#
# usage: dist.sh MODE DIST_DIR [ARGS]
#   elsewhere SOURCE_DIR OTHER_DIR   scripts/dist from a clone of SOURCE_DIR
#                                    in OTHER_DIR, on a tmpfs of its own
#                                    (whose directories list their files in
#                                    another order), under umask 077, as
#                                    another user on a host of another name,
#                                    into OTHER_DIR/dist
#   refuses SOURCE_DIR               scripts/dist refuses a directory that
#                                    holds another file, and leaves it be
#   reproducible DIST_DIR OTHER_DIR  the same files, byte for byte, in two
#                                    directories
#   release DIST_DIR                 the release holds the packages that
#                                    targets.txt names and SHA256SUMS, which
#                                    holds; each Linux package's README
#   texts DIST_DIR                   DOS and Windows texts: CRLF, ASCII, 80 columns
#   publish DIST_DIR                 packaging/publish.sh moves the release
#                                    into the directories a user may give,
#                                    and refuses the others, unchanged
#   full-disk DIST_DIR               on a file system too small for it, the
#                                    move fails and leaves an earlier
#                                    release as it was
#   dos-names PACKAGE...             every name in the packages an 8.3 name
#   screen FILE                      the text fits one 80x25 DOS screen
#   text FILE...                     the texts are DOS texts, as texts checks them
#   install-lines DIST_DIR README    README's install and remove lines of the
#                                    .deb and the tarball, run as they stand
#                                    in a throwaway root
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=package.sh
. "$here/package.sh"
# shellcheck source=../../scripts/targets.sh
. "$here/../../scripts/targets.sh"

mode=$1
dist=${2:-}

# with_release FUNCTION ARG...: FUNCTION run on the release in DIST_DIR,
# with its version (from the amd64 .deb's name) in version.
with_release() {
	version=$(sed -n 's/^daytest_\(.*\)-1_amd64\.deb$/\1/p' < <(ls "$dist"))
	if [ -z "$version" ]; then
		fail "no daytest_VERSION-1_amd64.deb in $dist"
		return
	fi
	"$@"
}

# elsewhere SOURCE_DIR OTHER_DIR: the second build, which must give the
# same bytes: another path, another zone and locale, and another order of
# the files in every directory. An ext4 directory lists its files in the
# order of their names' hashes, a tmpfs one in the order they were made, so
# a listing that is not sorted comes out differently.
elsewhere() {
	local source=$1 other=$2
	rm -rf "$other"
	mkdir -p "$other"
	# As another user (nobody's uid, which owns the clone and all it makes),
	# on a host of another name, in a mount and UTS namespace of its own: the
	# tmpfs over /mnt, which that user can reach whatever the modes of the
	# directories above this tree.
	unshare --mount --uts --propagation private sh -c '
		mount -t tmpfs daytest-elsewhere /mnt && hostname elsewhere.example &&
		git clone -q "$2" /mnt/clone && mkdir /mnt/home /mnt/tmp /mnt/out &&
		chown -R 65534:65534 /mnt && umask 077 &&
		setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/mnt/home USER=nobody \
			TMPDIR=/mnt/tmp TZ=Pacific/Chatham LC_ALL=C.UTF-8 \
			bash /mnt/clone/scripts/dist --no-setup /mnt/out &&
		cp -a /mnt/out "$1/dist" && chown -R 0:0 "$1/dist"' sh "$other" "$source"
	expect "scripts/dist as another user on another host, in a clone on a tmpfs" test $? = 0
}

# refuses SOURCE_DIR: scripts/dist given a directory with a file of the
# user's in it, from a clone with a change that is not committed.
refuses() {
	mkdir -p "$scratch/out"
	echo mine >"$scratch/out/KEEPME"
	git clone -q "$1" "$scratch/clone"
	echo changed >>"$scratch/clone/README.md"
	bash "$scratch/clone/scripts/dist" --no-setup "$scratch/out" 2>"$scratch/err"
	expect "scripts/dist took a directory with another file in it" test $? != 0
	expect "it did not say why: $(cat "$scratch/err")" grep -q 'KEEPME, which is no release file' "$scratch/err"
	expect "it did not say that uncommitted changes are left out: $(cat "$scratch/err")" \
		grep -q 'uncommitted changes are left out' "$scratch/err"
	expect "it changed the directory: $(ls "$scratch/out" | tr '\n' ' ')" \
		test "$(ls -A "$scratch/out")" = KEEPME -a "$(cat "$scratch/out/KEEPME")" = mine
}

# earlier DIR: an earlier release in DIR, as a user keeps it: 0.9.0's
# packages under their own names, and the names that every release writes
# (the DOS packages, SHA256SUMS) with 0.9.0's bytes.
earlier() {
	mkdir -p "$1"
	echo 'an earlier floppy' >"$1/DAYTEST.IMG"
	echo 'an earlier FreeDOS package' >"$1/daytest.zip"
	echo 'an earlier Debian package' >"$1/daytest_0.9.0-1_amd64.deb"
	echo 'an earlier zip' >"$1/daytest-0.9.0-windows-x86.zip"
	(cd "$1" && sha256sum -- * >SHA256SUMS)
}

# snapshot DIR: every name in DIR with its type and bytes' sum.
snapshot() {
	(cd "$1" && find . -printf '%p %y\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# publish_into WHAT DIR EXPECTED: packaging/publish.sh moves the release in
# DIST_DIR into DIR, which it must (EXPECTED 0) or must refuse (1), leaving
# DIR as it was; where it moves, the release's files are all there, DIR's
# other files as they were, SHA256SUMS verifies and no staging is left.
publish_into() {
	local what=$1 dir=$2 expected=$3 before sums status file changed=
	before=$(snapshot "$dir" 2>/dev/null)
	sums=$(cd "$dir" 2>/dev/null && find . -maxdepth 1 -type f -exec sha256sum {} +)
	bash "$here/../../packaging/publish.sh" move "$dist" "$dir" 2>"$scratch/err"
	status=$?
	if [ "$expected" = 1 ]; then
		expect "$what: published, status $status" test "$status" != 0
		expect "$what: not said why: $(cat "$scratch/err")" grep -q 'scripts/dist: ' "$scratch/err"
		expect "$what: changed" test "$(snapshot "$dir" 2>/dev/null)" = "$before"
		return
	fi
	expect "$what: status $status: $(cat "$scratch/err")" test "$status" = 0
	expect "$what: SHA256SUMS does not hold" sh -c "cd '$dir' && sha256sum --quiet --strict -c SHA256SUMS"
	for file in "$dist"/* "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
		[ -e "$file" ] || continue
		file=${file##*/}
		if [ -e "$dist/$file" ]; then
			cmp -s "$dist/$file" "$dir/$file" || changed+="$file (not the release's) "
		elif ! grep -qxF "$(cd "$dir" && sha256sum "./$file")" <<<"$sums"; then
			changed+="$file (not as it was) "
		fi
	done
	expect "$what: $changed" test -z "$changed"
}

# publish: into the directories a user may give, and those it must refuse.
publish() {
	local dir=$scratch/dirs
	mkdir -p "$dir/empty" "$dir/with space" "$dir/mine" "$dir/dots"
	publish_into "an empty directory" "$dir/empty" 0
	publish_into "a missing directory" "$dir/missing" 0
	publish_into "a path with a space" "$dir/with space" 0
	earlier "$dir/earlier"
	publish_into "a directory with an earlier release" "$dir/earlier" 0
	publish_into "the same release again" "$dir/earlier" 0
	ln -s empty "$dir/link"
	publish_into "a link to a directory" "$dir/link" 0
	echo mine >"$dir/mine/daytest-mine.zip"
	publish_into "a directory with a zip of the user's" "$dir/mine" 1
	echo mine >"$dir/dots/..keep"
	publish_into "a directory with ..keep" "$dir/dots" 1
	ln -s nowhere "$dir/dangling"
	publish_into "a link to nothing" "$dir/dangling" 1
	expect "the link to nothing was changed" test "$(readlink "$dir/dangling")" = nowhere -a ! -e "$dir/nowhere"
}

# full_disk: a release moved into a directory on a file system too small for
# it, which holds an earlier release: it fails, and leaves that release as it
# was, verifying, with nothing of its own left.
full_disk() {
	local top=$scratch/small size
	size=$(du -sk "$dist" | cut -f1)
	mkdir -p "$top"
	export -f earlier snapshot
	unshare --mount --propagation private bash -c '
		mount -t tmpfs -o size=$(($3 / 2 + 256))k daytest-full "$1" || exit 2
		earlier "$1/dist"
		before=$(snapshot "$1/dist")
		bash "$5" move "$2" "$1/dist" 2>"$4" && { echo "FAIL: moved into a full file system"; exit 1; }
		grep -q "No space left on device" "$4" || { echo "FAIL: not for want of space: $(cat "$4")"; exit 1; }
		[ "$(snapshot "$1/dist")" = "$before" ] || { echo "FAIL: the earlier release changed"; exit 1; }
		(cd "$1/dist" && sha256sum --quiet --strict -c SHA256SUMS) || { echo "FAIL: the earlier release does not verify"; exit 1; }
		' sh "$top" "$dist" "$size" "$scratch/err" "$here/../../packaging/publish.sh"
	expect "a release moved into a full file system" test $? = 0
	rmdir "$top"
}

# reproducible OTHER_DIR: another build's directory holds the same files as
# DIST_DIR, file for file and byte for byte, SHA256SUMS among them; never
# DIST_DIR itself.
reproducible() {
	local other=$1 ours theirs name
	expect "$other is $dist: a build compared with itself" test ! "$dist" -ef "$other"
	ours=$(ls -A "$dist")
	theirs=$(ls -A "$other")
	expect "no file in $dist" test -n "$ours"
	expect "a second build elsewhere gave other files: $(diff <(echo "$ours") <(echo "$theirs") | grep '^[<>]' | tr '\n' ' ')" \
		test "$ours" = "$theirs"
	for name in $(comm -12 <(echo "$ours") <(echo "$theirs")); do
		if cmp -s "$dist/$name" "$other/$name"; then
			pass
		else
			# Where in them: diffoscope takes them apart.
			fail "a second build elsewhere gave other bytes for $name:"
			diffoscope --text - "$dist/$name" "$other/$name" 2>&1 | head -n 60
		fi
	done
}

# The release: the files that targets.txt names, each kind's package of
# each target's architecture and the sources, and SHA256SUMS over them,
# which a user who downloaded one file checks as the README says; and in
# every Linux package the users' README, README.md as it is committed,
# never the developers' guide.
release() {
	local want names package
	want=$( (
		package_name source -
		target_rows | while read -r _ _ _ _ _ _ _ _ packages _; do
			for package in ${packages//,/ }; do
				[ "$package" != - ] || continue
				package_name "${package%%:*}" "${package#*:}"
			done
		done
		echo SHA256SUMS
	) | sort | tr '\n' ' ')
	names=$(cd "$dist" && ls | sort | tr '\n' ' ')
	expect "the release holds '$names', expected '$want'" test "$names" = "$want"
	expect "SHA256SUMS holds" sh -c "cd '$dist' && sha256sum --quiet --strict -c SHA256SUMS"
	mkdir -p "$scratch/one"
	cp "$dist/SHA256SUMS" "$dist/$(package_name freedos -)" "$scratch/one/"
	expect "sha256sum -c --ignore-missing with one file" \
		sh -c "cd '$scratch/one' && sha256sum --quiet -c --ignore-missing SHA256SUMS"
	for package in "$dist"/*.deb "$dist"/*.rpm "$dist"/*-linux-*.tar.gz; do
		expect "${package##*/}: its README is not README.md" \
			cmp -s <(package_readme "$package") <(git -C "$here/../.." show HEAD:README.md)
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

# screen FILE: the text shows whole on an 80x25 DOS screen after the TYPE
# line that shows it, with the blank line and the prompt that follow: 22
# lines at most, of 79 columns at most (a line of 80 fills the row, and its
# line end leaves a blank row below it).
screen() {
	local lines widest
	lines=$(tr -d '\r' <"$1" | wc -l)
	widest=$(tr -d '\r' <"$1" | awk '{ if (length > m) m = length } END { print m + 0 }')
	expect "${1##*/}: $lines lines, more than the 22 that one screen shows" test "$lines" -le 22
	expect "${1##*/}: a line of $widest columns, more than 79" test "$widest" -le 79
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

# readme_blocks README HEADING: the sh blocks of the README's section that
# opens with the line HEADING, into the array blocks.
readme_blocks() {
	local line block=''
	blocks=()
	while IFS= read -r line; do
		if [ "$line" = @@ ]; then
			blocks+=("$block")
			block=
		else
			block+=$line$'\n'
		fi
	done < <(awk -v heading="$2" '
		/^```/ {
			if (open) { if (take) print "@@"; open = 0 }
			else { open = 1; take = mine && substr($0, 4) == "sh" }
			next
		}
		open { if (take) print; next }
		/^#+ / { mine = $0 == heading }' "$1")
}

# The README's lines in a throwaway root: the host's own file system seen
# through an overlay whose changes go to a tmpfs, in a mount namespace of
# its own, so that what they install and remove leaves the host as it was.
install_lines() {
	local top=$scratch/root
	mkdir -p "$top"
	expect "the README's lines in a throwaway root" unshare --mount --propagation private sh -c '
		mount -t tmpfs daytest-root "$1" && mkdir "$1/upper" "$1/work" "$1/root" &&
		mount -t overlay daytest-root -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$1/root" &&
		mount --rbind /dev "$1/root/dev" && mount -t tmpfs daytest-shm "$1/root/dev/shm" &&
		mount -t proc proc "$1/root/proc" &&
		exec chroot "$1/root" env TMPDIR=/var/tmp bash "$2" in-root "$3" "$4"' sh "$top" "$here/dist.sh" "$dist" "$1"
}

# listing DIR...: every name under the DIRs with its type and mode, sorted.
listing() {
	find "$@" -printf '%p %y %m\n' 2>/dev/null | sort
}

# run_lines WHAT BLOCK: the README's BLOCK of lines as a user runs them, in
# the work directory, stopping at the first that fails; a user answers yes
# to the question that apt asks before it removes a package.
run_lines() {
	local status
	(cd "$work" && env -i PATH="$PATH" HOME=/root bash -e -c "$2") < <(echo y) >"$work/log" 2>&1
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

# same_tree WHAT BEFORE DIR...: the DIRs hold what BEFORE listed (listing).
same_tree() {
	local what=$1 before=$2 changes
	shift 2
	changes=$(diff <(cat <<<"$before") <(listing "$@") | grep '^[<>]' | head -n 5 | tr '\n' ' ')
	expect "$what: left $changes" test -z "$changes"
}

# In the throwaway root, as root: apt installs the .deb and removes it; the
# tarball's lines install and remove its programs where /usr/local/share/man
# is missing, then beside another manual page. Each leaves the tree as it
# found it.
in_root() {
	local readme=$1 before other
	local -a blocks
	work=$scratch/work
	export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
	mkdir -p "$work"
	cp "$dist/daytest_${version}-1_amd64.deb" "$dist/daytest-$version-linux-x86_64.tar.gz" "$work/"
	# The test is root already: where there is no sudo, a stand-in runs the
	# command.
	if ! command -v sudo >/dev/null; then
		printf '#!/bin/sh\nexec "$@"\n' >/usr/sbin/sudo
		chmod 0755 /usr/sbin/sudo
	fi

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
	expect "${readme##*/}: ${#blocks[@]} sh blocks under '### Any Linux: the tarball', expected 2" \
		test ${#blocks[@]} = 2
	[ ${#blocks[@]} = 2 ] || return
	rm -rf /usr/local/share/man
	for other in '' /usr/local/share/man/man1/other.1; do
		if [ -n "$other" ]; then
			mkdir -p "${other%/*}"
			echo '.TH OTHER 1' >"$other"
		fi
		before=$(listing /usr/local)
		run_lines "the tarball's install lines${other:+ beside $other}" "${blocks[0]}"
		installed_as /usr/local/bin/dayofmonth /usr/local/share/man/man1/dayofmonth.1.gz
		expect "/usr/local/bin/dayofweek is not the tarball's" \
			cmp -s /usr/local/bin/dayofweek "$work/daytest-$version-linux-x86_64/bin/dayofweek"
		run_lines "the tarball's remove lines${other:+ beside $other}" "${blocks[1]}"
		same_tree "the tarball's remove lines${other:+ beside $other}" "$before" /usr/local
	done
}

# Every mode ends with the closing count.
case $mode in
elsewhere) elsewhere "$2" "$3" ;;
refuses) refuses "$2" ;;
reproducible) reproducible "$3" ;;
release | texts) with_release "$mode" ;;
publish) publish ;;
full-disk) full_disk ;;
dos-names) dos_names "${@:2}" ;;
screen) screen "$2" ;;
text) dos_text "${@:2}" ;;
install-lines) install_lines "$3" ;;
in-root) with_release in_root "$3" ;;
*) fail "unknown mode $mode" ;;
esac
finish
