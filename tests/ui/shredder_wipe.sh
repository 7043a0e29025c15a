#!/usr/bin/env bash
# The shredder page's free-space wipe through the real window, on a small
# file system of the test's own (drive W:, needs root): the page wipes the
# drive of its first listed path after the question and reports it; the
# listed file stays and nothing of the wipe is left on the drive.
set -uo pipefail
TESTS=$1
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
source "$REPO/scripts/test-volume.sh"
fail() { echo "FAIL: $*"; exit 1; }
trap remove_test_volume EXIT
make_test_volume 32 || exit $?
out=$VOLUME_WORK/out.txt
printf 'kept\n' > "$VOLUME_MOUNT/kept.txt"
SHRED_PAGE_WIPE_DRIVE=$VOLUME_DRIVE "$REPO/scripts/wine-run" "$TESTS" --gtest_also_run_disabled_tests \
  --gtest_filter='PagesTest.DISABLED_WipeFreeSpace*' >"$out" 2>&1 || { cat "$out"; fail "the page's wipe"; }
grep -q '^\[  PASSED  \] 1 test' "$out" || { cat "$out"; fail "the wipe test did not run"; }
[ "$(cat "$VOLUME_MOUNT/kept.txt")" = kept ] || fail "the listed file changed"
[ ! -e "$VOLUME_MOUNT/~wipe-free-space" ] || fail "the wipe left its files"
echo "ok: the page wiped the free space of the listed file's drive and left nothing"
