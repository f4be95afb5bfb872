# shellcheck shell=bash
# The releaser's signatures, made with the key of DAYTEST_SIGNING_KEY (a
# file that holds one armored OpenPGP secret key without a passphrase) by
# gpg, in a home of its own that nothing else reads or writes. Sourced, not
# run; the caller has set SOURCE_DATE_EPOCH.
#
# Every signature is dated SOURCE_DATE_EPOCH, or the key's own date if the
# key is younger (a signature older than its key does not verify), and gpg's
# clock is frozen there: an Ed25519 or RSA key then gives the same bytes for
# the same file every time; an ECDSA or DSA key does not (its signatures
# take a random number).
#
#   sign_start HOME KEY   KEY imported into HOME, a directory to be made,
#                         and tried on a few bytes; HOME/daytest.asc and
#                         HOME/daytest.gpg, its public key armored and
#                         not; sign_fingerprint, sign_time set. Fails,
#                         saying why, on a file that is not one such key
#   sign_detached FILE OUT [--armor]   a detached signature of FILE
#   sign_clear FILE OUT                FILE, clear-signed (apt's InRelease)
#   sign_rpm FILE...                   the RPMs signed in place (rpmsign)
#   sign_end              the agent that gpg started for HOME stopped, its
#                         sockets removed wherever gpg put them, and the
#                         link to HOME (sign_link) with them
#   sign_link HOME        prints a link to HOME of a short path, in a
#                         directory of its own in /tmp, for gpg's --homedir
#   sign_unlink LINK      the agent of sign_link's LINK stopped, its sockets
#                         removed, and LINK's directory with them
# Messages begin with $signer (default: sign.sh).
signer=${signer:-sign.sh}
sign_home=
sign_gnupg=
sign_fingerprint=
sign_time=

# sign_gpg ARG...: gpg on the releaser's home, at the signatures' time,
# never asking for anything; what it says goes to sign_home/log.
sign_gpg() {
	gpg --homedir "$sign_gnupg" --batch --no-tty --pinentry-mode loopback \
		${sign_time:+--faked-system-time "$sign_time!"} "$@" 2>>"$sign_home/log"
}

sign_failed() {
	echo "$signer: $1: $(grep -v 'faked system time' "$sign_home/log" | tail -n 1)" >&2
	return 1
}

# gpg's agent makes its sockets in the home it is given, and a socket's
# path holds at most 107 bytes, which a home deep in TMPDIR may pass
# ("can't connect to the agent"): gpg is given a link to the home from a
# directory of its own in /tmp, named in HOME/link for sign_end.
sign_link() {
	local dir
	dir=$(mktemp -d /tmp/daytest-gnupg.XXXXXX) || return
	ln -s -- "$1" "$dir/home" && echo "$dir/home"
}

sign_start() {
	local key=$2 line sec=0 created=0
	local -a fields
	sign_home=$1 sign_time=
	if [ ! -f "$key" ] || [ ! -r "$key" ]; then
		echo "$signer: DAYTEST_SIGNING_KEY ($key) is no file that this user can read: give the file of the releaser's secret key" >&2
		return 1
	fi
	mkdir -m 0700 "$sign_home" || return
	sign_gnupg=$(sign_link "$sign_home") && echo "$sign_gnupg" >"$sign_home/link" || {
		echo "$signer: cannot make a link to gpg's home in /tmp" >&2
		return 1
	}
	: >"$sign_home/log"
	sign_gpg --import "$key" || sign_failed "DAYTEST_SIGNING_KEY ($key) holds no OpenPGP key that gpg can read" ||
		return
	# sec and ssb lines: field 5 the key's id, 6 its date, 12 what it can do.
	while IFS=: read -ra fields; do
		case ${fields[0]} in
		sec) sec=$((sec + 1)) ;;
		fpr) [ -n "$sign_fingerprint" ] || sign_fingerprint=${fields[9]:-} ;;
		esac
		case ${fields[0]}:${fields[11]:-} in
		sec:*s* | ssb:*s*) [ "${fields[5]}" -le "$created" ] || created=${fields[5]} ;;
		esac
	done < <(sign_gpg --with-colons --list-secret-keys)
	if [ "$sec" != 1 ]; then
		echo "$signer: DAYTEST_SIGNING_KEY ($key) holds $sec secret keys: give the file of one, the releaser's" >&2
		return 1
	fi
	sign_time=$SOURCE_DATE_EPOCH
	[ "$created" -le "$sign_time" ] || sign_time=$created
	line=$(echo daytest | sign_gpg -u "$sign_fingerprint" --detach-sign | sign_gpg --verify - <(echo daytest) 2>&1 &&
		echo good)
	if [ "$line" != good ]; then
		sign_failed "DAYTEST_SIGNING_KEY ($key): gpg cannot sign with its key, which must have no passphrase and must not have expired"
		return
	fi
	sign_gpg --armor --export "$sign_fingerprint" >"$sign_home/daytest.asc" &&
		sign_gpg --export "$sign_fingerprint" >"$sign_home/daytest.gpg" ||
		sign_failed "gpg cannot export the public key"
}

sign_detached() {
	sign_gpg -u "$sign_fingerprint" --detach-sign ${3:+"$3"} -o "$2" "$1" || sign_failed "gpg cannot sign $1"
}

sign_clear() {
	sign_gpg -u "$sign_fingerprint" --clearsign -o "$2" "$1" || sign_failed "gpg cannot sign $1"
}

# rpmsign runs gpg itself, through these macros (Debian's rpm names no gpg).
sign_rpm() {
	rpmsign --define "__gpg $(command -v gpg)" --define "_gpg_path $sign_gnupg" \
		--define "_gpg_name $sign_fingerprint" \
		--define "_gpg_sign_cmd_extra_args --batch --no-tty --pinentry-mode loopback --faked-system-time $sign_time!" \
		--addsign "$@" >>"$sign_home/log" 2>&1 || sign_failed "rpmsign cannot sign $*"
}

sign_end() {
	local link
	[ -n "$sign_home" ] && [ -d "$sign_home" ] || return 0
	link=$(cat "$sign_home/link" 2>/dev/null) || return 0
	case $link in
	/tmp/daytest-gnupg.*/home) ;;
	*) return 0 ;;
	esac
	sign_unlink "$link"
}

sign_unlink() {
	gpgconf --homedir "$1" --kill all 2>/dev/null
	gpgconf --homedir "$1" --remove-socketdir 2>/dev/null
	rm -rf -- "${1%/home}"
	return 0
}
