# shellcheck shell=bash
# The releaser's signatures, made by gpg with the key of DAYTEST_SIGNING_KEY
# (a file that holds one armored OpenPGP secret key without a passphrase,
# readable by its owner alone), in a home of its own that nothing else reads
# or writes. The home, and with it the secret key, is on disk only while it
# is used: sign_check makes it and removes it before anything is built, and
# sign_start makes it again for the signatures, which sign_end removes as
# soon as the last is made. Sourced, not run; the caller has set
# SOURCE_DATE_EPOCH.
#
# Every signature is dated SOURCE_DATE_EPOCH, or the newest key's own date
# if a key is younger (a signature older than its key does not verify), and
# gpg's clock is frozen there: an Ed25519 or RSA key then gives the same
# bytes for the same file every time. An ECDSA or DSA key does not (its
# signatures take a random number), and rpmsign of rpm 4.18 cannot sign
# with ECDSA at all, so sign_check refuses both.
#
# A release that moves its repositories to a new key is given the key they
# were signed with too, PREVIOUS (DAYTEST_PREVIOUS_SIGNING_KEY): the
# repositories' metadata is then signed by both (sign_repository), so that
# a user who trusts either key takes it.
#
#   sign_check HOME PUBLIC KEY [PREVIOUS]   before anything is built: each
#       key imported into HOME, a directory made here and removed before it
#       returns, and checked: a file that this user can read and others
#       cannot, one secret key, Ed25519 or RSA, that signs a few bytes at
#       the signatures' time, and is valid today (not expired, revoked or
#       made later), its signing subkey too. Sets sign_fingerprint,
#       sign_previous (PREVIOUS's fingerprint, or nothing), sign_time and
#       sign_user (KEY's first user ID); writes into PUBLIC, a directory,
#       the public keys: key.asc and key.gpg, KEY's, armored and not,
#       previous.asc and previous.gpg, PREVIOUS's, and daytest.asc and
#       daytest.gpg, what the repositories give their users: KEY's, and
#       PREVIOUS's after it. Fails, saying why
#   sign_start HOME KEY [PREVIOUS]   the keys imported into HOME, a directory
#       made here, for the signatures; sets what sign_check sets but
#       sign_user (the checks are sign_check's)
#   sign_detached FILE OUT [--armor]   a detached signature of FILE, by KEY
#   sign_rpm FILE...                   the RPMs signed in place by KEY
#                                      (rpmsign), a signature of another
#                                      key replaced
#   sign_repository FILE OUT --clear|--armor|--binary   the repositories'
#       metadata: FILE clear-signed (apt's InRelease) or a detached
#       signature, armored or not, by KEY and PREVIOUS
#   sign_end              the agent that gpg started for HOME stopped, its
#                         sockets removed wherever gpg put them, the link
#                         to HOME (sign_link) with them, and HOME
#   sign_link HOME        prints a link to HOME of a short path, in a
#                         directory of its own in /tmp, for gpg's --homedir,
#                         whose name holds its owner, sign_owned
#   sign_unlink LINK      the agent of sign_link's LINK stopped, its sockets
#                         removed, and LINK's directory with them
#   sign_owner [PID]      sign_owned, "PROC.PID.START", for this shell or
#                         PID: the /proc that numbers it (its device), its
#                         process number and the time it started, which a
#                         later process of that number does not share (this
#                         shell's by /proc/self, which in a PID namespace of
#                         its own may be another number than $$); fails if
#                         it has ended
#   sign_gone OWNER...    each OWNER (sign_owner's) names a process that has
#                         ended; one that another /proc numbers (a PID
#                         namespace of its own) is never taken for gone
#   sign_sweep            sign_unlink for each link directory in /tmp whose
#                         owner is gone (a signer killed, by SIGKILL say,
#                         whose agent may be running yet)
# A directory that a later process may remove carries its owner in its name,
# from the moment it is made (mktemp): there is no time at which it is there
# without one, to be taken for a dead signer's.
# Messages begin with $signer (default: sign.sh).
signer=${signer:-sign.sh}
sign_home=
sign_gnupg=
sign_fingerprint=
sign_previous=
sign_time=
sign_user=
sign_owned=

# sign_gpg ARG...: gpg on the releaser's home, at the signatures' time (once
# it is set), never asking for anything; what it says goes to sign_home/log.
sign_gpg() {
	gpg --homedir "$sign_gnupg" --batch --no-tty --pinentry-mode loopback \
		${sign_time:+--faked-system-time "$sign_time!"} "$@" 2>>"$sign_home/log"
}

sign_failed() {
	echo "$signer: $1: $(grep -v 'faked system time' "$sign_home/log" | tail -n 1)" >&2
	return 1
}

sign_refuse() {
	echo "$signer: $1" >&2
	return 1
}

sign_owner() {
	local line proc
	local -a fields
	sign_owned=
	proc=$(stat -c %d /proc/) || return
	# Read by the shell itself: a command would read its own.
	{ read -r line <"/proc/${1:-self}/stat"; } 2>/dev/null || return
	# The fields after the command's name, which may hold any byte but the
	# last ')': the state is the 3rd field, the first after the name, and
	# the start time the 22nd.
	read -ra fields <<<"${line##*) }"
	# A process that has ended, but whose parent has not yet been told, is
	# gone.
	case ${fields[0]} in
	Z | X) return 1 ;;
	esac
	sign_owned="$proc.${line%% *}.${fields[19]}"
}

sign_gone() {
	local owner proc sign_owned
	proc=$(stat -c %d /proc/) || return
	for owner; do
		[[ $owner =~ ^([0-9]+)\.([0-9]+)\.[0-9]+$ ]] && [ "${BASH_REMATCH[1]}" = "$proc" ] || return 1
		! sign_owner "${BASH_REMATCH[2]}" || [ "$sign_owned" != "$owner" ] || return 1
	done
	return 0
}

# gpg's agent makes its sockets in the home it is given, and a socket's
# path holds at most 107 bytes, which a home deep in TMPDIR may pass
# ("can't connect to the agent"): gpg is given a link to the home from a
# directory of its own in /tmp, named in HOME/link for sign_end, and named
# after this shell, so that a later one can tell it was left (sign_sweep).
sign_link() {
	local dir
	dir=$(mktemp -d "/tmp/daytest-gnupg.${sign_owned:?}.XXXXXX") || return
	ln -s -- "$1" "$dir/home" && echo "$dir/home"
}

# sign_import KEY NAME: KEY, the file of the setting NAME, imported into the
# home; prints the fingerprint of its one secret key.
sign_import() {
	local key=$1 name=$2 mode fingerprints count
	if [ ! -f "$key" ] || [ ! -r "$key" ]; then
		sign_refuse "$name ($key) is no file that this user can read: give the file of the releaser's secret key"
		return
	fi
	# sec lines: a secret key each, its fingerprint on the fpr line after.
	fingerprints=$(sign_gpg --with-colons --show-keys "$key") ||
		sign_failed "$name ($key) holds no OpenPGP key that gpg can read" || return
	fingerprints=$(awk -F: '
		$1 == "sec" || $1 == "pub" { primary = $1 == "sec"; next }
		$1 == "ssb" || $1 == "sub" { primary = 0; next }
		$1 == "fpr" && primary { print $10; primary = 0 }' <<<"$fingerprints")
	count=$(printf '%s' "$fingerprints" | grep -c .) || :
	if [ "$count" != 1 ]; then
		sign_refuse "$name ($key) holds $count secret keys: give the file of one, the releaser's"
		return
	elif [ "$fingerprints" = "$sign_fingerprint" ]; then
		sign_refuse "$name ($key) holds the key of DAYTEST_SIGNING_KEY, $fingerprints: give the key that signed the repositories before"
		return
	fi
	# A secret key that others can read may have been copied already: the
	# releaser is told before it signs anything.
	mode=$(stat -L -c %a -- "$key") || return
	if [ $((8#$mode & 8#044)) != 0 ]; then
		sign_refuse "$name ($key) can be read by others (mode $mode): a secret key must be readable by its owner alone: chmod 600 it, and make a new key if someone else may have read it"
		return
	fi
	# A key made later than today is imported, for sign_today to say so.
	sign_gpg --ignore-time-conflict --import "$key" ||
		sign_failed "$name ($key) holds no OpenPGP key that gpg can read" || return
	echo "$fingerprints"
}

# sign_times: sign_time, SOURCE_DATE_EPOCH or the date of the newest key
# that can sign, if it is younger.
sign_times() {
	local -a fields
	sign_time=
	local created=$SOURCE_DATE_EPOCH
	while IFS=: read -ra fields; do
		case ${fields[0]}:${fields[11]:-} in
		sec:*s* | ssb:*s*) [ "${fields[5]}" -le "$created" ] || created=${fields[5]} ;;
		esac
	done < <(sign_gpg --with-colons --list-secret-keys)
	sign_time=$created
}

sign_start() {
	local home=$1 key=$2 previous=${3:-}
	sign_home=$home sign_time='' sign_fingerprint='' sign_previous='' sign_user=''
	mkdir -m 0700 "$sign_home" || return
	sign_owner || return
	sign_gnupg=$(sign_link "$sign_home") && echo "$sign_gnupg" >"$sign_home/link" || {
		echo "$signer: cannot make a link to gpg's home in /tmp" >&2
		return 1
	}
	: >"$sign_home/log"
	sign_fingerprint=$(sign_import "$key" DAYTEST_SIGNING_KEY) || return
	if [ -n "$previous" ]; then
		sign_previous=$(sign_import "$previous" DAYTEST_PREVIOUS_SIGNING_KEY) || return
	fi
	sign_times
}

# sign_try FINGERPRINT WHAT: the key signs a few bytes at the signatures'
# time, and the signature verifies; its packets in sign_home/tried.
sign_try() {
	local line
	line=$(echo daytest | sign_gpg -u "$1" --detach-sign >"$sign_home/tried.sig" &&
		sign_gpg --verify "$sign_home/tried.sig" <(echo daytest) 2>&1 && echo good)
	if [ "$line" != good ]; then
		sign_failed "$2: gpg cannot sign with its key, which must have no passphrase and must not have expired"
		return
	fi
	sign_gpg --list-packets "$sign_home/tried.sig" >"$sign_home/tried"
}

sign_check() {
	local home=$1 public=$2 key=$3 previous=${4:-} status=0
	# shellcheck disable=SC2034 # sign_user is the caller's
	sign_start "$home" "$key" "$previous" &&
		sign_valid "$sign_fingerprint" "DAYTEST_SIGNING_KEY ($key)" &&
		{ [ -z "$previous" ] || sign_valid "$sign_previous" "DAYTEST_PREVIOUS_SIGNING_KEY ($previous)"; } &&
		sign_user=$(sign_user_id "$sign_fingerprint") &&
		sign_export "$public" || status=1
	sign_end
	return "$status"
}

# sign_valid FINGERPRINT WHAT: the key is valid by today's clock, signs at
# the signatures' time, with Ed25519 or RSA, and the subkey that it signs
# with (as gpg chose it) is valid today too.
sign_valid() {
	local fingerprint=$1 what=$2 algorithm issuer
	sign_today "$fingerprint" "$what" || return
	sign_try "$fingerprint" "$what" || return
	algorithm=$(sed -n 's/^:signature packet: algo \([0-9]*\),.*/\1/p' "$sign_home/tried")
	issuer=$(sed -n 's/.*(issuer fpr v[0-9]* \([0-9A-F]*\)).*/\1/p' "$sign_home/tried")
	case $algorithm in
	1 | 22) ;;
	17 | 19)
		sign_refuse "$what: its key signs with $([ "$algorithm" = 17 ] && echo DSA || echo ECDSA), whose signatures take a random number, so that the same commit would give a release of other bytes each time (and rpmsign cannot sign with ECDSA): give an Ed25519 or RSA key"
		return
		;;
	*)
		sign_refuse "$what: its key signs with OpenPGP's algorithm $algorithm: give an Ed25519 or RSA key"
		return
		;;
	esac
	sign_today "$fingerprint" "$what" "$issuer"
}

# sign_today FINGERPRINT WHAT [SUBKEY]: the key, and its subkey SUBKEY if
# given, are valid by today's clock, not the signatures' (gpg's faked one):
# a key that expired after the commit signs a release that no client takes.
sign_today() {
	local fingerprint=$1 what=$2 subkey=${3:-} now kind
	local -a fields line
	now=$(date +%s)
	# sec and ssb lines: field 2 the validity, 6 the date, 7 the end; the
	# fpr line after each names it.
	while IFS=: read -ra fields; do
		case ${fields[0]} in
		sec | ssb) line=("${fields[@]}") ;;
		fpr)
			if [ "${line[0]}" = sec ]; then
				kind='its key'
			elif [ "${fields[9]}" = "$subkey" ]; then
				kind='its signing subkey'
			else
				continue
			fi
			if [ "${line[1]}" = r ]; then
				sign_refuse "$what: $kind ${fields[9]} is revoked: give a key that is not"
				return
			elif [ -n "${line[6]}" ] && [ "${line[6]}" -le "$now" ]; then
				sign_refuse "$what: $kind ${fields[9]} expired on $(date -u -d "@${line[6]}" '+%F %T UTC'): a release it signs would be refused by every client; give a key that has not expired, or extend it (gpg --quick-set-expire)"
				return
			elif [ "${line[5]}" -gt "$now" ]; then
				sign_refuse "$what: $kind ${fields[9]} is not valid yet: it was made on $(date -u -d "@${line[5]}" '+%F %T UTC'), after today; give a key of today or before (or set this host's clock right)"
				return
			fi
			;;
		esac
	done < <(gpg --homedir "$sign_gnupg" --batch --no-tty --with-colons --list-secret-keys "$fingerprint" \
		2>>"$sign_home/log")
}

# sign_user_id FINGERPRINT: the key's first user ID that is neither revoked
# nor expired, with gpg's escapes (\xNN) as they are.
sign_user_id() {
	local -a fields
	while IFS=: read -ra fields; do
		if [ "${fields[0]}" = uid ] && [ "${fields[1]}" != r ] && [ "${fields[1]}" != e ]; then
			printf '%s\n' "${fields[9]}"
			return 0
		fi
	done < <(sign_gpg --with-colons --list-secret-keys "$1")
	sign_refuse "DAYTEST_SIGNING_KEY: its key $1 has no valid user ID"
}

sign_export() {
	local public=$1
	sign_gpg --armor --export "$sign_fingerprint" >"$public/key.asc" &&
		sign_gpg --export "$sign_fingerprint" >"$public/key.gpg" || sign_failed "gpg cannot export the public key" ||
		return
	cp "$public/key.asc" "$public/daytest.asc" && cp "$public/key.gpg" "$public/daytest.gpg" || return
	[ -n "$sign_previous" ] || return 0
	sign_gpg --armor --export "$sign_previous" >"$public/previous.asc" &&
		sign_gpg --export "$sign_previous" >"$public/previous.gpg" &&
		sign_gpg --armor --export "$sign_fingerprint" "$sign_previous" >"$public/daytest.asc" &&
		cat "$public/key.gpg" "$public/previous.gpg" >"$public/daytest.gpg" ||
		sign_failed "gpg cannot export the public keys"
}

sign_detached() {
	sign_gpg -u "$sign_fingerprint" --detach-sign ${3:+"$3"} -o "$2" "$1" || sign_failed "gpg cannot sign $1"
}

sign_repository() {
	local -a how=(--detach-sign --armor) keys=(-u "$sign_fingerprint")
	case $3 in
	--clear) how=(--clearsign) ;;
	--binary) how=(--detach-sign) ;;
	esac
	[ -z "$sign_previous" ] || keys+=(-u "$sign_previous")
	sign_gpg "${keys[@]}" "${how[@]}" -o "$2" "$1" || sign_failed "gpg cannot sign $1"
}

# rpmsign runs gpg itself, through these macros (Debian's rpm names no gpg).
sign_rpm() {
	rpmsign --define "__gpg $(command -v gpg)" --define "_gpg_path $sign_gnupg" \
		--define "_gpg_name $sign_fingerprint" \
		--define "_gpg_sign_cmd_extra_args --batch --no-tty --pinentry-mode loopback --faked-system-time $sign_time!" \
		--addsign "$@" >>"$sign_home/log" 2>&1 || sign_failed "rpmsign cannot sign $*"
}

sign_end() {
	local link=
	[ -n "$sign_home" ] && [ -d "$sign_home" ] || return 0
	link=$(cat "$sign_home/link" 2>/dev/null) || :
	case $link in
	/tmp/daytest-gnupg.*/home) sign_unlink "$link" ;;
	esac
	rm -rf -- "$sign_home"
	return 0
}

# Two dists may sweep the same directory at once: what the other removed
# first is no fault.
sign_unlink() {
	gpgconf --homedir "$1" --kill all 2>/dev/null || :
	gpgconf --homedir "$1" --remove-socketdir 2>/dev/null || :
	rm -rf -- "${1%/home}"
	return 0
}

sign_sweep() {
	local dir owner
	for dir in /tmp/daytest-gnupg.*.*.*.*; do
		owner=${dir#/tmp/daytest-gnupg.}
		owner=${owner%.*}
		[ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] && sign_gone "$owner" || continue
		sign_unlink "$dir/home"
	done
}
