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
# DAYTEST_BASE_URL, DAYTEST_MAINTAINER (environment) the address of the
#             releases and the packages' maintainer, which they name
#             (packaging/release.sh checks them)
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

# dos_texts SOURCE_DIR SYSTEM DIR [ARCH]: what every DOS or Windows package
# carries beside its programs, in CRLF: the texts of packaging/SYSTEM
# (README.TXT, and DOS's other texts and example batch file), @VERSION@ in
# them the package's version ($version) and @ARCH@ its ARCH, so that their
# lines name the package they came in; the licence and the changelog:
# Windows's whole, and DOS's newest entry (dos_changes).
dos_texts() {
	local file
	for file in "$1/packaging/$2"/*.TXT "$1/packaging/$2"/*.BAT; do
		[ ! -e "$file" ] ||
			sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/${4:-}/g" -e 's/$/\r/' "$file" >"$3/${file##*/}"
	done
	crlf "$1/LICENSE" "$3/LICENSE.TXT"
	if [ "$2" = dos ]; then
		crlf <(dos_changes "$1/CHANGELOG.md") "$3/CHANGES.TXT"
	else
		crlf "$1/CHANGELOG.md" "$3/CHANGELOG.TXT"
	fi
}

# dos_changes CHANGELOG: what the newest version brought, its entry of
# CHANGELOG.md under a line that names it: TYPE shows a DOS text on one
# screen, and DOSBox has no MORE, so the history stays in the sources.
dos_changes() {
	awk '
		/^## / { if (entries++) exit; version = $2; next }
		entries { line[count++] = $0; if ($0 != "") last = count }
		END {
			printf "What DAYTEST %s brought (every version: CHANGELOG.md in the sources)\n", version
			for (i = 0; i < last; i++) print line[i]
		}' "$1"
}

# with_packaging BUILD_DIR: the build configured again with CPack's
# settings and files (DAYTEST_PACKAGING), which a plain build leaves out,
# and the release's maintainer and address (DAYTEST_MAINTAINER and
# DAYTEST_BASE_URL, from the environment); cpack builds the files before it
# packs them.
with_packaging() {
	cmake -DDAYTEST_PACKAGING=ON "-DDAYTEST_MAINTAINER=${DAYTEST_MAINTAINER:?}" "-DDAYTEST_URL=${DAYTEST_BASE_URL:?}" \
		"$1" >/dev/null
}

# release_text TEMPLATE: TEMPLATE with @VERSION@, @URL@ and @MAINTAINER@
# replaced by $version and the release's settings (DAYTEST_BASE_URL and
# DAYTEST_MAINTAINER, from the environment), byte for byte.
release_text() {
	local text
	text=$(cat "$1") || return
	text=${text//@VERSION@/"$version"}
	text=${text//@URL@/"${DAYTEST_BASE_URL:?}"}
	printf '%s\n' "${text//@MAINTAINER@/"${DAYTEST_MAINTAINER:?}"}"
}

# cache_value BUILD_DIR NAME: a value of the build's CMake cache.
cache_value() {
	sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# changelog FORMAT CHANGELOG VERSION MAINTAINER: the entries of CHANGELOG
# (CHANGELOG.md), newest first, in FORMAT: deb, a Debian changelog; rpm, the
# lines of an RPM's %changelog. An entry is a line '## VERSION - YYYY-MM-DD'
# (the day of its release) and the Markdown below it, '- ' items and their
# indented lines; the newest must be VERSION's, the release's. Fails, saying
# why, on anything else.
changelog() {
	local format=$1 file=$2 version=$3 maintainer=$4 line number=0 entries=0 heading=''
	local -a lines=()
	while IFS= read -r line || [ -n "$line" ]; do
		number=$((number + 1))
		case $line in
		'## '*)
			[ -z "$heading" ] || changelog_entry "$format" "$maintainer" "$heading" "${lines[@]}" || return
			if [[ ! $line =~ ^##\ ([0-9]+(\.[0-9]+)*)\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]] ||
				[ "$(date -u -d "${BASH_REMATCH[3]}" +%F 2>/dev/null)" != "${BASH_REMATCH[3]}" ]; then
				echo "${file##*/}:$number: '$line' is no '## VERSION - YYYY-MM-DD', the version and the day of its release" >&2
				return 1
			fi
			if [ "$entries" = 0 ] && [ "${BASH_REMATCH[1]}" != "$version" ]; then
				echo "${file##*/}: its newest entry is ${BASH_REMATCH[1]}'s, not $version's: write what $version brings, under '## $version - YYYY-MM-DD', above the others" >&2
				return 1
			fi
			[ "$entries" = 0 ] || echo
			entries=$((entries + 1))
			heading="${BASH_REMATCH[1]} ${BASH_REMATCH[3]}"
			lines=()
			;;
		*) [ -z "$heading" ] || lines+=("$line") ;;
		esac
	done <"$file"
	if [ -z "$heading" ]; then
		echo "${file##*/}: no entry, '## $version - YYYY-MM-DD', for $version" >&2
		return 1
	fi
	changelog_entry "$format" "$maintainer" "$heading" "${lines[@]}"
}

# changelog_entry FORMAT MAINTAINER 'VERSION DATE' LINE...: one entry of
# changelog, without the blank lines around its lines. RPM takes % for a
# macro and a line that begins with * for the next entry.
changelog_entry() {
	local format=$1 maintainer=$2 version=${3% *} date=${3#* } first=1 blank=0 line
	shift 3
	case $format in
	deb) printf 'daytest (%s-1) unstable; urgency=medium\n\n' "$version" ;;
	rpm) printf '* %s %s - %s-1\n' "$(date -u -d "$date" '+%a %b %d %Y')" "$maintainer" "$version" ;;
	*)
		echo "changelog: no format $format" >&2
		return 1
		;;
	esac
	for line; do
		if [ -z "$line" ]; then
			blank=1
			continue
		fi
		# A blank line inside the entry stays, in Debian's form; RPM's has none.
		[ "$blank" = 0 ] || [ "$first" = 1 ] || [ "$format" = rpm ] || echo
		blank=0 first=0
		case $format:$line in
		deb:[-*]\ *) printf '  * %s\n' "${line:2}" ;;
		deb:*) printf '  %s\n' "$line" ;;
		rpm:[-*]\ *) line="- ${line:2}" && printf '%s\n' "${line//%/%%}" ;;
		rpm:*) printf '%s\n' "${line//%/%%}" ;;
		esac
	done
	[ "$format" = rpm ] || printf '\n -- %s  %s\n' "$maintainer" "$(date -u -d "$date" '+%a, %d %b %Y 00:00:00 +0000')"
}

# zip_tree DIR ZIP: DIR's files, sorted, no directory entries and no extra
# attributes; zip takes local times, which TZ=UTC makes UTC.
zip_tree() {
	stamp "$1"
	(cd "$1" && find . -type f | sed 's|^\./||' | sort | zip -X -D -9 -q "$2" -@)
}
