# Shared paths and helpers for the project scripts (sourced, not run).
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build}
DEPS_PREFIX=$BUILD/deps/prefix
# Wine accepts only an absolute prefix path.
WINEPREFIX=${WINEPREFIX:-$BUILD/wineprefix}
export WINEPREFIX=$(realpath -m "$WINEPREFIX")
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
JOBS=$(nproc)

log() { printf '==> %s\n' "$*"; }

# A script that runs under set -e and stops at a failing command says which.
trap 'stop_code=$?; [[ $- == *e* ]] && echo "$(basename "$0"): stopped: \"$BASH_COMMAND\" failed with exit code $stop_code" >&2' ERR

# Configures and builds the project in $BUILD.
build_project() {
  cmake -S "$REPO" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-mingw32.cmake" >"$BUILD/configure.log" 2>&1 || {
    cat "$BUILD/configure.log"; return 1; }
  cmake --build "$BUILD" -j"$JOBS"
}

# Starts a persistent wineserver and a virtual display for this shell; both
# stop when the shell exits.
start_session() {
  # The display comes first and must answer before Wine starts: Wine's
  # desktop process binds to the display it finds when the session starts,
  # and windows made later fail without one.
  if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
    # Xvfb picks a free display number itself and writes it to the file, so
    # that runs side by side never share (and kill) one display.
    local numberFile i
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 100); do
      [ -s "$numberFile" ] && break
      sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$numberFile")"
    rm -f "$numberFile"
    for i in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  trap stop_session EXIT
  start_wineserver
  wineboot -u >/dev/null 2>&1 || true
}

# Starts a persistent wineserver for $WINEPREFIX. A server that a build step
# or a moment ago scripts/wine-run started ends by itself within seconds of
# its last program, and is waited for. One that does not end (persistent, or
# left with programs by an interrupted run or a debugging session) is
# replaced: its programs may hang or hold files, and its desktop may belong to
# a display that is gone.
start_wineserver() {
  local rc=0
  wineserver -p 2>/dev/null || rc=$?
  [ $rc = 0 ] && return 0
  if timeout 6 wineserver -w 2>/dev/null && wineserver -p 2>/dev/null; then return 0; fi
  if wineserver -k 2>/dev/null; then
    log "a Wine server for $WINEPREFIX was still running (persistent, or with programs of an earlier run): stopped it and its programs, starting a fresh one"
    wineserver -w
    wineserver -p && return 0
    rc=$?
  fi
  echo "cannot start a Wine server for $WINEPREFIX (wineserver -p: exit code $rc)" >&2
  return 1
}

stop_session() {
  wineserver -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
