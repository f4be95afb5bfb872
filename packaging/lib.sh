# shellcheck shell=bash
# Shared by the packages' build.sh files: the modes, times and line ends
# that make the same sources give the same bytes. Sourced, not run; the
# caller has set SOURCE_DATE_EPOCH, TZ=UTC, LC_ALL=C and umask 022.
#
# A kind's build.sh is run as
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR
# SOURCE_DIR  the committed sources, without git
# BUILD_DIR   the build tree of the target that ships it (targets.txt)
# ARCH        the package's architecture, as its format names it, or -
# VERSION     the project's version
# OUT_DIR     where it writes its one package, named as its name.txt says
# RELEASE_DIR (environment) the packages made before it, the sources first
# and TMPDIR is a directory of its own.

# package_name KIND ARCH [VERSION]: the file name of KIND's package of ARCH
# (- where it has none) and VERSION (default: $version).
package_name() {
	local name
	name=$(cat "$(dirname "${BASH_SOURCE[0]}")/$1/name.txt")
	name=${name//@VERSION@/${3:-$version}}
	printf '%s\n' "${name//@ARCH@/$2}"
}

# Every file of a package gets the time of the last commit, and a mode of
# its kind: directories and programs 0755, other files 0644.
stamp() {
	find "$@" -type d -exec chmod 0755 {} +
	find "$@" -type f -perm /111 -exec chmod 0755 {} +
	find "$@" -type f ! -perm /111 -exec chmod 0644 {} +
	find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Text for DOS and Windows: CRLF line ends.
crlf() { sed 's/$/\r/' "$1" >"$2"; }

# dos_texts SOURCE_DIR SYSTEM DIR: what every DOS or Windows package carries
# beside its programs, in CRLF: the texts of packaging/SYSTEM (README.TXT,
# and DOS's other texts and example batch file), the licence and the
# changelog, which DOS gets under an 8.3 name.
dos_texts() {
	local file changes=CHANGELOG.TXT
	for file in "$1/packaging/$2"/*.TXT "$1/packaging/$2"/*.BAT; do
		[ ! -e "$file" ] || crlf "$file" "$3/${file##*/}"
	done
	crlf "$1/LICENSE" "$3/LICENSE.TXT"
	[ "$2" != dos ] || changes=CHANGES.TXT
	crlf "$1/CHANGELOG.md" "$3/$changes"
}

# zip_tree DIR ZIP: DIR's files, sorted, no directory entries and no extra
# attributes; zip takes local times, which TZ=UTC makes UTC.
zip_tree() {
	stamp "$1"
	(cd "$1" && find . -type f | sed 's|^\./||' | sort | zip -X -D -9 -q "$2" -@)
}
