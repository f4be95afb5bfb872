#!/bin/bash
# Makes the i386 root in which the 32-bit Windows programs run: Debian's
# wine32, libfaketime and tzdata alone, by mmdebstrap, from the host's apt
# sources. Nothing of i386 is added to the host. A root made by an earlier run
# is used again while it is whole and holds these packages. wine's preloader
# is one: without it a process of wine's now and then dies as it starts.
#   wine32-root.sh ROOT
set -eu
root=$1
packages=wine,wine32,wine32-preloader,libfaketime,tzdata
if [ "$(cat "$root/.daytest-root" 2>/dev/null)" = "$packages" ]; then
	echo "$root: made earlier"
	echo "1 passed, 0 failed"
	exit 0
fi
rm -rf "$root"
mkdir -p "$(dirname "$root")"
sources=/etc/apt/sources.list.d/debian.sources
[ -r "$sources" ] || sources=/etc/apt/sources.list
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mmdebstrap --quiet --variant=essential --architectures=i386 \
	--include="$packages" "$suite" "$root" "$sources"
[ -x "$root/usr/lib/wine/wine-preloader" ] || {
	echo "FAIL: no /usr/lib/wine/wine-preloader in $root"
	exit 1
}
mkdir -p "$root/dev/shm"
echo "$packages" >"$root/.daytest-root"
echo "1 passed, 0 failed"
