#!/usr/bin/env bash
# A file in use when the cleaner runs is removed after a real restart: another
# process holds it open during the clean, the clean schedules it, "wineboot -r"
# restarts the Wine session (which carries out the pending renames), and the
# next catalogue load shreds what the restart moved into the program's
# delete-on-reboot folder.
set -euo pipefail
VSTRACE=$1 DBPACK=$2 HOLD=$3
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
WINE_RUN=$REPO/scripts/wine-run
fail() { echo "FAIL: $*"; exit 1; }

company="VsRebootTest" app="Run$$"
user=$(whoami)
profile=$WINEPREFIX/drive_c/users/$user
work_w="C:\\users\\$user\\Temp\\vs-reboot-$$"
work=$profile/Temp/vs-reboot-$$
reboot_folder="$profile/AppData/Roaming/$company/$app/DeleteOnReboot"
mkdir -p "$work/Logs"
trap 'rm -rf "$work" "$profile/AppData/Roaming/$company"' EXIT
echo "in use" > "$work/Logs/locked.log"
echo "free" > "$work/Logs/free.log"

cat > "$work/defs.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<tessor_def version="1" date="2026-12-12">
  <Category Name="Test"><Application Name="Logs"><Entity Name="Logs">
    <Item Type="File" Location="$work_w\\Logs\\*.log" Action="Delete" />
  </Entity></Application></Category>
</tessor_def>
XML
"$WINE_RUN" "$DBPACK" pack "$work/defs.xml" "$work/defs.db" >/dev/null || fail "dbpack"
vs() { "$WINE_RUN" "$VSTRACE" --db "$work_w\\defs.db" --company "$company" --app "$app" "$@"; }

# Another process holds the file during the clean.
wine "$HOLD" "$work_w\\Logs\\locked.log" "$work_w\\ready" "$work_w\\release" >/dev/null 2>&1 </dev/null &
holder=$!
for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || fail "the holder did not start"

set +e
vs clean > "$work/clean.txt"
rc=$?
set -e
cat "$work/clean.txt"
[ $rc = 1 ] || fail "clean should report one trace it could not remove (exit $rc)"
grep -q "at restart .*locked.log" "$work/clean.txt" || fail "locked.log not reported as going at the restart"
[ ! -e "$work/Logs/free.log" ] || fail "free.log was not removed"
[ -e "$work/Logs/locked.log" ] || fail "locked.log went although it was in use"
[ -d "$reboot_folder" ] || fail "no delete-on-reboot folder"

touch "$work/release"
wait $holder

echo "== restarting the Wine session (wineboot -r)"
wineboot -r >/dev/null 2>&1
[ ! -e "$work/Logs/locked.log" ] || fail "the restart did not move locked.log"
moved=$(ls "$reboot_folder")
echo "moved by the restart: $moved"
[[ $moved == locked.log_????? ]] || fail "unexpected name in the delete-on-reboot folder: $moved"

echo "== next load"
vs list > "$work/list.txt"
cat "$work/list.txt"
grep -q "1 of 1 item left from a restart removed" "$work/list.txt" || fail "the load did not report the shredded file"
grep -q "after the restart: 1 of 1 file handed to it removed" "$work/list.txt" || fail "no report of the restart"
vs list > "$work/list2.txt"
! grep -q "after the restart" "$work/list2.txt" || fail "the restart was reported twice"
[ ! -e "$reboot_folder" ] || fail "the delete-on-reboot folder is still there: $(ls -A "$reboot_folder")"
echo "PASS: the file in use was removed after the restart"
