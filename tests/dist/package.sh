# shellcheck shell=bash disable=SC2034 # the checks that source it use them
# Shared by the packages' checks (packaging/KIND/check.sh) and dist.sh: the
# end-to-end library (tests/e2e/lib/lib.sh, with its counts and scratch), and
# what a package holds. A check sources it with its own arguments,
#   MODE DIST ARCH VERSION [ROOT]
# which it sets as mode, dist, arch, version and root; e2e is the end-to-end
# tests' folder.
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
	*.IMG) mdir -i "$1" -b :: | sed 's|^::/||' ;;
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
