#!/usr/bin/env bash
# Checks the container bytes against independent tools: a file packed by
# dbpack must open with openssl (AES-128-ECB) and xz (LZMA-alone format), and a
# container built by those tools must unpack with dbpack.
set -euo pipefail
DBPACK=$1
REPO=$(cd "$(dirname "$0")/../.." && pwd)
WINE_RUN=$REPO/scripts/wine-run
KEY=$(printf '7E1C90A4D2F35B68' | od -An -tx1 | tr -d ' \n')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A document with some variety, about 200 KB.
python3 - "$work/in.xml" <<'PY'
import sys, random
random.seed(7)
rows = ['<?xml version="1.0" encoding="utf-8"?>', '<tessor_def version="2" date="2026-12-12">']
for i in range(2000):
    rows.append('\t<Category Name="C%d" Help="%s"/>' % (i, ''.join(random.choice('abcdefghij ') for _ in range(40))))
rows.append('</tessor_def>')
open(sys.argv[1], 'w').write('\n'.join(rows) + '\n')
PY
size=$(stat -c %s "$work/in.xml")

# dbpack -> openssl + xz
"$WINE_RUN" "$DBPACK" pack "$work/in.xml" "$work/packed.db" >/dev/null || fail "dbpack pack"
csize=$(stat -c %s "$work/packed.db")
[ $((csize % 16)) = 0 ] || fail "container size $csize is not a multiple of 16"
openssl enc -d -aes-128-ecb -nopad -K "$KEY" -in "$work/packed.db" -out "$work/plain.bin"
magic=$(dd if="$work/plain.bin" bs=1 skip=8 count=8 status=none | od -An -tx1 | tr -d ' \n')
[ "$magic" = e5e609f21c7a4ddf ] || fail "magic is $magic"
length=$(dd if="$work/plain.bin" bs=8 count=1 status=none | od -An -tu8 | tr -d ' ')
[ $(( (csize - 16 + 15) / 16 )) = $(( (length + 15) / 16 )) ] || fail "length $length does not fit $csize bytes"
tail -c +17 "$work/plain.bin" | head -c "$length" > "$work/payload.lzma"
props=$(head -c 13 "$work/payload.lzma" | od -An -tx1 | tr -d ' \n')
[ "${props:0:10}" = 5d00000001 ] || fail "properties/dictionary are ${props:0:10}"
xz --format=lzma -dc "$work/payload.lzma" > "$work/out.xml" || fail "xz cannot decode the payload"
cmp -s "$work/in.xml" "$work/out.xml" || fail "xz output differs"

# xz + openssl -> dbpack
# xz writes the "unknown size" marker and an end marker; the container holds
# the real size, so put it into the header.
xz --format=lzma --lzma1=dict=16MiB,lc=3,lp=0,pb=2,nice=128,mode=normal,mf=bt4 -c "$work/in.xml" > "$work/x.raw"
python3 -c "import sys,struct; d=open('$work/x.raw','rb').read(); open('$work/x.lzma','wb').write(d[:5]+struct.pack('<Q',$size)+d[13:])"
plen=$(stat -c %s "$work/x.lzma")
{
  python3 -c "import sys,struct; sys.stdout.buffer.write(struct.pack('<Q', $plen) + bytes.fromhex('e5e609f21c7a4ddf'))"
  cat "$work/x.lzma"
  head -c $(( (16 - plen % 16) % 16 )) /dev/zero
} > "$work/x.plain"
openssl enc -e -aes-128-ecb -nopad -K "$KEY" -in "$work/x.plain" -out "$work/x.db"
"$WINE_RUN" "$DBPACK" unpack "$work/x.db" "$work/x.xml" >/dev/null || fail "dbpack cannot unpack the tools' container"
cmp -s "$work/in.xml" "$work/x.xml" || fail "dbpack output differs"

# Bad input gets clear exit codes.
printf 'not xml <' > "$work/bad.xml"
set +e
"$WINE_RUN" "$DBPACK" pack "$work/bad.xml" "$work/bad.db" > "$work/msg.txt"; rc=$?
set -e
[ $rc = 2 ] || fail "malformed XML gave exit $rc"
[ ! -e "$work/bad.db" ] || fail "malformed XML left an output file"
grep -q 'not well-formed' "$work/msg.txt" || fail "no message for malformed XML"
set +e
"$WINE_RUN" "$DBPACK" unpack "$work/in.xml" "$work/nope.xml" > /dev/null; rc=$?
set -e
[ $rc = 2 ] || fail "unpacking a non-container gave exit $rc"
echo "container interop: OK ($size bytes, container $csize bytes)"
