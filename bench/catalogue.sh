#!/usr/bin/env bash
# Generates a definitions database of 500 applications, 5,000 entities and
# 50,000 items, and measures the catalogue load and listing under Wine, with
# and without images on the categories and applications.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
BENCH=$BUILD/bin/catalogue_bench.exe
[ -f "$BENCH" ] || { echo "build first (scripts/test or scripts/demo)"; exit 1; }
start_session
echo "== with images"
"$REPO/scripts/wine-run" "$BENCH"
echo "== without images"
"$REPO/scripts/wine-run" "$BENCH" --no-images
