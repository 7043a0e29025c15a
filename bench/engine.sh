#!/usr/bin/env bash
# Measures the trace engine on this machine, in one run, and prints ratios:
#  1. scanning a generated tree of 100,000 files in 2,000 folders under the
#     profile with a Folder item, against find over the same tree from Linux
#     (also the engine's bare folder walk, without the per-trace messages);
#  2. scanning a registry key with 50,000 values and 50,000 subkeys;
#  3. shredding a 512 MB file with 1 and with 3 passes, against GNU shred -n 1
#     and -n 3 (with -u, which also deletes) and against the physical limit:
#     dd writing the same number of bytes (512 MB per pass, each pass flushed
#     with conv=fsync) over a file of the same size on the same file system.
#     All three are timed the same way, from outside: the engine's time thus
#     includes starting a program under Wine, shown on a row of its own.
#     GNU shred makes fresh random data for the whole file; the engine repeats
#     one random cluster per pass; dd writes zeros.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
BENCH=$BUILD/bin/engine_bench.exe
DBPACK=$BUILD/bin/dbpack.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
RUN=$REPO/scripts/wine-run
user=$(whoami)
profile=$WINEPREFIX/drive_c/users/$user
tree=$profile/AppData/Local/VelspritBenchTree
work=$(mktemp -d -p "$profile/Temp")
work_w="C:\\users\\$user\\Temp\\$(basename "$work")"
regkey='Software\VelspritBench\Registry'
trap 'rm -rf "$work" "$tree"; "$RUN" "$BENCH" regclear "$regkey" >/dev/null 2>&1 || true; wineserver -k 2>/dev/null || true' EXIT
wineserver -p 2>/dev/null || true
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
ratio() { python3 -c "print('%.2f' % ($1 / max($2, 1)))"; }

echo "== generating 100,000 files in 2,000 folders under the profile"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(2000):
    folder = os.path.join(root, "cache%04d" % d)
    os.makedirs(folder)
    for f in range(50):
        with open(os.path.join(folder, "entry%02d.tmp" % f), "w") as fh:
            fh.write("x")
PY
cat > "$work/defs.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<tessor_def version="1" date="bench">
  <Category Name="Bench"><Application Name="Bench">
    <Entity Name="Tree"><Item Type="Folder" Location="%localappdata%\\VelspritBenchTree\\" Action="All"/></Entity>
  </Application></Category>
  <Category Name="Registry"><Application Name="Bench">
    <Entity Name="Key"><Item Type="RegKey" Location="HKCU\\$regkey" Action="All"/></Entity>
  </Application></Category>
</tessor_def>
XML
python3 - "$work" <<'PY'
import sys, re
work = sys.argv[1]
text = open(work + "/defs.xml").read()
tree = re.sub(r'<Category Name="Registry">.*?</Category>', '', text, flags=re.S)
reg = re.sub(r'<Category Name="Bench">.*?</Category>', '', text, flags=re.S)
open(work + "/tree.xml", "w").write(tree)
open(work + "/reg.xml", "w").write(reg)
PY
"$RUN" "$DBPACK" pack "$work/tree.xml" "$work/tree.db" >/dev/null
"$RUN" "$DBPACK" pack "$work/reg.xml" "$work/reg.db" >/dev/null

find "$tree" >/dev/null  # warm the cache for both sides
best_find=999999
for _ in 1 2 3; do s=$(date +%s%N); find "$tree" >/dev/null; t=$(ms $s); [ $t -lt $best_find ] && best_find=$t; done
walk=999999
for _ in 1 2 3; do
  t=$("$RUN" "$BENCH" walk "C:\\users\\$user\\AppData\\Local\\VelspritBenchTree\\" | awk '/^walk/ {print $2}')
  [ "$t" -lt $walk ] && walk=$t
done
scan_line=$("$RUN" "$BENCH" scan "$work_w\\tree.db" | grep '^scan')
scan=$(echo "$scan_line" | awk '{print $2}')
traces=$(echo "$scan_line" | awk '{print $3}')

echo "== generating a registry key with 50,000 values and 50,000 subkeys"
"$RUN" "$BENCH" regseed "$regkey" 100000 >/dev/null
regwalk=999999
for _ in 1 2 3; do
  t=$("$RUN" "$BENCH" regwalk "$regkey" | awk '/^regwalk/ {print $2}')
  [ "$t" -lt $regwalk ] && regwalk=$t
done
reg_line=$("$RUN" "$BENCH" scan "$work_w\\reg.db" | grep '^scan')
reg=$(echo "$reg_line" | awk '{print $2}')
reg_traces=$(echo "$reg_line" | awk '{print $3}')

echo "== shredding 512 MB"
# Starting a program under Wine with nothing to do (it prints its usage).
start=999999
for _ in 1 2 3; do
  s=$(date +%s%N); "$RUN" "$BENCH" >/dev/null 2>&1 || true; t=$(ms $s); [ $t -lt $start ] && start=$t
done
declare -A ours gnu disk
for passes in 1 3; do
  head -c 512M /dev/urandom > "$work/big.bin"; sync
  s=$(date +%s%N)
  "$RUN" "$BENCH" shred "$work_w\\big.bin" $passes >/dev/null
  ours[$passes]=$(ms $s)
  [ ! -e "$work/big.bin" ] || { echo "the engine left the file"; exit 1; }
  head -c 512M /dev/urandom > "$work/gnu.bin"; sync
  s=$(date +%s%N); shred -n $passes -u "$work/gnu.bin"; gnu[$passes]=$(ms $s)
  head -c 512M /dev/urandom > "$work/dd.bin"; sync
  s=$(date +%s%N)
  for _ in $(seq 1 $passes); do
    dd if=/dev/zero of="$work/dd.bin" bs=4M count=128 conv=notrunc,fsync status=none
  done
  rm "$work/dd.bin"
  disk[$passes]=$(ms $s)
done

echo
printf '%-58s %8s %8s %7s\n' "measurement" "engine" "other" "ratio"
printf '%-58s %6sms %6sms %7s\n' "folder walk, $traces entries vs find" "$walk" "$best_find" "$(ratio $walk $best_find)"
printf '%-58s %6sms %6sms %7s\n' "scan with messages, $traces traces vs find" "$scan" "$best_find" "$(ratio $scan $best_find)"
printf '%-58s %6sms %6sms %7s\n' "scan with messages vs bare folder walk" "$scan" "$walk" "$(ratio $scan $walk)"
printf '%-58s %6sms %8s %7s\n' "bare registry walk, $reg_traces entries" "$regwalk" "-" "-"
printf '%-58s %6sms %6sms %7s\n' "registry scan with messages vs bare registry walk" "$reg" "$regwalk" "$(ratio $reg $regwalk)"
printf '%-58s %6sms %8s %7s\n' "starting a program under Wine (in each engine time below)" "$start" "-" "-"
for passes in 1 3; do
  unit=$([ $passes = 1 ] && echo pass || echo passes)
  printf '%-58s %6sms %6sms %7s\n' "shred 512 MB, $passes $unit vs shred -n $passes -u" \
    "${ours[$passes]}" "${gnu[$passes]}" "$(ratio ${ours[$passes]} ${gnu[$passes]})"
  printf '%-58s %6sms %6sms %7s\n' "shred 512 MB, $passes $unit vs dd conv=fsync x$passes (disk limit)" \
    "${ours[$passes]}" "${disk[$passes]}" "$(ratio ${ours[$passes]} ${disk[$passes]})"
done
per=$(python3 -c "print('%.1f' % (($scan - $walk) * 1000.0 / max($traces, 1)))")
echo
echo "Found traces reach the window in groups of up to 512 per message; the"
echo "scan costs about ${per} us per trace above the bare walk."
