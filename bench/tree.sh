#!/usr/bin/env bash
# Measures the results tree with 1,000 to 100,000 rows under Wine (inserting,
# toggling, repainting, scrolling, find-by-id, memory).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
BENCH=$BUILD/bin/tree_bench.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
start_session
"$REPO/scripts/wine-run" "$BENCH"
