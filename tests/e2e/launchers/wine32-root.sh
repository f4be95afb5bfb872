#!/bin/bash
# Makes the i386 root in which the 32-bit Windows programs run: Debian's
# wine32, libfaketime and tzdata alone, by mmdebstrap, from the host's apt
# sources. Nothing of i386 is added to the host. A root made by an earlier run
# is used again while it is whole.
#   wine32-root.sh ROOT
set -eu
root=$1
if [ -e "$root/.daytest-root" ]; then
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
	--include=wine,wine32,libfaketime,tzdata "$suite" "$root" "$sources"
mkdir -p "$root/dev/shm"
touch "$root/.daytest-root"
echo "1 passed, 0 failed"
