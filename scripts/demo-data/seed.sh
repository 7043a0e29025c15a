# Seeds realistic traces for the demo definitions (demo-definitions.xml)
# into $WINEPREFIX: files of a browser and an editor, registry values, and a
# recycle bin in the desktop trash below the folder given (exported as
# XDG_DATA_HOME). Sourced by scripts/demo and the window's end-to-end test;
# defines user, home, local, roaming, trash, run, reg_add and reg_has.
seed_traces() {
  local xdg=$1
  user=$(whoami)
  home=$WINEPREFIX/drive_c/users/$user
  local=$home/AppData/Local
  roaming=$home/AppData/Roaming
  # On a desktop machine Wine links these profile folders to the user's own
  # folders; the demo prefix gets folders of its own so nothing outside it is
  # touched.
  for folder in Desktop Documents Downloads Music Pictures Videos; do
    if [ -L "$home/$folder" ]; then rm "$home/$folder" && mkdir "$home/$folder"; fi
  done
  run() { "$REPO/scripts/wine-run" "$@"; }
  reg_add() { run reg add "$1" /v "$2" /d "$3" /f >/dev/null; }
  reg_has() { run reg query "$1" /v "$2" >/dev/null 2>&1; }

  log "seeding traces"
  mkdir -p "$local/Quillfox/Cache/pages" "$local/Quillfox/Cache/img" "$local/Quillfox/Crashes" \
           "$roaming/Quillfox/Profile/Cookies" "$roaming/Scribe" "$home/Documents"
  echo "<html>news</html>" > "$local/Quillfox/Cache/pages/news.html"
  echo "<html>bank</html>" > "$local/Quillfox/Cache/pages/bank.html"
  head -c 3000 /dev/urandom > "$local/Quillfox/Cache/img/logo.png"
  echo "index" > "$local/Quillfox/Cache/index.dat"
  echo "my thesis, chapter 1" > "$home/Documents/thesis.doc"
  # A link inside the cache to the documents: cleaning the cache must not
  # reach through it.
  ln -s "$home/Documents" "$local/Quillfox/Cache/docs-link"
  echo "session=1" > "$roaming/Quillfox/Profile/Cookies/tracker.txt"
  echo "login=me" > "$roaming/Quillfox/Profile/Cookies/mybank.txt"
  echo "not a cookie" > "$roaming/Quillfox/Profile/Cookies/settings.dat"
  echo "crash" > "$local/Quillfox/Crashes/dump1.dmp"
  printf '[Recent]\r\nFile1=C:\\users\\%s\\Documents\\thesis.doc\r\nFile2=C:\\secret\\plans.txt\r\n[Settings]\r\nFont=Mono\r\n' \
    "$user" > "$roaming/Scribe/scribe.ini"
  echo "started" > "$roaming/Scribe/run.log"
  echo "error" > "$roaming/Scribe/error.log"
  reg_add 'HKCU\Software\Quillfox' LastTypedUrl 'http://example.org/private'
  reg_add 'HKCU\Software\Quillfox' LastSearch 'symptoms of flu'
  reg_add 'HKCU\Software\Quillfox' Homepage 'http://example.org/'
  reg_add 'HKCU\Software\Quillfox\Session\Tab1' url 'http://example.org/a'
  reg_add 'HKCU\Software\Quillfox\Session\Tab2' url 'http://example.org/b'

  # The recycle bin: Wine keeps it in the desktop's trash folder; a folder of
  # the demo's own stands in for the user's trash.
  export XDG_DATA_HOME=$xdg
  trash=$XDG_DATA_HOME/Trash
  rm -rf "$XDG_DATA_HOME"
  mkdir -p "$trash/files/old-photos" "$trash/info"
  bin_item() {  # stored name, original Windows-side location below the profile
    printf '[Trash Info]\nPath=%s\nDeletionDate=2026-12-01T10:00:00\n' \
      "$WINEPREFIX/dosdevices/c:/users/$user/$2" > "$trash/info/$1.trashinfo"
  }
  echo "dear bank, ..." > "$trash/files/old-letter.txt"
  bin_item old-letter.txt Desktop/old-letter.txt
  head -c 2000 /dev/urandom > "$trash/files/old-photos/beach.jpg"
  bin_item old-photos Pictures/old-photos
}
