#!/usr/bin/env bash
# Packs and unpacks a generated ~20 MB definitions document with the store and
# with the equivalent command-line pipeline (xz in LZMA-alone format with the
# same filter settings, openssl AES-128-ECB), and prints the ratios.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
BENCH=$BUILD/bin/store_bench.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
wineserver -p

python3 - "$work/in.xml" <<'PY'
import sys, random
random.seed(11)
words = "Cache History Cookies Recent Temp Logs MRU Index Sessions Downloads Thumbnails Prefetch".split()
vendors = ["Vendor%d" % i for i in range(400)]
out = ['<?xml version="1.0" encoding="utf-8"?>', '<tessor_def version="7" date="2026-12-12">']
size = 0
n = 0
while size < 20_000_000:
    rows = ['\t<Category Name="%s %d" Help="Traces of %s left by programs.">' % (random.choice(words), n, random.choice(words).lower())]
    for a in range(random.randint(2, 8)):
        v = random.choice(vendors)
        rows.append('\t\t<Application Name="%s %s" InstallLocation="%%ProgramFiles%%\\%s" Default="1">' % (v, random.choice(words), v))
        for e in range(random.randint(2, 10)):
            rows.append('\t\t\t<Entity Name="%s" Help="Removes %s." Default="%d" Whitelist="1">' % (random.choice(words), random.choice(words).lower(), random.randint(0, 1)))
            for i in range(random.randint(1, 12)):
                kind = random.choice(["Folder", "File", "RegKey", "RegValue"])
                if kind.startswith("Reg"):
                    loc = "HKCU\\Software\\%s\\%s\\%d" % (v, random.choice(words), random.randint(0, 99999))
                else:
                    loc = "%%AppData%%\\%s\\%s\\%x" % (v, random.choice(words), random.getrandbits(32))
                rows.append('\t\t\t\t<Item Type="%s" Location="%s" Action="All" ValueName="v%d" />' % (kind, loc, i))
            rows.append('\t\t\t</Entity>')
        rows.append('\t\t</Application>')
    rows.append('\t</Category>')
    block = "\n".join(rows)
    out.append(block)
    size += len(block)
    n += 1
out.append('</tessor_def>')
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY
mb=$(python3 -c "import os; print(os.path.getsize('$work/in.xml')/1e6)")
echo "document: $mb MB"

"$REPO/scripts/wine-run" "$BENCH" "$work/in.xml" "$work/store.db" > "$work/store.txt"
cat "$work/store.txt"
store_pack=$(awk '/^pack/ {print $2}' "$work/store.txt")
store_unpack=$(awk '/^unpack/ {print $2}' "$work/store.txt")

KEY=$(printf '7E1C90A4D2F35B68' | od -An -tx1 | tr -d ' \n')
best_of_3() {
  local best=999999 t
  for _ in 1 2 3; do
    t=$( { /usr/bin/time -f %e bash -c "$1" >/dev/null; } 2>&1 | tail -n1)
    best=$(python3 -c "print(min($best, $t))")
  done
  echo "$best"
}
pipe_pack=$(best_of_3 "xz --format=lzma --lzma1=dict=16MiB,lc=3,lp=0,pb=2,nice=128,mode=normal,mf=bt4 -c '$work/in.xml' | openssl enc -e -aes-128-ecb -K $KEY -out '$work/pipe.db'")
pipe_unpack=$(best_of_3 "openssl enc -d -aes-128-ecb -K $KEY -in '$work/pipe.db' | xz --format=lzma -dc > /dev/null")
python3 - <<PY
mb = $mb
for name, ours, theirs in (("pack", $store_pack, $pipe_pack), ("unpack", $store_unpack, $pipe_unpack)):
    print("%-6s store %.3f s (%.1f MB/s)  pipeline %.3f s (%.1f MB/s)  pipeline/store = %.2f" % (name, ours, mb / ours, theirs, mb / theirs, theirs / ours))
PY
