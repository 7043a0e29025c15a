#!/usr/bin/env bash
# Scans 100,000 found files through the console front-end's machinery and
# through the real main window, and compares the times (window_bench.cpp).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
BENCH=$BUILD/bin/window_bench.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
COUNT=${COUNT:-100000}
start_session
work=$WINEPREFIX/drive_c/window-bench
trap 'rm -rf "$work"; stop_session' EXIT
rm -rf "$work"
mkdir -p "$work/found"
log "creating $COUNT files"
(cd "$work/found" && seq -f "trace%06g.tmp" 1 "$COUNT" | xargs touch)
cat > "$work/defs.xml" <<'XML'
<tessor_def version="1" date="2026-12-12"><Category Name="Bench" Help="h"><Application Name="Files"><Entity Name="All" Help="h"><Item Type="Folder" Location="C:\window-bench\found\" Action="All" /></Entity></Application></Category></tessor_def>
XML
"$REPO/scripts/wine-run" "$BUILD/bin/dbpack.exe" pack 'C:\window-bench\defs.xml' 'C:\window-bench\defs.db' >/dev/null
"$REPO/scripts/wine-run" "$BENCH" 'C:\window-bench\defs.db'
