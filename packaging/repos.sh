# shellcheck shell=bash
# The package repositories of a signed release, which users add once and
# then update from: apt, rpm-md (dnf and zypper) and pacman, each signed
# with the releaser's key. Sourced, after lib.sh, sign.sh (sign_start done)
# and scripts/targets.sh; the caller has set SOURCE_DATE_EPOCH, TZ=UTC,
# LC_ALL=C and umask 022, and DAYTEST_BASE_URL, where the releases are
# published.
#
# repos RELEASE CARRIED REPO PUBLIC: REPO, a directory that it makes, with
# the repositories of RELEASE's packages (the RPMs and the Arch Linux
# packages signed already) and of CARRIED's (repos_carry's .debs and RPMs
# of the release before, or none if CARRIED is empty), so that each holds
# every release's:
#   daytest.asc, daytest.gpg   the public keys, armored and not: those of
#                              PUBLIC (sign_check's)
#   deb/                       apt: dists/stable/ with Release, InRelease
#                              and Release.gpg, one component, main, with
#                              a binary-ARCH/Packages for each Debian
#                              architecture of targets.txt; the packages
#                              in pool/main/d/daytest/
#   rpm/                       rpm-md: the RPMs, repodata/ with a signed
#                              repomd.xml, and daytest.repo, the file that
#                              dnf and zypper take
#   arch/ARCH/                 pacman, for each architecture of targets.txt:
#                              daytest.db and daytest.files, signed, and the
#                              package and its signature; pacman's database
#                              holds one version of a package, the newest
# Their metadata (InRelease, Release.gpg, repomd.xml.asc, the databases'
# .sig) is signed by sign_repository: by the releaser's key, and by the
# key before it too in the release that moves them to a new one.
#
# repos_carry EARLIER CARRIED PUBLIC FINGERPRINT: the packages of EARLIER,
# the repositories of the release before, copied into CARRIED, a directory
# that it makes (deb/, rpm/), and checked there against what the key
# FINGERPRINT, the one they are signed with (PUBLIC.gpg, PUBLIC.asc, its
# public key), signed, never
# against a file that merely lies beside them: EARLIER's InRelease, by
# gpgv; each binary-ARCH/Packages, against InRelease's SHA256 and size;
# each .deb, against its entry in those Packages (every .deb has one, and
# every entry a .deb); each RPM, by rpmkeys -K in an rpm database of its own
# that holds the key alone. Fails, naming the file, on the first that does
# not hold. (No Arch Linux package is carried: pacman's database holds the
# newest version alone, the release's own.)
# repos_signature FILE KEYRING FINGERPRINT OUT: whether FILE, clear-signed,
# bears a good signature of FINGERPRINT's key in KEYRING (0), a bad one (1),
# or none that it can check (2); the text it signs in OUT.
# repos_signers FILE KEYRING: the keys that signed FILE, as gpgv names them.
#
# The releases are published in one directory (scripts/dist): the
# repositories of version V in repo-V there (repos_name), and the link
# repo to the newest.
repos() {
	local release=$1 carried=$2 repo=$3 public=$4
	mkdir "$repo" "$repo/tmp"
	cp "$public/daytest.asc" "$public/daytest.gpg" "$repo/"
	repo_deb "$release" "${carried:+$carried/deb}" "$repo/deb" || return
	repo_rpm "$release" "${carried:+$carried/rpm}" "$repo/rpm" || return
	repo_arch "$release" "$repo" || return
	rm -r "$repo/tmp"
}

# repos_name VERSION: the name of the directory of VERSION's repositories.
repos_name() {
	echo "repo-$1"
}

# repo_copy DIR FILE...: the FILEs that are there (a glob that matches
# nothing is none) copied into DIR.
repo_copy() {
	local dir=$1 file
	shift
	for file; do
		[ ! -e "$file" ] || cp "$file" "$dir/" || return
	done
}

# repo_arches KIND: the architectures of KIND's packages in targets.txt,
# once each.
repo_arches() {
	local rows packages package
	rows=$(target_rows packages) || return
	for packages in $rows; do
		for package in ${packages//,/ }; do
			[ "${package%%:*}" != "$1" ] || echo "${package#*:}"
		done
	done | sort -u
}

repo_deb() {
	local release=$1 carried=$2 deb=$3 pool=$3/pool/main/d/daytest dists=$3/dists/stable arch arches file
	mkdir -p "$pool" "$dists"
	repo_copy "$pool" ${carried:+"$carried"/*.deb} "$release"/*.deb || return
	arches=$(repo_arches deb | paste -sd' ')
	# apt-ftparchive lists a directory in the order it reads it; file by
	# file, the order is the names'.
	for arch in $arches; do
		mkdir -p "$dists/main/binary-$arch"
		for file in "$pool"/*_"$arch".deb; do
			[ ! -e "$file" ] || (cd "$deb" && apt-ftparchive -o APT::FTPArchive::MD5=false \
				-o APT::FTPArchive::SHA1=false packages "${file#"$deb/"}") || return
		done >"$dists/main/binary-$arch/Packages"
		gzip -9n <"$dists/main/binary-$arch/Packages" >"$dists/main/binary-$arch/Packages.gz"
	done
	apt-ftparchive -o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false \
		-o APT::FTPArchive::Release::Origin=daytest -o APT::FTPArchive::Release::Label=daytest \
		-o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=stable \
		-o APT::FTPArchive::Release::Date="$(date -u -R -d "@$SOURCE_DATE_EPOCH")" \
		-o APT::FTPArchive::Release::Architectures="$arches" -o APT::FTPArchive::Release::Components=main \
		-o APT::FTPArchive::Release::Description="dayofmonth and dayofweek, every release" \
		release "$dists" >"$deb/../tmp/Release" || return
	mv "$deb/../tmp/Release" "$dists/Release"
	sign_repository "$dists/Release" "$dists/InRelease" --clear &&
		sign_repository "$dists/Release" "$dists/Release.gpg" --armor
}

repo_rpm() {
	local release=$1 carried=$2 rpm=$3
	mkdir "$rpm"
	repo_copy "$rpm" ${carried:+"$carried"/*.rpm} "$release"/*.rpm || return
	# The metadata records each file's time, and its own.
	find "$rpm" -name '*.rpm' -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
	createrepo_c --quiet --no-database --revision "$SOURCE_DATE_EPOCH" --set-timestamp-to-revision "$rpm" ||
		return
	sign_repository "$rpm/repodata/repomd.xml" "$rpm/repodata/repomd.xml.asc" --armor || return
	# zypper checks the packages of signed metadata only with pkg_gpgcheck,
	# which dnf takes for gpgcheck; and it sees a new release in an update
	# only with autorefresh, which dnf does without.
	printf '%s\n' '[daytest]' 'name=daytest' "baseurl=$DAYTEST_BASE_URL/repo/rpm" 'enabled=1' 'autorefresh=1' 'gpgcheck=1' \
		'repo_gpgcheck=1' 'pkg_gpgcheck=1' "gpgkey=$DAYTEST_BASE_URL/repo/daytest.asc" >"$rpm/daytest.repo"
}

# repo-add writes its databases with the time and the user of the day, so
# they are packed again, as pacman reads them, before they are signed.
repo_arch() {
	local release=$1 repo=$2 arch dir name db tmp=$2/tmp/arch
	for arch in $(repo_arches arch); do
		dir=$repo/arch/$arch
		mkdir -p "$dir" "$tmp"
		# The package of any version, and its signature, which repo-add puts
		# into the database.
		# shellcheck disable=SC2046 # the glob
		name=$(cd "$release" && echo $(package_name arch "$arch" '*'))
		cp "$release/$name"* "$dir/" || return
		repo-add -q "$tmp/daytest.db.tar.gz" "$dir/$name" >/dev/null || return
		for db in db files; do
			mkdir "$tmp/$db"
			bsdtar -xf "$tmp/daytest.$db.tar.gz" -C "$tmp/$db" || return
			(cd "$tmp/$db" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
				--mode=go=u,go-w --format=gnu -c -- *) | gzip -9n >"$dir/daytest.$db" || return
			sign_repository "$dir/daytest.$db" "$dir/daytest.$db.sig" --binary || return
		done
		rm -r "$tmp"
	done
}

repos_signature() {
	local status
	status=$(gpgv --status-fd 1 --keyring "$2" -o "$4" -- "$1" 2>/dev/null) || :
	if grep -q '^\[GNUPG:\] BADSIG ' <<<"$status"; then
		return 1
	fi
	# VALIDSIG's last field is the fingerprint of the signer's primary key.
	grep -qE "^\[GNUPG:\] VALIDSIG .* $3\$" <<<"$status" || return 2
}

# repos_signers FILE KEYRING: the keys whose signatures FILE, clear-signed,
# bears, "key FINGERPRINT" each (or its key ID, where gpgv gives no more),
# as gpgv reads them with KEYRING, or "no key".
repos_signers() {
	local line keys=''
	local -a fields
	while read -ra fields; do
		case ${fields[1]} in
		VALIDSIG) keys+=", key ${fields[-1]}" ;;
		ERRSIG) keys+=", key ${fields[8]:-${fields[2]}}" ;;
		esac
	done < <(gpgv --status-fd 1 --keyring "$2" -o /dev/null -- "$1" 2>/dev/null)
	line=${keys#, }
	echo "${line:-no key}"
}

# shellcheck disable=SC2154 # sign.sh sets signer
repos_carry() {
	local earlier=$1 carried=$2 keyring=$3.gpg armored=$3.asc fingerprint=$4 dists=$1/deb/dists/stable
	local file name path sum size said
	local -A signed=() entries=()
	mkdir -p "$carried/deb" "$carried/rpm" "$carried/rpmdb"
	if [ ! -f "$dists/InRelease" ]; then
		echo "$signer: $dists/InRelease is not there: the repositories of the release before are not whole" >&2
		return 1
	fi
	if ! repos_signature "$dists/InRelease" "$keyring" "$fingerprint" "$carried/Release"; then
		echo "$signer: $dists/InRelease does not verify: its signature is not good, by the key that signed the repositories before; restore them from a copy, as they were published" >&2
		return 1
	fi
	# The SHA256 lines of the signed text: ' SUM SIZE PATH'.
	while read -r sum size path; do
		signed[$path]="$sum $size"
	done < <(awk '/^[^ ]/ { sums = $0 == "SHA256:"; next } sums' "$carried/Release")
	for file in "$dists"/main/binary-*/Packages; do
		[ -e "$file" ] || continue
		path=${file#"$dists/"}
		name=$carried/${path//\//-}
		cp -- "$file" "$name" || return
		if [ "$(sha256sum <"$name" | cut -d' ' -f1) $(stat -c %s -- "$name")" != "${signed[$path]:-}" ]; then
			echo "$signer: $file is not the one that $dists/InRelease signs (SHA256 and size): restore the repositories of the release before from a copy, as they were published" >&2
			return 1
		fi
		# Each entry's Filename, Size and SHA256.
		while read -r path size sum; do
			entries[$path]="$sum $size"
		done < <(awk '
			/^Filename: / { name = $2 } /^Size: / { size = $2 } /^SHA256: / { sum = $2 }
			/^$/ { if (name != "") print name, size, sum; name = "" }
			END { if (name != "") print name, size, sum }' "$name")
	done
	for file in "$earlier"/deb/pool/main/d/daytest/*.deb; do
		[ -e "$file" ] || continue
		path=pool/main/d/daytest/${file##*/}
		cp -- "$file" "$carried/deb/" || return
		name=$carried/deb/${file##*/}
		if [ -z "${entries[$path]:-}" ]; then
			echo "$signer: $file is in no Packages that $dists/InRelease signs: restore the repositories of the release before from a copy, as they were published" >&2
			return 1
		fi
		if [ "$(sha256sum <"$name" | cut -d' ' -f1) $(stat -c %s -- "$name")" != "${entries[$path]}" ]; then
			echo "$signer: $file is not the package that $dists/InRelease signs (SHA256 and size in Packages): restore the repositories of the release before from a copy, as they were published" >&2
			return 1
		fi
		unset "entries[$path]"
	done
	for path in "${!entries[@]}"; do
		echo "$signer: $earlier/deb/$path, which $dists/InRelease signs, is not there: restore the repositories of the release before from a copy, as they were published" >&2
		return 1
	done
	rpmkeys --dbpath "$carried/rpmdb" --import "$armored" || return
	for file in "$earlier"/rpm/*.rpm; do
		[ -e "$file" ] || continue
		cp -- "$file" "$carried/rpm/" || return
		name=$carried/rpm/${file##*/}
		said=$(rpmkeys --dbpath "$carried/rpmdb" -K -- "$name" 2>&1) || :
		if [ "$said" != "$name: digests signatures OK" ]; then
			echo "$signer: $file is not signed as it was published, by the key that signed the repositories before (rpmkeys -K: ${said#"$name: "}): restore the repositories of the release before from a copy, as they were published" >&2
			return 1
		fi
	done
	rm -r "$carried/rpmdb"
}

