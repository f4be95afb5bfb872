#!/bin/bash
# as_a_user.sh GROUP BINDIR: the end-to-end group GROUP of posix.sh on the
# programs of BINDIR as an ordinary user runs it, nobody (uid 65534), when
# the tests run as root; as the user they run as otherwise. The runner, its
# tables and the programs go first into a directory of their own in /tmp,
# which that user can reach whatever the modes of the directories above
# the checkout (a clone in a directory of mktemp's is 0700), and which goes
# with the test. The launcher (LAUNCHER) is the copy's.
set -eu
unset CDPATH
e2e=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" != 0 ]; then
	exec bash "$e2e/posix.sh" "$1" "$2"
fi
copy=$(mktemp -d /tmp/daytest-user.XXXXXX)
trap 'rm -rf -- "$copy"' EXIT
mkdir "$copy/bin" "$copy/tmp"
cp -R -- "$e2e" "$copy/e2e"
cp -- "$2/dayofmonth" "$2/dayofweek" "$copy/bin/"
chmod -R go=u,go-w "$copy"
chown 65534:65534 "$copy/tmp"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups -- env TMPDIR="$copy/tmp" LAUNCHER="${LAUNCHER/#"$e2e"/$copy/e2e}" \
	bash "$copy/e2e/posix.sh" "$1" "$copy/bin" || status=$?
exit "$status"
