# Stand-ins for the system tools the scripts call, for the script tests (sourced).
# make_tools DIR: DIR/tools holds links to the harmless real tools the scripts need and nothing
# else, so no real sudo, apt-get or dpkg is ever reached; DIR/stubs the recording stand-ins for
# apt-get, dpkg-query and id; DIR/sudo a stand-in for sudo, put on PATH only where wanted.
# The stand-ins log to $FAKE_LOG, act as user $FAKE_UID and read package states from $FAKE_DPKG
# ("name status" lines).
make_tools()
{
  local dir=$1 t
  mkdir -p "$dir/tools" "$dir/stubs" "$dir/sudo"
  for t in bash env grep sed tail tee chmod rm cat dirname mkdir mktemp nproc; do
    ln -s "$(command -v "$t")" "$dir/tools/$t"
  done

  cat > "$dir/stubs/id" <<'SH'
#!/bin/sh
[ "$1" = -u ] && { echo "${FAKE_UID:-0}"; exit 0; }
exit 1
SH

  cat > "$dir/stubs/dpkg-query" <<'SH'
#!/bin/sh
for name; do :; done
line=$(grep "^$name " "$FAKE_DPKG" 2>/dev/null)
if [ -n "$line" ]; then
  printf '%s' "${line#* }"
  exit 0
fi
echo "dpkg-query: no packages found matching $name" >&2
exit 1
SH

  # Like the real one it refuses to work for anybody but root.
  cat > "$dir/stubs/apt-get" <<'SH'
#!/bin/sh
{
  echo "uid=${FAKE_UID:-0} apt-get $*"
  echo "  DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}"
  if [ -e "$QVX_POLICY_RC" ]; then
    "$QVX_POLICY_RC" firebird3.0 start
    echo "  policy-rc.d answers $?"
  else
    echo "  no policy-rc.d"
  fi
} >> "$FAKE_LOG"
[ "${FAKE_UID:-0}" = 0 ] || { echo "E: Could not open lock file - are you root?" >&2; exit 100; }
[ "${FAKE_APT_FAIL:-}" = "$1" ] && exit 100
exit 0
SH

  # Runs the command as root; without -E the environment is reset, as sudo does by default.
  cat > "$dir/sudo/sudo" <<'SH'
#!/bin/sh
echo "sudo $*" >> "$FAKE_LOG"
if [ "$1" = -E ]; then
  shift
  FAKE_UID=0 exec "$@"
fi
exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_DPKG="$FAKE_DPKG" FAKE_UID=0 QVX_POLICY_RC="$QVX_POLICY_RC" "$@"
SH
  chmod +x "$dir/stubs/"* "$dir/sudo/sudo"
}

failures=0
# check WHAT EXPECTED ACTUAL
check()
{
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s: %s\n--- expected\n%s\n--- got\n%s\n' "$case" "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}
