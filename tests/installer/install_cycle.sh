#!/usr/bin/env bash
# The installer end to end, in a fresh Wine prefix of its own: an older
# build is installed silently and checked (files, registry, tasks,
# shortcuts, the shared definitions' access list), the installed programs run
# (velsprit.exe --autoscan, tavrel.exe with an update story of the stand-in
# library), the current build is installed over it and must keep the user's
# item states and preferences, and the silent uninstall must leave nothing of
# the product but that data. Installed again, the uninstaller driven through
# its pages removes the user's data when asked (and nothing the user wrote).
set -uo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
BIN=$BUILD/bin
work=$BUILD/installer-cycle
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix
# Shortcuts must not reach the host's menus.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
export XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config
export VELSPRIT_MESSAGE_LOG TAVREL_RESTART_LOG QUILLET_SCRIPT QUILLET_LOG
cleanup() { wineserver -k 2>/dev/null; [ "${failures:-1}" = 0 ] && rm -rf "$work"; }
trap cleanup EXIT

failures=0
section() { echo "$* (at $SECONDS s)"; }
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "  ok    $what"; else echo "  FAIL  $what"; failures=$((failures + 1)); fi
}
gone() { [ ! -e "$1" ]; }
wait_for() {  # seconds, command...
  local seconds=$1; shift
  for _ in $(seq 1 $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
# A registry value as reg.exe shows it ("" when missing): key, value.
reg_value() {
  wine reg query "$1" /v "$2" >"$work/reg.out" 2>/dev/null </dev/null || { echo ""; return; }
  tr -d '\r' <"$work/reg.out" | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
reg_has() { wine reg query "$1" /v "$2" >/dev/null 2>&1 </dev/null; }
reg_key_gone() { ! wine reg query "$1" >/dev/null 2>&1 </dev/null; }
# Paths below drive_c, and registry keys, that name the product or its maker.
product_traces() {
  (cd "$WINEPREFIX/drive_c" && find . | grep -i 'halvard\|velsprit\|tavrel\|quillet' | LC_ALL=C sort)
  grep -ih '^\[.*\(halvard\|velsprit\|tavrel\|quillet\)' "$WINEPREFIX"/*.reg | sed 's/\] [0-9]*$/]/' | LC_ALL=C sort
}
run_installer() {  # installer, log
  timeout 120 wine "$1" /S >"$2" 2>&1 </dev/null
}

section "fresh prefix"
"$REPO/scripts/wine-prefix" >"$work/prefix.log" 2>&1 || { cat "$work/prefix.log"; echo "FAIL: no prefix"; exit 1; }
user=$(whoami)
home=$WINEPREFIX/drive_c/users/$user
# The cleaner scans the profile: its folders must be the prefix's own, not
# links to the host user's folders.
for folder in Desktop Documents Downloads Music Pictures Videos; do
  if [ -L "$home/$folder" ]; then rm "$home/$folder" && mkdir "$home/$folder"; fi
done
wineserver -w

program="$WINEPREFIX/drive_c/Program Files/Halvard Software/Velsprit Privacy Cleaner"
quillet="$WINEPREFIX/drive_c/Program Files/Common Files/Halvard Software/Quillet3/Quillet3.dll"
common="$WINEPREFIX/drive_c/ProgramData/Halvard Software/Velsprit Privacy Cleaner"
mine="$home/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velsprit Privacy Cleaner"
tasks="$WINEPREFIX/drive_c/windows/tasks"
product='HKLM\Software\Halvard Software\Velsprit Privacy Cleaner'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velsprit Privacy Cleaner'
updater='HKCU\Software\Halvard Software\Tavrel'
version=$(sed -n 's:.*<app_version>\(.*\)</app_version>.*:\1:p' "$BIN/ui.xml" | head -n1)
older=3.0.0.1

section "installers: $older (older) and $version"
mkdir -p "$work/older-bin"
cp -r "$BIN"/{velsprit.exe,tavrel.exe,resources.dll,settings.xml,Quillet3.dll,privacy.db,html,images} "$work/older-bin/"
sed "s:<app_version>.*</app_version>:<app_version>$older</app_version>:" "$BIN/ui.xml" >"$work/older-bin/ui.xml"
"$REPO/installer/make-installer" "$work/older-bin" "$work/older-setup.exe" "$older" >"$work/make.log" 2>&1 &&
  "$REPO/installer/make-installer" "$BIN" "$work/velsprit-setup-$version.exe" "$version" >>"$work/make.log" 2>&1 ||
  { cat "$work/make.log"; echo "FAIL: cannot make the installers"; exit 1; }
before=$(product_traces)
tasks_before=$(ls "$tasks" 2>/dev/null | LC_ALL=C sort)

section "install $older silently"
run_installer "$work/older-setup.exe" "$work/install.log"
check "the installer ends with exit code 0" test $? = 0
for f in velsprit.exe tavrel.exe resources.dll ui.xml settings.xml Quillet3.dll privacy.db html/email.htm images/Logo.png uninstall.exe; do
  check "program folder: $f" test -f "$program/$f"
done
check "update library where the cleaner binds it" cmp -s "$quillet" "$program/Quillet3.dll"
check "shared definitions" cmp -s "$common/privacy.db" "$BIN/privacy.db"
# This Wine keeps of an access list what maps to file modes (others: the
# "other" bits); the installer's list lets others only read.
check "shared definitions' folder not writable by others" test "$(( $(stat -c '%#a' "$common") & 2 ))" = 0
check "shared definitions not writable by others" test "$(( $(stat -c '%#a' "$common/privacy.db") & 2 ))" = 0
check "uninstall entry: name" test "$(reg_value "$uninstall" DisplayName)" = "Velsprit Privacy Cleaner"
check "uninstall entry: version $older" test "$(reg_value "$uninstall" DisplayVersion)" = "$older"
check "uninstall entry: publisher" test "$(reg_value "$uninstall" Publisher)" = "Halvard Software"
check "uninstall entry: icon" test "$(reg_value "$uninstall" DisplayIcon)" = 'C:\Program Files\Halvard Software\Velsprit Privacy Cleaner\velsprit.ico'
check "uninstall entry: uninstall string" test "$(reg_value "$uninstall" UninstallString)" = '"C:\Program Files\Halvard Software\Velsprit Privacy Cleaner\uninstall.exe"'
check "uninstall entry: quiet uninstall string" test "$(reg_value "$uninstall" QuietUninstallString)" = '"C:\Program Files\Halvard Software\Velsprit Privacy Cleaner\uninstall.exe" /S'
size=$(reg_value "$uninstall" EstimatedSize)
check "uninstall entry: size ($size)" test $((size)) -gt 1000
check "-install recorded the install time" reg_has "$product" InstallTime
check "-install blanked the partner name" reg_has 'HKCU\Software\Halvard Software\Velsprit Privacy Cleaner' KOVNET_INST_NAME
check "install option Silent 2 after a silent first install (reported as an install)" test "$(reg_value "$product" Silent)" = 0x2
check "install option Updates" test "$(reg_value "$product" Updates)" = 0x1
new_tasks=$(comm -13 <(echo "$tasks_before") <(ls "$tasks" 2>/dev/null | LC_ALL=C sort))
check "-addtask made the weekly scan task" grep -q 'Velsprit Privacy Cleaner' <<<"$new_tasks"
check "tavrel.exe -AddTask made the update task" grep -qx 'Halvard Software Update.job' <<<"$new_tasks"
check "tavrel.exe -AddTask made the logon task" grep -qx 'Halvard Software Update Startup Task.job' <<<"$new_tasks"
for link in "Velsprit Privacy Cleaner" "Check for updates" "Uninstall Velsprit Privacy Cleaner"; do
  check "shortcut: $link" test -f "$menu/$link.lnk"
done

section "run the installed programs"
# The user's choices: preferences with a clean mode of their own, no
# automatic clean.
printf '<config><firstrun>no</firstrun><cleanmode>3</cleanmode><autoclean>0</autoclean></config>' \
  >"$common/AppPreferencesU.dat"
VELSPRIT_MESSAGE_LOG=$(winepath -w "$work/messages.log" 2>/dev/null)
(cd "$program" && exec wine velsprit.exe --autoscan >"$work/velsprit.log" 2>&1 </dev/null) &
cleaner=$!
sleep 5
check "velsprit.exe --autoscan runs" kill -0 $cleaner
(cd "$program" && timeout 30 wine velsprit.exe --shutdown >"$work/shutdown.log" 2>&1 </dev/null)
check "--shutdown closes it" wait_for 60 eval "! kill -0 $cleaner 2>/dev/null"
wait $cleaner 2>/dev/null
check "item states saved" test -f "$mine/CleanPreferences.db"
check "preferences saved with the user's clean mode" grep -q '<cleanmode>3</cleanmode>' "$common/AppPreferencesU.dat"
check "no message shown" test ! -s "$work/messages.log"

printf '[updates]\nappend 2 0 Velsprit Privacy Cleaner\nrow 0 5 0\nprogress 0 0 100 25\nrow 0 8 100\nfinish close\n' >"$work/story.txt"
QUILLET_SCRIPT=$(winepath -w "$work/story.txt" 2>/dev/null)
QUILLET_LOG=$(winepath -w "$work/quillet.log" 2>/dev/null)
TAVREL_RESTART_LOG=$(winepath -w "$work/restart.log" 2>/dev/null)
(cd "$program" && timeout 60 wine tavrel.exe >"$work/tavrel.log" 2>&1 </dev/null)
check "tavrel.exe plays the story and ends with 0" test $? = 0
check "tavrel.exe bound the installed library and ran the updates" grep -q '^USDoAllUpdates' "$work/quillet.log"
check "tavrel.exe recorded its last update" reg_has "$updater" LastUpdate
unset QUILLET_SCRIPT QUILLET_LOG
cp "$mine/CleanPreferences.db" "$work/states.before"
cp "$common/AppPreferencesU.dat" "$work/preferences.before"
last_update=$(reg_value "$updater" LastUpdate)

section "upgrade to $version silently"
run_installer "$work/velsprit-setup-$version.exe" "$work/upgrade.log"
check "the upgrade ends with exit code 0" test $? = 0
check "uninstall entry: version $version" test "$(reg_value "$uninstall" DisplayVersion)" = "$version"
check "install option Silent 1 after a silent upgrade (reported as an update)" test "$(reg_value "$product" Silent)" = 0x1
check "the skin of $version" grep -q "<app_version>$version</app_version>" "$program/ui.xml"
check "item states kept" cmp -s "$mine/CleanPreferences.db" "$work/states.before"
check "preferences kept" cmp -s "$common/AppPreferencesU.dat" "$work/preferences.before"
check "updater settings kept" test "$(reg_value "$updater" LastUpdate)" = "$last_update"
check "no task added twice" test "$(comm -13 <(echo "$tasks_before") <(ls "$tasks" | LC_ALL=C sort) | wc -l)" = "$(wc -l <<<"$new_tasks")"

section "uninstall silently"
# The uninstaller runs a copy of itself from the temporary folder and ends;
# the copy is done when the prefix's last program has ended.
timeout 60 wine "$program/uninstall.exe" /S >"$work/uninstall.log" 2>&1 </dev/null
check "the uninstaller starts" test $? = 0
timeout 120 wineserver -w
check "program folder gone" gone "$program"
check "maker's program folder gone" gone "$WINEPREFIX/drive_c/Program Files/Halvard Software"
check "update library gone" gone "$WINEPREFIX/drive_c/Program Files/Common Files/Halvard Software"
check "shared definitions gone" gone "$common/privacy.db"
check "shortcuts gone" gone "$menu"
check "uninstall entry gone" reg_key_gone "$uninstall"
check "tasks gone" test "$(ls "$tasks" 2>/dev/null | LC_ALL=C sort)" = "$tasks_before"
check "item states kept (silent)" cmp -s "$mine/CleanPreferences.db" "$work/states.before"
check "preferences kept (silent)" test -f "$common/AppPreferencesU.dat"
check "updater settings kept (silent)" reg_has "$updater" LastUpdate
# Nothing else names the product: only the user's data and the keys above it.
expected=$(printf '%s\n' "$before" \
  './ProgramData/Halvard Software' './ProgramData/Halvard Software/Velsprit Privacy Cleaner' \
  './ProgramData/Halvard Software/Velsprit Privacy Cleaner/AppPreferencesU.dat' \
  "./users/$user/AppData/Roaming/Halvard Software" \
  "./users/$user/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner" \
  "./users/$user/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner/CleanPreferences.db" \
  '[Software\\Halvard Software\\Tavrel]' | grep -v '^$' | LC_ALL=C sort)
left=$(product_traces)
check "nothing else of the product left" test "$left" = "$expected"
if [ "$left" != "$expected" ]; then diff <(echo "$expected") <(echo "$left"); fi

section "install again, uninstall through the pages and remove the user's data"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY for the uninstaller's pages (run through scripts/test)"; exit 1; }
source "$REPO/installer/drive.sh"
# A definitions file the user wrote: the user's data does not include it.
mkdir -p "$mine/Definitions"
echo '<tessor_def version="1"/>' >"$mine/Definitions/mine.xml"
run_installer "$work/velsprit-setup-$version.exe" "$work/reinstall.log"
check "the install ends with exit code 0" test $? = 0
timeout 60 wine "$program/uninstall.exe" >"$work/uninstall-pages.log" 2>&1 </dev/null
pages=$(nsis_window "Velsprit Privacy Cleaner Uninstall")
check "the uninstaller's pages show" test -n "$pages"
if [ -n "$pages" ]; then
  nsis_press "$pages" Return  # Uninstall
  question=$(nsis_window "Velsprit Privacy Cleaner Uninstall" "$pages")
  check "it asks about the user's data" test -n "$question"
  [ -n "$question" ] && nsis_press "$question" y
  # Close, once the work is done and the button is enabled.
  for _ in $(seq 1 30); do
    sleep 2
    xdotool search --onlyvisible --name "^Velsprit Privacy Cleaner Uninstall" >/dev/null 2>&1 || break
    nsis_press "$pages" Return
  done
fi
check "the uninstaller ends" timeout 60 wineserver -w
check "program folder gone after the pages" gone "$program"
check "item states removed on request" gone "$mine/CleanPreferences.db"
check "preferences removed on request" gone "$common/AppPreferencesU.dat"
check "updater settings removed on request" reg_key_gone "$updater"
check "the user's own definitions kept" test -f "$mine/Definitions/mine.xml"
expected=$(printf '%s\n' "$before" \
  "./users/$user/AppData/Roaming/Halvard Software" \
  "./users/$user/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner" \
  "./users/$user/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner/Definitions" \
  "./users/$user/AppData/Roaming/Halvard Software/Velsprit Privacy Cleaner/Definitions/mine.xml" |
  grep -v '^$' | LC_ALL=C sort)
left=$(product_traces)
check "nothing else of the product left" test "$left" = "$expected"
if [ "$left" != "$expected" ]; then diff <(echo "$expected") <(echo "$left"); fi

if [ $failures != 0 ]; then
  for f in install upgrade uninstall velsprit tavrel reinstall uninstall-pages; do echo "--- $f.log"; cat "$work/$f.log" 2>/dev/null; done
  echo "$failures checks failed (files kept in $work)"
  exit 1
fi
echo "all checks passed"
