#!/usr/bin/env bash
# scripts/fbserver with the real Firebird server: a second server asked for a port that is
# already served refuses to start, rather than taking the first one's answers for its own (and
# its tests then failing on the first one's passwords); stop frees the port.
set -uo pipefail
scripts=${1:?usage: tst_fbserver.sh SCRIPTS_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stand-ins.sh"
if [ ! -x /usr/sbin/firebird ]; then
  echo "FAIL: the Firebird server (firebird3.0-server in scripts/packages) is not installed" >&2
  exit 1
fi

work=$(mktemp -d)
cleanup()
{
  QVX_FB_ROOT=$work/a "$scripts/fbserver" stop
  QVX_FB_ROOT=$work/b "$scripts/fbserver" stop
  rm -rf "$work"
}
trap cleanup EXIT
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 1 50); do
  port=$((20000 + RANDOM % 30000))
  listening $port || break
done
export QVX_FB_PORT=$port

case="a server on a free port"
QVX_FB_ROOT=$work/a "$scripts/fbserver" start > "$work/out" 2>&1
check "exit status" 0 "$?"
check "address for the tests" "export QVX_TEST_SERVER=127.0.0.1/$port" "$(grep QVX_TEST_SERVER "$work/a/env")"
pid=$(cat "$work/a/server.pid")

case="a second server on the same port"
QVX_FB_ROOT=$work/b "$scripts/fbserver" start > "$work/out" 2>&1
check "exit status" 1 "$?"
check "message" "Port $port is in use: stop the server there or choose another port with QVX_FB_PORT" "$(cat "$work/out")"
check "no address for its tests" no "$([ -e "$work/b/env" ] && echo yes || echo no)"
check "the first still serves" yes "$(listening $port && kill -0 "$pid" 2>/dev/null && echo yes || echo no)"

case="stop frees the port"
QVX_FB_ROOT=$work/a "$scripts/fbserver" stop
check "exit status" 0 "$?"
check "server gone" no "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
check "port free" no "$(listening $port && echo yes || echo no)"

case="stop ends a server that does not end when asked"
QVX_FB_ROOT=$work/a "$scripts/fbserver" start > "$work/out" 2>&1
check "exit status of start" 0 "$?"
pid=$(cat "$work/a/server.pid")
# A stopped process leaves the request to end pending, as a server stuck on a connection does.
kill -STOP "$pid"
QVX_FB_ROOT=$work/a "$scripts/fbserver" stop
check "exit status" 0 "$?"
check "server gone" no "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
check "port free" no "$(listening $port && echo yes || echo no)"

[ $failures -eq 0 ] && echo "scripts/fbserver: all cases passed"
exit $((failures > 0))
