#!/usr/bin/env bash
# vstrace's command line: exit codes and messages for the cases a script
# would branch on, and shredding a folder with everything in it.
set -uo pipefail
VSTRACE=$1 DBPACK=$2
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
fail() { echo "FAIL: $*"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

expect() {  # exit code, text the output must contain, arguments...
  local code=$1 text=$2; shift 2
  "$REPO/scripts/wine-run" "$VSTRACE" "$@" >"$out" 2>&1
  local rc=$?
  [ $rc = "$code" ] || { cat "$out"; fail "vstrace $* exited with $rc, expected $code"; }
  grep -qF -- "$text" "$out" || { cat "$out"; fail "vstrace $* did not say: $text"; }
  echo "ok: vstrace $* -> $rc"
}

expect 0 "usage: vstrace" --help
expect 2 "no command given"
expect 2 "unknown command frobnicate" frobnicate
expect 2 "unknown option --fast" scan --fast
expect 2 "--passes needs a number from 0 to 11" clean --passes 12
expect 2 "shred needs at least one path" shred
expect 3 "cannot open the definitions file" --db 'C:\no\such.db' scan
expect 2 "is a system place; add --force" shred 'C:\windows\win.ini'

user=$(whoami)
dir=$WINEPREFIX/drive_c/users/$user/Temp/vs-cli-$$
mkdir -p "$dir/sub/deeper" "$dir/.config"
echo a > "$dir/a.txt"; echo b > "$dir/sub/b.txt"; echo c > "$dir/sub/deeper/c.txt"
# Hidden, system and read-only entries go like any other: a dot name (hidden
# to Windows programs), attributes set through Windows, a file without write
# permission (read-only to Windows programs).
echo h > "$dir/.hidden"; echo s > "$dir/sub/system.dat"; echo r > "$dir/sub/deeper/read-only.txt"
echo i > "$dir/.config/inside.ini"
chmod a-w "$dir/sub/deeper/read-only.txt"
win_dir="C:\\users\\$user\\Temp\\vs-cli-$$"
mark() {  # attribute letter, Windows path: one attribute per call (Wine's attrib keeps only one of "+h +s")
  "$REPO/scripts/wine-run" attrib "+$1" "$2" >/dev/null
  "$REPO/scripts/wine-run" attrib "$2" >"$out" 2>&1
  grep -q "^[A-Z ]*${1^^}[A-Z ]* *[A-Z]:" "$out" || { cat "$out"; fail "could not mark $2 with +$1"; }
}
mark h "$win_dir\\sub\\system.dat"
mark s "$win_dir\\sub\\system.dat"
mark h "$win_dir\\sub\\deeper"
expect 0 "11 of 11 paths shredded" --company VsCliTest --app "Run$$" shred --passes 3 "$win_dir"
[ ! -e "$dir" ] || fail "the folder is still there"

# A restricted item (here the whole profile) finds nothing.
cat > "$dir.xml" <<'XML'
<tessor_def><Category Name="C"><Application Name="A"><Entity Name="Whole profile">
<Item Type="Folder" Location="%userprofile%\" Action="All"/></Entity></Application></Category></tessor_def>
XML
"$REPO/scripts/wine-run" "$DBPACK" pack "$dir.xml" "$dir.db" >/dev/null || fail "dbpack"
"$REPO/scripts/wine-run" "$VSTRACE" --company VsCliTest --app "Run$$" \
  --db "C:\\users\\$user\\Temp\\vs-cli-$$.db" scan >"$out" 2>&1 || fail "scan of a restricted item"
grep -q "^0 traces found" "$out" || { cat "$out"; fail "the restricted item found something"; }
echo "ok: the restricted item found nothing"

# A dry run changes nothing at all: not even what a restart left in the
# delete-on-reboot folder, which any other load finishes off.
reboot="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/VsCliTest/Run$$/DeleteOnReboot"
mkdir -p "$reboot"
echo left > "$reboot/left.txt_AB12C"
"$REPO/scripts/wine-run" "$VSTRACE" --company VsCliTest --app "Run$$" \
  --db "C:\\users\\$user\\Temp\\vs-cli-$$.db" clean --dry-run >"$out" 2>&1 || { cat "$out"; fail "dry run"; }
[ -e "$reboot/left.txt_AB12C" ] || fail "the dry run removed what a restart left"
"$REPO/scripts/wine-run" "$VSTRACE" --company VsCliTest --app "Run$$" \
  --db "C:\\users\\$user\\Temp\\vs-cli-$$.db" scan >"$out" 2>&1 || { cat "$out"; fail "scan after the dry run"; }
[ ! -e "$reboot" ] || fail "an ordinary load did not finish what the restart left"
echo "ok: a dry run changes nothing"
rm -f "$dir.xml" "$dir.db"
rm -rf "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/VsCliTest"
echo "PASS"
