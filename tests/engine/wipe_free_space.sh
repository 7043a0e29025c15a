#!/usr/bin/env bash
# Wiping free space for real: on a small file system of the test's own,
# files full of a marker are deleted the ordinary way; after the wipe the raw
# image holds no trace of the marker, the files that were kept are intact,
# nothing of the wipe is left and the free space is back. A wipe cancelled
# half-way and a wipe interrupted by a crash leave nothing behind either.
set -uo pipefail
BENCH=$1 VSTRACE=$2 DBPACK=$3
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
source "$REPO/scripts/test-volume.sh"
fail() { echo "FAIL: $*"; exit 1; }
trap remove_test_volume EXIT
make_test_volume 48 || exit $?
out=$VOLUME_WORK/out.txt

python3 - "$VOLUME_MOUNT" <<'PY'
import os, sys
root = sys.argv[1]
deleted = b"VELSPRIT-DELETED-MARKER." * 44000   # about 1 MB each
for i in range(12):
    with open(os.path.join(root, "gone%02d.bin" % i), "wb") as f:
        f.write(deleted)
with open(os.path.join(root, "kept.bin"), "wb") as f:
    f.write(b"VELSPRIT-KEPT-MARKER...." * 44000)
PY
sync
kept_sum=$(sha256sum "$VOLUME_MOUNT/kept.bin" | cut -d' ' -f1)
rm -f "$VOLUME_MOUNT"/gone*.bin
sync
free_before=$(volume_free_bytes)

# Cancelled half-way: the fill files go and the free space is back.
"$REPO/scripts/wine-run" "$BENCH" wipe "$VOLUME_DRIVE\\" 1 30 >"$out" 2>&1 || { cat "$out"; fail "cancelled wipe"; }
grep -q "cancelled 1" "$out" || { cat "$out"; fail "the wipe was not cancelled"; }
[ ! -e "$VOLUME_MOUNT/~wipe-free-space" ] || fail "a cancelled wipe left its files"
[ "$(volume_free_bytes)" -ge $((free_before - 65536)) ] || fail "a cancelled wipe did not give the space back"
echo "ok: a cancelled wipe leaves nothing"

# The whole wipe, with three passes, as a user runs it: vstrace wipe.
wine "$VSTRACE" --json wipe --passes 3 "$VOLUME_DRIVE\\" >"$out" 2>"$out.err" </dev/null ||
  { cat "$out" "$out.err"; fail "vstrace wipe"; }
grep -q "other programs may fail to write" "$out.err" || fail "the wipe did not warn about other programs"
read -r result free written uncovered < <(python3 -c '
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["version"] == 1 and d["command"] == "wipe" and d["volume"] == "W:\\", d
print(d["result"], d["freeBytes"], d["writtenBytes"], d["uncoveredBytes"])' "$out") || { cat "$out"; fail "the wipe JSON"; }
[ "$result" = wiped ] || fail "the wipe reported $result"
[ "$written" -ge $((free * 95 / 100)) ] || fail "the wipe covered $written of $free free bytes"
[ "$uncovered" -le $((free / 20)) ] || fail "the wipe left $uncovered bytes uncovered"
[ ! -e "$VOLUME_MOUNT/~wipe-free-space" ] || fail "the wipe left its files"
[ "$(volume_free_bytes)" -ge $((free_before - 65536)) ] || fail "the free space is not back"
[ "$(sha256sum "$VOLUME_MOUNT/kept.bin" | cut -d' ' -f1)" = "$kept_sum" ] || fail "a kept file changed"
echo "ok: the wipe covered $written of $free free bytes ($uncovered left that no program reaches)"

# A crash during a wipe leaves fill files: the next load removes them. A
# folder of that name without the wipe's mark is someone else's and stays.
cat > "$VOLUME_WORK/defs.xml" <<'XML'
<tessor_def><Category Name="C"><Application Name="A"><Entity Name="E">
<Item Type="Folder" Location="W:\nothing\" Action="All"/></Entity></Application></Category></tessor_def>
XML
"$REPO/scripts/wine-run" "$DBPACK" pack "$VOLUME_WORK/defs.xml" "$VOLUME_MOUNT/defs.db" >/dev/null || fail "dbpack"
load() {
  "$REPO/scripts/wine-run" "$VSTRACE" --company VsWipeTest --app "Run$$-$1" --db 'W:\defs.db' list >"$out" 2>&1 ||
    { cat "$out"; fail "list"; }
}
mkdir "$VOLUME_MOUNT/~wipe-free-space"
echo "not the wipe's" > "$VOLUME_MOUNT/~wipe-free-space/fill1.tmp"
load 1
[ -e "$VOLUME_MOUNT/~wipe-free-space/fill1.tmp" ] || fail "a folder that is not the wipe's was emptied"
rm -rf "$VOLUME_MOUNT/~wipe-free-space"
mkdir "$VOLUME_MOUNT/~wipe-free-space"
head -c 4M /dev/zero > "$VOLUME_MOUNT/~wipe-free-space/fill0.tmp"
printf 'free-space wipe: every file here is a fill file and goes when the wipe ends\r\n' > "$VOLUME_MOUNT/~wipe-free-space/wipe.mark"
load 2
[ ! -e "$VOLUME_MOUNT/~wipe-free-space" ] || { cat "$out"; ls -la "$VOLUME_MOUNT/~wipe-free-space"; fail "the load did not remove what a crashed wipe left"; }
rm -rf "$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/VsWipeTest"
echo "ok: the next load removes what a crashed wipe left"

umount "$VOLUME_MOUNT"
python3 - "$VOLUME_IMAGE" <<'PY' || fail "the raw image"
import sys
data = open(sys.argv[1], "rb").read()
gone = data.count(b"VELSPRIT-DELETED-MARKER.")
kept = data.count(b"VELSPRIT-KEPT-MARKER....")
print("marker of the deleted files: %d times; of the kept file: %d times" % (gone, kept))
sys.exit(0 if gone == 0 and kept >= 44000 else 1)
PY
echo "PASS"
