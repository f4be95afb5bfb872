#!/bin/bash
# Makes the i386 root in which the 32-bit Windows programs run: Debian's
# wine32, libfaketime and tzdata alone, by mmdebstrap, from the host's apt
# sources. Debian's wine64 alone exits 0 without running a 32-bit program,
# and a 32-bit process started by a faked 64-bit one hangs on libfaketime's
# semaphore (wine32.sh), so they run here. Nothing of i386 is added to the
# host. A root made by an earlier run is used again while it is whole and
# holds these packages. wine's preloader is one: without it a process of
# wine's now and then dies as it starts.
# Then checks the root, made now or earlier: each package installed, as its
# own dpkg database says, and wine's loader, preloader and server there.
#   wine32-root.sh ROOT
set -u
# shellcheck source=../lib/lib.sh
. "$(dirname "$0")/../lib/lib.sh"
root=$1
packages=(wine wine32 wine32-preloader libfaketime tzdata)
programs=(/usr/lib/wine/wine /usr/lib/wine/wine-preloader /usr/lib/wine/wineserver32)
marker=$(IFS=,; echo "${packages[*]}")

# installed PACKAGE: dpkg's database in the root has it installed.
installed() {
	[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = 'ii ' ]
}

whole() {
	local package program
	[ "$(cat "$root/.daytest-root" 2>/dev/null)" = "$marker" ] || return 1
	for package in "${packages[@]}"; do installed "$package" || return 1; done
	for program in "${programs[@]}"; do [ -x "$root$program" ] || return 1; done
}

if whole; then
	echo "$root: made earlier"
else
	rm -rf "$root"
	mkdir -p "$(dirname "$root")"
	sources=/etc/apt/sources.list.d/debian.sources
	[ -r "$sources" ] || sources=/etc/apt/sources.list
	suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
	mmdebstrap --quiet --variant=essential --architectures=i386 \
		--include="$marker" "$suite" "$root" "$sources"
	status=$?
	expect "mmdebstrap: status $status" test "$status" = 0
	mkdir -p "$root/dev/shm"
	[ "$status" != 0 ] || echo "$marker" >"$root/.daytest-root"
fi
for package in "${packages[@]}"; do
	expect "$package is not installed in $root" installed "$package"
done
for program in "${programs[@]}"; do
	expect "no $program in $root" test -x "$root$program"
done
expect "no /dev/shm in $root" test -d "$root/dev/shm"
finish
