# shellcheck shell=bash
# The reader of targets.txt for the scripts, of the grammar that its head
# says (cmake/targets.cmake is CMake's). Sourced, not run.
#
# target_columns: the header's names of the columns, one a line.
# target_rows COLUMN...: each row's words in those columns, by the header's
#   names, one row a line, parted by a space.
# Both fail, saying the file and line, on a table that is not of the
# grammar, and target_rows on a column that the header does not name; so a
# caller takes their output whole before it reads it:
#   rows=$(target_rows preset packages) || exit 1
# DAYTEST_TARGETS_FILE, if set, is another table.

# target_table: the table checked, into target_header (the columns' names)
# and target_fields (each row's words, one element each, rows one after
# the other).
target_table() {
	local LC_ALL=C file=${DAYTEST_TARGETS_FILE:-$(dirname "${BASH_SOURCE[0]}")/../targets.txt}
	local line number=0 width=0 fields
	target_header=() target_fields=()
	[ -r "$file" ] || {
		echo "$file: cannot be read" >&2
		return 1
	}
	# The bytes that no line may hold, in the whole file first, as CMake's
	# reader must see them: any but printable ASCII and the line ends, and
	# those that a CMake list or a JSON string takes for its own.
	if line=$(grep -a -n -m 1 '[^ -~]' "$file"); then
		number=${line%%:*}
		if [[ $line == *$'\t'* ]]; then
			echo "$file:$number: a tab: words are parted by spaces" >&2
		else
			echo "$file:$number: a byte that is not printable ASCII" >&2
		fi
		return 1
	elif line=$(grep -a -n -m 1 '["[\;]\|]' "$file"); then
		echo "$file:${line%%:*}: a double quote, semicolon, backslash or square bracket: '${line#*:}'" >&2
		return 1
	fi
	while IFS= read -r line || [ -n "$line" ]; do
		number=$((number + 1))
		case $line in '' | '#'*) continue ;; esac
		if [[ $line == ' '* ]]; then
			echo "$file:$number: a line that begins with a space: '$line'" >&2
			return 1
		elif [[ $line == *' ' ]]; then
			echo "$file:$number: a line that ends with a space: '$line'" >&2
			return 1
		fi
		read -ra fields <<<"$line"
		if [ "$width" = 0 ]; then
			# The header: the columns' names, the row's own first.
			for field in "${fields[@]}"; do
				[[ $field =~ ^[a-z]+$ ]] || {
					echo "$file:$number: a column's name is a word of a to z, not '$field': '$line'" >&2
					return 1
				}
			done
			[ "${fields[0]}" = preset ] || {
				echo "$file:$number: the header's first column is preset: '$line'" >&2
				return 1
			}
			target_header=("${fields[@]}") width=${#fields[@]}
		elif [ "${#fields[@]}" != "$width" ]; then
			echo "$file:$number: ${#fields[@]} words, and the header names $width columns: '$line'" >&2
			return 1
		elif [[ ! ${fields[0]} =~ ^[a-z0-9][a-z0-9_-]*$ ]]; then
			echo "$file:$number: a preset's name is of a to z, 0 to 9, _ and -, not '${fields[0]}': '$line'" >&2
			return 1
		else
			target_fields+=("${fields[@]}")
		fi
	done <"$file"
	[ "$width" != 0 ] || {
		echo "$file: no header line, which names the columns" >&2
		return 1
	}
}

target_columns() {
	local target_header target_fields
	target_table || return 1
	printf '%s\n' "${target_header[@]}"
}

target_rows() {
	local target_header target_fields column i row width out
	local -a wanted=()
	target_table || return 1
	width=${#target_header[@]}
	for column; do
		for i in "${!target_header[@]}"; do
			if [ "${target_header[$i]}" = "$column" ]; then
				wanted+=("$i")
				continue 2
			fi
		done
		echo "targets.txt: no column '$column'" >&2
		return 1
	done
	for ((row = 0; row < ${#target_fields[@]}; row += width)); do
		out=''
		for i in "${wanted[@]}"; do
			out+=${out:+ }${target_fields[row + i]}
		done
		printf '%s\n' "$out"
	done
}
