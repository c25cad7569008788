#!/usr/bin/env bash
# The README's two commands, scripts/run and scripts/test, with stand-ins for the set-up, the
# build, the test runner and the programs: both install what is missing before anything else, and
# scripts/run creates the embedded database on the first run only, unless the settings file (in
# the Documents folder, or in the config folder when there is none) names another database.
set -uo pipefail
scripts=${1:?usage: tst_commands.sh SCRIPTS_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stand-ins.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_tools "$work"
export FAKE_LOG=$work/log
mkdir -p "$work/repo/scripts" "$work/build/bin"
cp "$scripts/run" "$scripts/test" "$work/repo/scripts/"
for s in setup build fbserver; do
  cat > "$work/repo/scripts/$s" <<SH
#!/bin/sh
echo "$s \$*" >> "\$FAKE_LOG"
[ "$s" = fbserver ] && [ "\$1" = start ] && echo "export QVX_TEST_SERVER=127.0.0.1/9" > "\$QVX_FB_ROOT/env"
[ "\${FAKE_FAIL:-}" = "$s" ] && exit 1
exit 0
SH
done
for p in UpdateSQLQVX Quorvex; do
  printf '#!/bin/sh\necho "%s $*" >> "$FAKE_LOG"\n' "$p" > "$work/build/bin/$p"
done
cat > "$work/stubs/ctest" <<'SH'
#!/bin/sh
echo "ctest in $(pwd) server ${QVX_TEST_SERVER:-none}: $*" >> "$FAKE_LOG"
exit ${FAKE_CTEST_RC:-0}
SH
chmod +x "$work"/repo/scripts/* "$work"/build/bin/* "$work/stubs/ctest"
export QVX_BUILD_DIR=$work/build
path=$work/stubs:$work/tools

# run_script [VAR=value...] NAME ARGS...: runs scripts/NAME in a home of its own; sets $rc and
# $log.
run_script()
{
  local vars=()
  while [[ $1 == *=* ]]; do
    vars+=("$1")
    shift
  done
  local name=$1
  shift
  rm -f "$FAKE_LOG"
  touch "$FAKE_LOG"
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u QVX_TEST_SERVER -u QVX_FB_ROOT HOME="$work/home" PATH="$path" \
    "${vars[@]}" "$work/repo/scripts/$name" "$@" > "$work/out" 2>&1
  rc=$?
  log=$(cat "$FAKE_LOG")
}

# --- scripts/test --------------------------------------------------------------------------
n=$(nproc)
case="test: installs, builds, then runs the tests with the arguments given"
run_script QVX_TEST_SERVER=127.0.0.1/3051 test -R Dataset
check "exit status" 0 "$rc"
check "steps" "setup 
build 
ctest in $work/build server 127.0.0.1/3051: --output-on-failure -j $n -R Dataset" "$log"

case="test: nothing runs after a failed set-up"
run_script QVX_TEST_SERVER=127.0.0.1/3051 FAKE_FAIL=setup test
check "exit status" 1 "$rc"
check "steps" "setup " "$log"

case="test: the failed tests' status comes back"
run_script QVX_TEST_SERVER=127.0.0.1/3051 FAKE_CTEST_RC=8 test
check "exit status" 8 "$rc"

if [ -x /usr/sbin/firebird ]; then
  case="test: a private server for the run, stopped even when tests fail"
  mkdir -p "$work/fb"
  run_script QVX_FB_ROOT="$work/fb" FAKE_CTEST_RC=8 test
  check "exit status" 8 "$rc"
  check "steps" "setup 
build 
fbserver start
ctest in $work/build server 127.0.0.1/9: --output-on-failure -j $n
fbserver stop" "$log"
fi

# --- scripts/run ---------------------------------------------------------------------------
fresh_home()
{
  rm -rf "$work/home"
  mkdir -p "$work/home"
}
settings()
{
  mkdir -p "$(dirname "$1")"
  printf '[Database]\nVexaEst=/srv/data/QX.FDB\n' > "$1"
}
db=$work/home/.local/share/Tavrino/Data/QX.FDB
first_run="setup 
build 
UpdateSQLQVX --database $db --sample
Quorvex ANNE secret SUPERVISOR"
later_run="setup 
build 
Quorvex ANNE secret SUPERVISOR"

case="run: first run on a fresh machine creates the database"
fresh_home
run_script run ANNE secret SUPERVISOR
check "exit status" 0 "$rc"
check "steps" "$first_run" "$log"

case="run: the database is there"
fresh_home
mkdir -p "$(dirname "$db")"
touch "$db"
run_script run ANNE secret SUPERVISOR
check "steps" "$later_run" "$log"

case="run: no Documents folder, the settings in the config folder name a database"
fresh_home
settings "$work/home/.config/Tavrino/iSettings.ini"
run_script run ANNE secret SUPERVISOR
check "steps" "$later_run" "$log"

case="run: the settings in the Documents folder name a database"
fresh_home
settings "$work/home/Documents/Tavrino/iSettings.ini"
run_script run ANNE secret SUPERVISOR
check "steps" "$later_run" "$log"

case="run: with a Documents folder the config folder's settings are not the program's"
fresh_home
mkdir -p "$work/home/Documents"
settings "$work/home/.config/Tavrino/iSettings.ini"
run_script run ANNE secret SUPERVISOR
check "steps" "$first_run" "$log"

case="run: the Documents folder the user folders name"
fresh_home
mkdir -p "$work/home/.config" "$work/home/Dokumente"
# shellcheck disable=SC2016
echo 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"' > "$work/home/.config/user-dirs.dirs"
settings "$work/home/Dokumente/Tavrino/iSettings.ini"
run_script run ANNE secret SUPERVISOR
check "steps" "$later_run" "$log"

case="run: nothing is built or started after a failed set-up"
fresh_home
run_script FAKE_FAIL=setup run
check "exit status" 1 "$rc"
check "steps" "setup " "$log"

[ $failures -eq 0 ] && echo "scripts/run and scripts/test: all cases passed"
exit $((failures > 0))
