# shellcheck shell=bash
# The reader of targets.txt for the scripts. Sourced, not run.
#
# target_rows: the table's rows, one a line, each word a column (preset
# platform libc processor triple debian toolchain type packages summary...),
# comments and blank lines left out.
target_rows() {
	grep -v -e '^#' -e '^ *$' "$(dirname "${BASH_SOURCE[0]}")/../targets.txt"
}
