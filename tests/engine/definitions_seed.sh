#!/usr/bin/env bash
# Runs the seeding test of the shipped definitions in a copy of the test
# prefix with a recycle bin of its own: the test fills the user's folders and
# registry with traces, and the copy goes away afterwards.
set -uo pipefail
EXE=$1
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
work=$BUILD/definitions-seed
rm -rf "$work"
mkdir -p "$work/xdg-data/Trash"
cp -a "$WINEPREFIX" "$work/prefix" || { echo "FAIL: cannot copy $WINEPREFIX"; exit 1; }
export WINEPREFIX=$work/prefix XDG_DATA_HOME=$work/xdg-data
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
wine "$EXE" --gtest_brief=1 >"$work/output.txt" 2>&1 </dev/null
rc=$?
cat "$work/output.txt"
exit $rc
