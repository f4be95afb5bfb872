# shellcheck shell=bash
# The package repositories of a signed release, which users add once and
# then update from: apt, rpm-md (dnf and zypper) and pacman, each signed
# with the releaser's key. Sourced, after lib.sh, sign.sh (sign_start or
# sign_open done) and scripts/targets.sh; the caller has set
# SOURCE_DATE_EPOCH, TZ=UTC, LC_ALL=C and umask 022, and DAYTEST_BASE_URL,
# where the releases are published.
#
# repos RELEASE EARLIER REPO: REPO, a directory that it makes, with the
# repositories of RELEASE's packages (the RPMs and the Arch Linux packages
# signed already) and of the .debs and RPMs of EARLIER, the repositories of
# the release before (none, if EARLIER is empty), so that each holds every
# release's:
#   daytest.asc, daytest.gpg   the public key, armored and not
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
# The releases are published in one directory (scripts/dist): the
# repositories of version V in repo-V there (repos_name), and the link
# repo to the newest.
# shellcheck disable=SC2154 # sign.sh sets sign_home
repos() {
	local release=$1 earlier=$2 repo=$3
	mkdir "$repo" "$repo/tmp"
	cp "$sign_home/daytest.asc" "$sign_home/daytest.gpg" "$repo/"
	repo_deb "$release" "$earlier" "$repo/deb" || return
	repo_rpm "$release" "$earlier" "$repo/rpm" || return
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
	local release=$1 earlier=$2 deb=$3 pool=$3/pool/main/d/daytest dists=$3/dists/stable arch arches file
	mkdir -p "$pool"
	repo_copy "$pool" ${earlier:+"$earlier"/deb/pool/main/d/daytest/*.deb} "$release"/*.deb || return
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
	sign_clear "$dists/Release" "$dists/InRelease" && sign_detached "$dists/Release" "$dists/Release.gpg" --armor
}

repo_rpm() {
	local release=$1 earlier=$2 rpm=$3
	mkdir "$rpm"
	repo_copy "$rpm" ${earlier:+"$earlier"/rpm/*.rpm} "$release"/*.rpm || return
	# The metadata records each file's time, and its own.
	find "$rpm" -name '*.rpm' -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
	createrepo_c --quiet --no-database --revision "$SOURCE_DATE_EPOCH" --set-timestamp-to-revision "$rpm" ||
		return
	sign_detached "$rpm/repodata/repomd.xml" "$rpm/repodata/repomd.xml.asc" --armor || return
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
			sign_detached "$dir/daytest.$db" "$dir/daytest.$db.sig" || return
		done
		rm -r "$tmp"
	done
}
