#!/usr/bin/env bash
# The real velsprit.exe, end to end, in a copy of the test prefix seeded with
# the demo's traces: started with --autoscan and the automatic clean set, it
# scans and cleans on its own; a second start meanwhile ends at once and
# leaves the first running; --shutdown closes it. Then the machine is
# checked: selected traces gone, whitelisted and unticked ones still there.
set -uo pipefail
DBPACK=$1
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
work=$BUILD/velsprit-window
rm -rf "$work"
mkdir -p "$work"
cp -a "$WINEPREFIX" "$work/prefix" || { echo "FAIL: cannot copy $WINEPREFIX"; exit 1; }
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
source "$REPO/scripts/demo-data/seed.sh"
seed_traces "$work/xdg-data" >/dev/null

# The definitions, the item states (one cookie whitelisted, the session
# entity unticked) and the preferences (clean on its own, no sign-up page).
common="$WINEPREFIX/drive_c/ProgramData/Halvard Software/Velsprit Privacy Cleaner"
mine="$roaming/Halvard Software/Velsprit Privacy Cleaner"
mkdir -p "$common" "$mine"
# What other tests of the prefix handed to a restart is not this run's.
rm -f "$mine/RestartRemovals.txt"
cp "$REPO/scripts/demo-data/demo-definitions.xml" "$work/defs.xml"
wine "$DBPACK" pack "$(winepath -w "$work/defs.xml")" "$(winepath -w "$common/privacy.db")" >/dev/null 2>&1 ||
  { echo "FAIL: cannot pack the definitions"; exit 1; }
cat > "$work/states.xml" <<'XML'
<scan_item_states><scan_item category="Internet" application="Quillfox Browser" item="Session" enabled="false" /><whitelist_item>mybank.txt</whitelist_item></scan_item_states>
XML
wine "$DBPACK" pack "$(winepath -w "$work/states.xml")" "$(winepath -w "$mine/CleanPreferences.db")" >/dev/null 2>&1 ||
  { echo "FAIL: cannot pack the item states"; exit 1; }
printf '<config><firstrun>no</firstrun><autoclean>1</autoclean><cleanmode>0</cleanmode></config>' > "$common/AppPreferencesU.dat"
export VELSPRIT_MESSAGE_LOG=$(winepath -w "$work/messages.log" 2>/dev/null)

failures=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "  ok    $what"; else echo "  FAIL  $what"; failures=$((failures + 1)); fi
}
gone() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
reg_gone() { ! reg_has "$@"; }
wait_for() {  # seconds, command...
  local seconds=$1; shift
  for _ in $(seq 1 $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

cd "$BUILD/bin"
start=$(date +%s.%N)
wine velsprit.exe --autoscan >"$work/first.log" 2>&1 </dev/null &
first=$!
check "scan and automatic clean took the tracking cookie" wait_for 90 gone "$roaming/Quillfox/Profile/Cookies/tracker.txt"
echo "  (scan and clean within $(echo "$(date +%s.%N) - $start" | bc | cut -c1-5) s of the start)"
check "the first instance still runs after its clean" kill -0 $first
timeout 30 wine velsprit.exe >"$work/second.log" 2>&1 </dev/null
check "a second start ends at once with exit code 0" test $? = 0
check "the first instance still runs after the second start" kill -0 $first
timeout 30 wine velsprit.exe --shutdown >"$work/shutdown.log" 2>&1 </dev/null
check "--shutdown closes the running instance" wait_for 30 eval '! kill -0 '$first' 2>/dev/null'
wait $first 2>/dev/null
# The link inside the cache cannot go without reaching its target, so the
# clean ends with a failure and offers a restart (answered "Later" in an
# automated run); nothing else is asked. Clean mode 0: no restart entry.
check "only the restart offer was shown" test "$(tr -d '\r' < "$work/messages.log")" = "Velsprit Privacy Cleaner|1|restart prompt"
check "no restart entry with clean mode 0" reg_gone 'HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce' 'Velsprit Privacy Cleaner'

check "cache pages removed"             gone "$local/Quillfox/Cache/pages/news.html"
check "cache picture removed"           gone "$local/Quillfox/Cache/img/logo.png"
check "cache folder itself kept"        test -d "$local/Quillfox/Cache"
check "whitelisted cookie kept"         test -f "$roaming/Quillfox/Profile/Cookies/mybank.txt"
check "non-matching file kept"          test -f "$roaming/Quillfox/Profile/Cookies/settings.dat"
check "disabled crash reports kept"     test -f "$local/Quillfox/Crashes/dump1.dmp"
check "documents kept (behind the cache's link too)" grep -q "my thesis" "$home/Documents/thesis.doc"
check "log files removed"               gone "$roaming/Scribe/run.log"
check "other INI entries kept"          grep -q "^Font=Mono" "$roaming/Scribe/scribe.ini"
check "typed address removed"           reg_gone 'HKCU\Software\Quillfox' LastTypedUrl
check "unrelated value kept"            reg_has 'HKCU\Software\Quillfox' Homepage
check "unticked session kept"           reg_has 'HKCU\Software\Quillfox\Session\Tab1' url
check "preferences saved at the close"  grep -q "<autoclean>1</autoclean>" "$common/AppPreferencesU.dat"
if [ $failures != 0 ]; then
  echo "--- messages"; cat "$work/messages.log" 2>/dev/null
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
