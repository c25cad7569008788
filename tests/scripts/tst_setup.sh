#!/usr/bin/env bash
# scripts/setup with stand-ins for apt-get, dpkg-query, id and sudo: what it installs, how
# (through sudo only when not root, non-interactive, without recommended packages), the guard
# that keeps package scripts from starting services, and its exit status.
set -uo pipefail
scripts=${1:?usage: tst_setup.sh SCRIPTS_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stand-ins.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_tools "$work"
# The script under test beside a package list of its own: comments, blank lines, and packages
# installed, unknown and removed with their configuration left.
mkdir "$work/scripts"
cp "$scripts/setup" "$work/scripts/setup"
printf '# needed\nalpha\n\nbeta\n  # indented comment\ngamma\ndelta\n' > "$work/scripts/packages"
export FAKE_LOG=$work/log FAKE_DPKG=$work/dpkg QVX_POLICY_RC=$work/policy-rc.d

# run_setup UID SUDO(yes|no): runs the script; sets $rc, $out, $err and $log.
run_setup()
{
  rm -f "$FAKE_LOG"
  touch "$FAKE_LOG"
  local path=$work/stubs:$work/tools
  [ "$2" = yes ] && path=$work/sudo:$path
  FAKE_UID=$1 PATH=$path "$work/scripts/setup" > "$work/out" 2> "$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  log=$(cat "$FAKE_LOG")
}

some_installed()
{
  printf 'alpha install ok installed\ngamma install ok installed\ndelta deinstall ok config-files\n' > "$FAKE_DPKG"
}

# What apt-get saw, given the answer of the service guard.
apt_calls()
{
  cat <<LOG
uid=0 apt-get update -qq
  DEBIAN_FRONTEND=noninteractive
  policy-rc.d answers ${1:-101}
uid=0 apt-get install -y -qq --no-install-recommends beta delta
  DEBIAN_FRONTEND=noninteractive
  policy-rc.d answers ${1:-101}
LOG
}

case="root without sudo installs what is missing"
some_installed
rm -f "$QVX_POLICY_RC"
run_setup 0 no
check "exit status" 0 "$rc"
check "apt-get calls" "$(apt_calls)" "$log"
check "message" "Installing: beta delta" "$out"
check "guard removed" no "$([ -e "$QVX_POLICY_RC" ] && echo yes || echo no)"

case="root with sudo on the machine does not use it"
run_setup 0 yes
check "exit status" 0 "$rc"
check "apt-get calls" "$(apt_calls)" "$log"

case="user with sudo"
run_setup 1000 yes
check "exit status" 0 "$rc"
expected="sudo -E tee $QVX_POLICY_RC
sudo -E chmod +x $QVX_POLICY_RC
sudo -E apt-get update -qq
$(apt_calls | sed -n 1,3p)
sudo -E apt-get install -y -qq --no-install-recommends beta delta
$(apt_calls | sed -n 4,6p)
sudo -E rm -f $QVX_POLICY_RC"
check "calls" "$expected" "$log"
check "guard removed" no "$([ -e "$QVX_POLICY_RC" ] && echo yes || echo no)"

case="user without sudo"
run_setup 1000 no
check "exit status" 1 "$rc"
check "apt-get calls" "" "$log"
check "message" "Installing beta delta needs root: run this as root or install sudo" "$err"
check "no guard left" no "$([ -e "$QVX_POLICY_RC" ] && echo yes || echo no)"

case="everything installed"
printf '%s install ok installed\n' alpha beta gamma delta > "$FAKE_DPKG"
for who in "0 no" "1000 yes" "1000 no"; do
  # shellcheck disable=SC2086
  run_setup $who
  check "exit status ($who)" 0 "$rc"
  check "calls ($who)" "" "$log"
  check "output ($who)" "" "$out$err"
done

case="a guard already there is the administrator's: used and kept"
some_installed
printf '#!/bin/sh\nexit 104\n' > "$QVX_POLICY_RC"
chmod +x "$QVX_POLICY_RC"
run_setup 0 no
check "exit status" 0 "$rc"
check "apt-get calls" "$(apt_calls 104)" "$log"
check "guard kept" '#!/bin/sh
exit 104' "$(cat "$QVX_POLICY_RC")"
rm -f "$QVX_POLICY_RC"

case="a failed install fails the set-up and still removes the guard"
for who in "0 no" "1000 yes"; do
  # shellcheck disable=SC2086
  FAKE_APT_FAIL=install run_setup $who
  check "exit status ($who)" 100 "$rc"
  check "guard removed ($who)" no "$([ -e "$QVX_POLICY_RC" ] && echo yes || echo no)"
done

[ $failures -eq 0 ] && echo "scripts/setup: all cases passed"
exit $((failures > 0))
