#!/bin/bash
# The Windows installer: the two programs and the texts (CRLF) in a daytest
# folder under Program Files, that folder put first on the system's PATH
# and taken off again when it is removed; per machine.
#   build.sh SOURCE_DIR BUILD_DIR ARCH VERSION OUT_DIR   (packaging/lib.sh)
# wixl (msitools) makes the package from daytest.wxs.in; msitools' msibuild
# adds the Environment table, which this wixl (0.101) lacks, and the two
# actions that read it; codes.py dates the summary and names its package
# code.
# Per machine only: a per-user install would need the PATH row without its
# '*' in a second component, the two chosen by conditions on
# MSIINSTALLPERUSER, which this wixl cannot write (it stops at a component's
# <Condition>), and wine's msi does not redirect Program Files to the
# user's folder (ALLUSERS=2, MSIINSTALLPERUSER=1) as Windows Installer does,
# so none of it could be tested here. The zip serves users without
# administrator rights.
set -eu
here=$(dirname "$0")
# shellcheck source=../lib.sh
. "$here/../lib.sh"
src=$1 build=$2 arch=$3 version=$4 out=$5

# A target's upgrade code is fixed for ever: a package of a later version
# with the same code replaces the one installed (a major upgrade).
case $arch in
x86_64) upgrade=F11BEC64-8C87-418F-97FB-DFF1FE9DDD06 wixl_arch=x64 folder=ProgramFiles64Folder win64=yes ;;
x86) upgrade=7A537FEA-4E59-4075-8F7E-909FF8D7C9D0 wixl_arch=x86 folder=ProgramFilesFolder win64=no ;;
*)
	echo "build.sh: no Windows installer for $arch" >&2
	exit 2
	;;
esac
name=$(package_name msi "$arch" "$version")
# Debian's python3 holds the bindings of msitools' library (codes.py).
codes() { /usr/bin/python3 "$here/codes.py" "$@"; }

tree=$TMPDIR/tree
mkdir -p "$tree"
cp "$build/bin/dayofmonth.exe" "$build/bin/dayofweek.exe" "$tree/"
dos_texts "$src" windows "$tree" "$arch"
stamp "$tree"
# A product code for each version and target, and a component code for
# each target: the component is the same from version to version.
sed -e "s/@VERSION@/$version/g; s/@UPGRADE_CODE@/$upgrade/; s/@PROGRAM_FILES@/$folder/" \
	-e "s/@PRODUCT_CODE@/$(codes uuid "product $name")/" \
	-e "s/@COMPONENT_CODE@/$(codes uuid "component windows-$arch programs")/; s/@WIN64@/$win64/" \
	"$here/daytest.wxs.in" >"$tree/daytest.wxs"
msi=$TMPDIR/$name
(cd "$tree" && wixl --arch "$wixl_arch" -o "$msi" daytest.wxs)

# The folder first: '[INSTALLDIR];[~]' puts it before PATH's value, and the
# removal takes it with the ';' after it, which leaves the rest of PATH as
# it was. An appended entry would lose the ';' after it instead, and wine's
# msi leaves the one before it behind. '=' sets it on installing, '-'
# removes it with the component, '*' makes it the system's variable.
msibuild "$msi" \
	-q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)' \
	-q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PATH', '=-*PATH', '[INSTALLDIR];[~]', 'Programs')" \
	-q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
	-q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
codes summary "$msi" "$SOURCE_DATE_EPOCH"
chmod 0644 "$msi"
mv "$msi" "$out/$name"
