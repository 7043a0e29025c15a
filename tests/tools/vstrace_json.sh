#!/usr/bin/env bash
# vstrace as scripts use it: every command's JSON parses and carries the
# fields docs/cli.md describes; --only cleans what it names and nothing else
# and leaves the cleaner's check boxes as they were; --quiet and --version.
set -uo pipefail
VSTRACE=$1 DBPACK=$2 PROBE=$3
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/scripts/common.sh"
WINE_RUN=$REPO/scripts/wine-run
fail() { echo "FAIL: $*"; exit 1; }

user=$(whoami)
company=VsJsonTest app="Run$$"
work_w="C:\\users\\$user\\Temp\\vs-json-$$"
work=$WINEPREFIX/drive_c/users/$user/Temp/vs-json-$$
trap 'rm -rf "$work" "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/$company"' EXIT
mkdir -p "$work/fox/cache" "$work/fox/cookies" "$work/other/cache" "$work/logs" "$work/shred/sub"
for f in fox/cache/a.bin fox/cache/b.bin fox/cookies/site.txt fox/cookies/mine.txt fox/cookies/naïve.txt \
         other/cache/c.bin \
         logs/x.log shred/one.txt shred/sub/two.txt; do
  echo "$f" > "$work/$f"
done
cat > "$work/defs.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<tessor_def version="1" date="2026-12-12">
  <Category Name="Web">
    <Application Name="Fox Browser" Process="foxprobe.exe">
      <Entity Name="Cache"><Item Type="File" Location="$work_w\\fox\\cache\\*.bin" Action="Delete" /></Entity>
      <Entity Name="Cookies" Whitelist="1"><Item Type="File" Location="$work_w\\fox\\cookies\\*.txt" Action="Delete" /></Entity>
    </Application>
    <Application Name="Other Browser">
      <Entity Name="Cache"><Item Type="File" Location="$work_w\\other\\cache\\*.bin" Action="Delete" /></Entity>
    </Application>
  </Category>
  <Category Name="System"><Application Name="Logs">
    <Entity Name="Logs"><Item Type="File" Location="$work_w\\logs\\*.log" Action="Delete" /></Entity>
  </Application></Category>
</tessor_def>
XML
"$WINE_RUN" "$DBPACK" pack "$work/defs.xml" "$work/defs.db" >/dev/null || fail "dbpack"

# vs EXPECTED-EXIT NAME ARGS...: stdout to $work/NAME.out, stderr to NAME.err
# (wine directly, to keep the two apart; files, never pipes).
vs() {
  local code=$1 name=$2; shift 2
  wine "$VSTRACE" --db "$work_w\\defs.db" --company "$company" --app "$app" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local rc=$?
  [ $rc = "$code" ] || { cat "$work/$name.out" "$work/$name.err"; fail "vstrace $* exited with $rc, expected $code"; }
}
present() { for f; do [ -e "$work/$f" ] || fail "$f was removed"; done; }
absent() { for f; do [ ! -e "$work/$f" ] || fail "$f is still there"; done; }
everything="fox/cache/a.bin fox/cache/b.bin fox/cookies/site.txt fox/cookies/mine.txt fox/cookies/naïve.txt other/cache/c.bin logs/x.log"

vs 0 list list --json
vs 0 scan scan --json
vs 0 scan-only scan --json --only "fox browser/cache"
vs 0 dry clean --json --dry-run
present $everything
vs 0 clean-cache clean --json --only "Fox Browser/Cache"
absent fox/cache/a.bin fox/cache/b.bin
present fox/cookies/site.txt fox/cookies/mine.txt fox/cookies/naïve.txt other/cache/c.bin logs/x.log
echo "ok: --only \"Fox Browser/Cache\" removed that cache and nothing else"
# A whitelisting clean saves the item states: the check boxes saved must be
# the loaded ones, not the narrowed selection of --only.
vs 0 clean-web clean --json --only Web --keep mine.txt
absent fox/cookies/site.txt fox/cookies/naïve.txt other/cache/c.bin
present fox/cookies/mine.txt logs/x.log
vs 0 list-after list --json
vs 0 shred shred --json "$work_w\\shred"
absent shred

# Definition files checked with the build's checks, faults with their lines.
cat > "$work/sound.xml" <<'XML'
<tessor_def><Category Name="Mine" Help="m"><Application Name="Tool">
<Entity Name="Cache" Help="Removes the cache."><Item Type="Folder" Location="%temp%\tool\" Action="All" /></Entity>
</Application></Category></tessor_def>
XML
printf '<tessor_def><Category Name="C" Help="c"><Application Name="A">\n<Entity Name="E" Help="e">\n<Item Type="Registry" Location="HKCU\\Software\\X" Action="All" />\n</Entity></Application></Category></tessor_def>\n' >"$work/faulty.xml"
vs 0 check-sound check --json "$work_w\\sound.xml"
vs 1 check check --json "$work_w\\sound.xml" "$work_w\\faulty.xml"

python3 - "$work" <<'PY' || fail "the JSON does not match docs/cli.md"
import json, sys
work = sys.argv[1]
def load(name, command):
    with open(f"{work}/{name}.out", encoding="utf-8") as f:
        doc = json.load(f)
    assert doc["version"] == 1 and doc["command"] == command, (name, doc.get("version"), doc.get("command"))
    assert set(doc["earlierDeletions"]) == {"found", "removed", "afterRestart"}, name
    return doc
def fields(obj, names, where):
    missing = set(names) - set(obj)
    assert not missing, f"{where}: missing {sorted(missing)}"
def traces(doc, name, result):
    found = []
    for c in doc["categories"]:
        fields(c, ["name", "applications"], name)
        for a in c["applications"]:
            fields(a, ["name", "entities"], name)
            for e in a["entities"]:
                fields(e, ["name", "traces"], name)
                for t in e["traces"]:
                    fields(t, ["type", "location", "selected"] + (["result"] if result else []), name)
                    found.append((a["name"], e["name"], t))
    return found

def check_list(name):
    doc = load(name, "list")
    fields(doc["summary"], ["categories", "applications", "entities"], name)
    entities = 0
    for c in doc["categories"]:
        fields(c, ["name", "enabled", "applications"], name)
        assert c["enabled"] is True, f"{name}: {c['name']} lost its check box"
        for a in c["applications"]:
            fields(a, ["name", "enabled", "installed", "entities"], name)
            assert a["enabled"] is True, f"{name}: {a['name']} lost its check box"
            for e in a["entities"]:
                fields(e, ["name", "enabled", "whitelistable", "locations"], name)
                assert e["enabled"] is True, f"{name}: {e['name']} lost its check box"
                entities += 1
    assert doc["summary"] == {"categories": 2, "applications": 3, "entities": 4}, doc["summary"]
    assert entities == 4
check_list("list")
check_list("list-after")

scan = load("scan", "scan")
fields(scan["summary"], ["found", "whitelisted"], "scan")
assert len(traces(scan, "scan", False)) == scan["summary"]["found"] == 7, scan["summary"]
only = load("scan-only", "scan")
assert [(a, e) for a, e, _ in traces(only, "scan-only", False)] == [("Fox Browser", "Cache")] * 2

for name, results, removed in [("dry", {"would-remove"}, 7), ("clean-cache", {"removed"}, 2)]:
    doc = load(name, "clean")
    fields(doc, ["dryRun", "categories", "summary", "skippedRunning"], name)
    for _, _, t in traces(doc, name, True):
        fields(t, ["overwritten", "caveats"], name)
        assert t["overwritten"] == (name != "dry") and isinstance(t["caveats"], list), t
    assert doc["dryRun"] == (name == "dry")
    fields(doc["summary"], ["found", "whitelisted", "removed", "failed", "kept"], name)
    assert doc["summary"]["removed"] == removed and doc["summary"]["failed"] == 0, doc["summary"]
    assert {t["result"] for _, _, t in traces(doc, name, True)} == results
web = load("clean-web", "clean")
got = sorted((a, e, t["location"].rsplit("\\", 1)[-1], t["selected"], t["result"]) for a, e, t in traces(web, "clean-web", True))
# A name outside ASCII arrives whole (UTF-8).
assert got == [("Fox Browser", "Cookies", "mine.txt", False, "kept"), ("Fox Browser", "Cookies", "naïve.txt", True, "removed"),
               ("Fox Browser", "Cookies", "site.txt", True, "removed"),
               ("Other Browser", "Cache", "c.bin", True, "removed")], got

shred = load("shred", "shred")
fields(shred["summary"], ["paths", "shredded", "scheduled", "failed"], "shred")
assert shred["summary"] == {"paths": 4, "shredded": 4, "scheduled": 0, "failed": 0}, shred["summary"]
for p in shred["paths"]:
    fields(p, ["path", "result", "overwritten", "caveats"], "shred")
    assert p["result"] == "shredded"
    # Files are overwritten; Wine cannot say what the disk keeps.
    assert p["overwritten"] == (not p["path"].endswith("\\")), p
    assert p["caveats"] == (["disk-unknown"] if p["overwritten"] else []), p

for name, faulty in [("check-sound", 0), ("check", 1)]:
    doc = load(name, "check")
    fields(doc["summary"], ["files", "faulty"], name)
    assert doc["summary"]["faulty"] == faulty, doc["summary"]
    for f in doc["files"]:
        fields(f, ["file", "sound", "problems"], name)
        assert f["sound"] == (not f["problems"])
        for problem in f["problems"]:
            fields(problem, ["line", "message"], name)
bad = [f for f in load("check", "check")["files"] if not f["sound"]]
assert len(bad) == 1 and bad[0]["problems"][0]["line"] == 3, bad
print("ok: the JSON of list, scan, clean, shred and check parses and has the documented fields")
PY

# --only or --skip with a name the definitions do not have: nothing is done
# at all (a mistyped --skip would otherwise clean what was meant to be kept).
vs 2 only-nothing clean --only "Fox Browser/Cash"
grep -qF -- "--only Fox Browser/Cash: no category, application or kind of trace has that name" "$work/only-nothing.err" \
  || fail "the unknown --only name was not reported"
vs 2 skip-nothing clean --skip Cokies
grep -qF -- "--skip Cokies: no kind of trace has that name" "$work/skip-nothing.err" \
  || fail "the unknown --skip name was not reported"
present fox/cookies/mine.txt logs/x.log
echo "ok: an --only or --skip name that names nothing stops the clean"

# A running program's traces are left out of a clean and named, and cleaned
# with --include-running.
echo again > "$work/fox/cache/again.bin"
cp "$PROBE" "$work/foxprobe.exe"
wine "$work/foxprobe.exe" polite "$work_w\\probe.ready" >/dev/null 2>&1 </dev/null &
probe=$!
for _ in $(seq 1 100); do [ -e "$work/probe.ready" ] && break; sleep 0.1; done
[ -e "$work/probe.ready" ] || fail "the probe program did not start"
vs 0 clean-running clean --json --only "Fox Browser/Cache"
present fox/cache/again.bin
grep -qF "Fox Browser is running (foxprobe.exe): its traces are left out" "$work/clean-running.err" \
  || { cat "$work/clean-running.err"; fail "the running program was not named"; }
python3 -c "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); assert d['skippedRunning']==['Fox Browser'], d['skippedRunning']" \
  "$work/clean-running.out" || fail "skippedRunning"
vs 0 clean-anyway clean --json --only "Fox Browser/Cache" --include-running
absent fox/cache/again.bin
kill $probe 2>/dev/null; wait $probe 2>/dev/null
echo "ok: a running program's traces are left out and named unless --include-running"

vs 0 quiet scan --quiet
[ ! -s "$work/quiet.out" ] || fail "--quiet printed on standard output"
wine "$VSTRACE" --quiet --db 'C:\no\such.db' scan >"$work/quiet-error.out" 2>"$work/quiet-error.err" </dev/null
[ $? = 3 ] || fail "--quiet changed the exit code"
[ ! -s "$work/quiet-error.out" ] && grep -q "cannot open the definitions file" "$work/quiet-error.err" \
  || fail "--quiet hid the error"
echo "ok: --quiet keeps standard output empty, errors and exit codes"

"$WINE_RUN" "$VSTRACE" --version >"$work/version.out" 2>&1 || fail "--version"
grep -qE '^vstrace [0-9]+(\.[0-9]+)+$' "$work/version.out" || { cat "$work/version.out"; fail "--version"; }
# Standard error is a file here: no progress lines in it.
[ ! -s "$work/scan.err" ] && [ ! -s "$work/clean-cache.err" ] || fail "progress went to a file"
echo "PASS"
