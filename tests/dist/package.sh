# shellcheck shell=bash disable=SC2034 # the checks that source it use them
# Shared by the packages' checks (packaging/KIND/check.sh) and dist.sh: the
# end-to-end library (tests/e2e/lib/lib.sh, with its counts and scratch), and
# what a package holds. A check sources it with its own arguments,
#   MODE DIST ARCH VERSION [ROOT]
# which it sets as mode, dist, arch, version and root; e2e is the end-to-end
# tests' folder.
unset CDPATH
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && pwd)
# shellcheck source=tests/e2e/lib/lib.sh
. "$e2e/lib/lib.sh"
# shellcheck source=packaging/lib.sh
. "$e2e/../../packaging/lib.sh"
mode=${1:-} dist=${2:-} arch=${3:-} version=${4:-} root=${5:-}

# package_files PACKAGE: the files in a package, not its directories, one a
# line, sorted.
package_files() {
	case $1 in
	*.deb) dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' ;;
	*.tar.gz) tar -tzvf "$1" | awk '$1 !~ /^d/ { print $6 }' ;;
	*.zip) unzip -Z1 "$1" | grep -v '/$' ;;
	*.img) mdir -i "$1" -b :: | sed 's|^::/||' ;;
	*.rpm) rpm -qlvp "$1" | awk '$1 !~ /^d/ { print substr($NF, 2) }' ;;
	# msiextract names a 32-bit package's folder under Program Files/, a
	# 64-bit one's (ProgramFiles64Folder) at the top.
	*.msi) msiextract -l "$1" | sed 's|^Program Files/||' ;;
	esac | sort
}

# package_has KIND ARCH [PACKAGE]: the package (KIND's of ARCH, in dist)
# holds exactly the files of packaging/KIND/files.txt.
package_has() {
	local package=${3:-$dist/$(package_name "$1" "$2")} want got
	want=$(sed "s/@VERSION@/$version/g; s/@ARCH@/$2/g" \
		"$(dirname "${BASH_SOURCE[0]}")/../../packaging/$1/files.txt" | sort | tr '\n' ' ')
	got=$(package_files "$package" | tr '\n' ' ')
	expect "${package##*/} holds '$got', expected '$want'" test -n "$got" -a "$got" = "$want"
}

# history [CHANGELOG]: the changelog that the packages must carry, CHANGELOG
# or else HEAD's CHANGELOG.md, as a file.
history() {
	if [ -n "${1:-}" ]; then
		printf '%s\n' "$1"
	else
		git -C "$(dirname "${BASH_SOURCE[0]}")/../.." show HEAD:CHANGELOG.md >"$scratch/CHANGELOG.md"
		printf '%s\n' "$scratch/CHANGELOG.md"
	fi
}

# changelog_entries CHANGELOG: the entries of a CHANGELOG.md, newest first,
# as 'VERSION DATE' lines.
changelog_entries() {
	sed -n 's/^## \([0-9.]*\) - \([0-9-]*\)$/\1 \2/p' "$1"
}

# changelog_has WHAT TEXT CHANGELOG: every item of CHANGELOG's entries, its
# lines joined, is in TEXT, the white space of both squeezed alike.
changelog_has() {
	local text item
	text=$(tr -s ' \n' ' ' <<<"$2")
	while IFS= read -r item; do
		expect "$1 lacks '$item'" test -n "$item" -a -z "${text##*"$item"*}"
	done < <(awk '
		/^## / { on = 1; next }
		!on { next }
		/^[-*] / { if (item != "") print item; item = substr($0, 3); next }
		/^ *$/ { if (item != "") print item; item = ""; next }
		{ sub(/^ +/, ""); item = item " " $0 }
		END { if (item != "") print item }' "$3" | tr -s ' ')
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

# unpack PACKAGE DIR: the package's files under DIR, unpacked by its
# format's own tools.
unpack() {
	mkdir -p "$2" || return
	case $1 in
	*.deb) dpkg-deb -x "$1" "$2" ;;
	*.rpm) rpm2cpio "$1" | (cd "$2" && cpio -idm --quiet) ;;
	*.tar.gz | *.pkg.tar.zst) bsdtar -xf "$1" -C "$2" ;;
	*.zip) unzip -q "$1" -d "$2" ;;
	*.msi) msiextract -C "$2" "$1" >/dev/null ;;
	*.img) mcopy -s -i "$1" '::*' "$2/" ;;
	*) return 1 ;;
	esac
}

# words FILE: the words of a licence text, white space squeezed, without
# the CRs of a DOS text or the ' .' lines that part a Debian copyright
# file's paragraphs.
words() {
	tr -d '\r' <"$1" | sed '/^ \.$/d' | tr -s ' \t\n' ' ' | sed 's/^ //; s/ $//'
}

# carries_licence PACKAGE: a file of the package, its LICENSE, LICENSE.TXT or
# Debian copyright, holds the ISC licence's grant and disclaimer in the
# words of LICENSE, whatever the kind's own file list says.
carries_licence() {
	local dir=$scratch/licence/${1##*/} want file found=0
	want=$(sed -n '/^Permission/,$p' "$(dirname "${BASH_SOURCE[0]}")/../../LICENSE" | words /dev/stdin)
	if ! unpack "$1" "$dir"; then
		fail "${1##*/}: cannot unpack it"
		return
	fi
	while IFS= read -r -d '' file; do
		[[ $(words "$file") == *"$want"* ]] && found=1
	done < <(find "$dir" -type f \( -name LICENSE -o -name LICENSE.TXT -o -name copyright \) -print0)
	expect "${1##*/} carries no ISC licence (LICENSE, LICENSE.TXT or copyright)" test "$found" = 1
	rm -rf "$dir"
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

# commit CLONE MESSAGE: what is changed in CLONE, committed.
commit() {
	git -C "$1" -c user.name=test -c user.email=test@example.org commit -q -a -m "$2"
}

# clone_rows CLONE COLUMN...: the COLUMNs of the rows of the clone's
# targets.txt, as its reader gives them.
clone_rows() {
	# shellcheck source=../../scripts/targets.sh
	(. "$1/scripts/targets.sh" && target_rows "${@:2}")
}

# listing DIR...: every name under the DIRs with its type, mode, owner and
# group, and where a link points, sorted.
listing() {
	find "$@" -printf '%p %y %m %U:%G %l\n' 2>/dev/null | sort
}

# same_tree WHAT BEFORE DIR...: the DIRs hold what BEFORE listed (listing).
same_tree() {
	local what=$1 before=$2 changes
	shift 2
	# Both through a here-string, which ends an empty listing with a line
	# as it ends the other.
	changes=$(diff <(cat <<<"$before") <(cat <<<"$(listing "$@")") | grep '^[<>]' | head -n 5 | tr '\n' ' ')
	expect "$what: changed $changes" test -z "$changes"
}

# throwaway_root SCRIPT ARG...: bash SCRIPT ARG... as root in a throwaway
# root: the host's own file system seen through an overlay whose changes go
# to a tmpfs, in a mount namespace of its own, so that what it installs and
# removes leaves the host as it was; and in a PID namespace of its own,
# whose processes (the agents that gpg starts, say) end with it.
throwaway_root() {
	local top=$scratch/root
	mkdir -p "$top"
	unshare --mount --pid --fork --propagation private sh -c '
		mount -t tmpfs daytest-root "$1" && mkdir "$1/upper" "$1/work" "$1/root" &&
		mount -t overlay daytest-root -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$1/root" &&
		mount --rbind /dev "$1/root/dev" && mount -t tmpfs daytest-shm "$1/root/dev/shm" &&
		mount -t proc proc "$1/root/proc" && root=$1/root && shift &&
		exec chroot "$root" env TMPDIR=/var/tmp bash "$@"' sh "$top" "$@"
}

# sudo_stand_in: in a throwaway root, where the test is root already, a
# sudo that runs the command, if there is none.
sudo_stand_in() {
	if ! command -v sudo >/dev/null; then
		printf '#!/bin/sh\nexec "$@"\n' >/usr/sbin/sudo
		chmod 0755 /usr/sbin/sudo
	fi
}

# left DIR: no process whose command line names DIR, nor a gpg agent of a
# home in DIR, which runs in a link to it from /tmp (packaging/sign.sh's
# sign_link).
left() {
	local processes link
	processes=$(pgrep -af -- "$1" | tr '\n' ' ')
	for link in /tmp/daytest-gnupg.*/home; do
		case $(readlink -m -- "$link") in
		"$1"/*) processes+=$(pgrep -af -- "$link" | tr '\n' ' ') ;;
		esac
	done
	expect "processes left in $1: $processes" test -z "$processes"
}
