#!/usr/bin/env bash
# A content package downloaded in the game from the asset storage as the README
# serves it (scripts/asset-storage on a free loopback port): a locked item
# offers its package, "Download" fetches and unpacks it, "Congratulations!"
# follows, the package is recorded as installed and the chooser shows what
# was locked before. Then a storage that lacks the package: the offer ends in
# a failure alert and nothing is installed; and one that cannot be reached:
# the connection alert ends the download.
#   package_download.sh COOKIE_BINARY STORAGE_SCRIPT STORAGE_DIR SCRIPTS_DIR OUT_DIR
# (SCRIPTS_DIR holds package.play, package-failed.play and package-unreachable.play; OUT_DIR gets the shots.)
set -uo pipefail
cookie=$1 storage_script=$2 storage_dir=$3 scripts=$4 out=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/zc-packages-XXXXXX")
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Starts the storage command on a free port over the folder; sets $server and $port.
# Waits for the line naming the port for as long as the server lives (a busy
# machine may take long to start Python); the bound only keeps a hung one from
# hanging the test.
start_server() {
  "$storage_script" --dir "$1" 0 >"$work/server.out" 2>"$work/server.log" &
  server=$!
  port=""
  for _ in $(seq 1200); do
    port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$work/server.out")
    [ -n "$port" ] && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/server.log"
  fail "the asset storage did not start"
}

# Runs the play-through on a fresh home against the running storage.
play_through() {  # home, shots folder, script
  ZC_APP_HOME=$1 ZC_ASSET_STORAGE_URL=http://127.0.0.1:$port "$cookie" --headless --script "$3" --out "$2" \
    >"$work/game.out" 2>"$work/game.err"
}

installed_flag() {  # home: the preferences' downloadedPremiumPackage1, "True" or "False"
  python3 - "$1/Library/Preferences/ZuliCookie.plist" <<'PY'
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as f:
        print(bool(plistlib.load(f).get("downloadedPremiumPackage1", False)))
except FileNotFoundError:
    print(False)
PY
}

# 1. The package lands.
rm -rf "$out"
mkdir -p "$out"
start_server "$storage_dir"
home=$work/home
play_through "$home" "$out" "$scripts/package.play" || { cat "$work/game.err"; fail "the play-through failed"; }
stop_server
grep -q 'GET /usa-iphone-mossgable-asyncdownload/asset/.*\.zip HTTP/1\.[01]" 200' "$work/server.log" ||
  fail "no package archive was fetched: $(cat "$work/server.log")"
ls "$home/Library/Caches/Asset/"*@hd.png >/dev/null 2>&1 || fail "no package picture in the Asset folder"
ls "$home/Library/Caches/Asset/"*.zip >/dev/null 2>&1 && fail "archives were left in the Asset folder"
[ -z "$(ls -A "$home/Library/Caches/Temp" 2>/dev/null)" ] || fail "files were left in Caches/Temp"
[ "$(installed_flag "$home")" = True ] || fail "the package is not recorded as installed"
for shot in locked.png unlocked.png; do [ -s "$out/$shot" ] || fail "no $shot"; done
cmp -s "$out/locked.png" "$out/unlocked.png" && fail "the chooser looks the same before and after the download"

# 2. A storage without the package: the failure is told and nothing is installed.
mkdir -p "$work/empty-storage"
start_server "$work/empty-storage"
home=$work/home-failed
play_through "$home" "$work/failed-shots" "$scripts/package-failed.play" ||
  { cat "$work/game.err"; fail "the play-through against a storage without the package failed"; }
stop_server
grep -q '" 404' "$work/server.log" || fail "the game asked nothing of the empty storage"
grep -q 'vnDownloadManager: Download failed' "$work/game.err" || fail "the failure was not logged"
[ "$(installed_flag "$home")" = False ] || fail "a failed download was recorded as installed"
[ -z "$(ls -A "$home/Library/Caches/Asset" 2>/dev/null)" ] ||
  fail "a failed download left files: $(ls -A "$home/Library/Caches/Asset")"
# 3. A storage that cannot be reached (the port of the stopped one): the
# package is tried again for a while, then the one alert left says so.
home=$work/home-unreachable
play_through "$home" "$work/unreachable-shots" "$scripts/package-unreachable.play" ||
  { cat "$work/game.err"; fail "the play-through against an unreachable storage failed"; }
grep -q 'vnDownloadManager: Download stopped: no data' "$work/game.err" || fail "the download was not stopped"
[ "$(installed_flag "$home")" = False ] || fail "an unreachable storage's package was recorded as installed"
cmp -s "$work/unreachable-shots/retrying.png" "$work/unreachable-shots/connection-error.png" &&
  fail "the connection alert looks like the progress alert"
echo "ok: a package downloaded from the asset storage; a missing one failed and installed nothing; an unreachable storage ended in the connection alert"
