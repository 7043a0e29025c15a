#!/usr/bin/env bash
# Measures wiping 512 MB of free space on a file system of its own (a loop-
# mounted ext4 image, as root), in one run, against filling the same free
# space with dd from /dev/zero, syncing and removing the file. Both sides are
# timed from outside, from start to the space being free again.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
source "$REPO/scripts/test-volume.sh"
BENCH=$BUILD/bin/engine_bench.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
trap 'remove_test_volume; wineserver -k 2>/dev/null || true' EXIT
start_session
make_test_volume 560 || { echo "cannot mount a test file system (needs root)"; exit 1; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
free=$(volume_free_bytes)

best_engine=999999 best_dd=999999
for _ in 1 2 3; do
  s=$(date +%s%N)
  "$REPO/scripts/wine-run" "$BENCH" wipe "$VOLUME_DRIVE\\" 1 >/dev/null
  t=$(ms $s); [ $t -lt $best_engine ] && best_engine=$t
  s=$(date +%s%N)
  dd if=/dev/zero of="$VOLUME_MOUNT/fill" bs=4M 2>/dev/null || true
  sync; rm -f "$VOLUME_MOUNT/fill"; sync
  t=$(ms $s); [ $t -lt $best_dd ] && best_dd=$t
done
echo
printf '%-52s %8s %8s %7s\n' "measurement" "engine" "dd" "ratio"
printf '%-52s %6sms %6sms %7s\n' "wipe $((free / 1048576)) MB of free space, 1 pass" "$best_engine" "$best_dd" \
  "$(python3 -c "print('%.2f' % ($best_engine / max($best_dd, 1)))")"
