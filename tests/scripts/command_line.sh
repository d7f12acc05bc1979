#!/usr/bin/env bash
# What a new user meets on the command line: each mistake is one line of error
# naming what is wrong and a non-zero exit, never an abort or a page of noise.
#   command_line.sh COOKIE_BINARY PLAY_SCRIPT BUILD_DIR
set -uo pipefail
cookie=$1 play=$2 build=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zc-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/empty-bundle" "$work/cwd"
ln -s loop "$work/loop"  # a link to itself: every path through it fails with ELOOP
printf 'frames 2\nshot a.png\n' >"$work/shot.play"
printf 'frames 2\n' >"$work/plain.play"
# ALSA without a usable card: OpenAL's ALSA backend fails, loudly unless silenced.
printf 'pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n' >"$work/asound.conf"

# name | environment | arguments | wanted exit | wanted stderr (a grep pattern; "" for none) | stderr lines at most
cases=(
  "help|-|--help|0||0"
  "empty bundle|ZC_BUNDLE_DIR=$work/empty-bundle|--headless --frames 2|1|bundle folder $work/empty-bundle is missing or empty|1"
  "missing bundle|ZC_BUNDLE_DIR=$work/nowhere|--headless --script $work/plain.play|1|bundle folder $work/nowhere is missing or empty|1"
  "script through a loop|-|--headless --script $work/loop/s.play|1|cannot read the script $work/loop/s.play: Too many levels of symbolic links|1"
  "missing script|-|--headless --script $work/none.play|1|cannot read the script $work/none.play: No such file|1"
  "out through a loop|-|--headless --script $work/shot.play --out $work/loop/shots|1|cannot use the output folder $work/loop/shots: Too many levels of symbolic links|1"
  "home through a loop, script|ZC_APP_HOME=$work/loop/home|--headless --script $work/plain.play|1|cannot use the home $work/loop/home: Too many levels of symbolic links|1"
  "home through a loop, game|ZC_APP_HOME=$work/loop/home|--headless --frames 2|1|cannot use the application home $work/loop/home|1"
  "screenshot into a loop|ZC_APP_HOME=$work/h1 ALSOFT_DRIVERS=null|--headless --frames 2 --screenshot $work/loop/x.png|1|^cookie: cannot write the screenshot $work/loop/x.png: Too many levels of symbolic links|16"
  "no GL driver|ZC_APP_HOME=$work/h3 ALSOFT_DRIVERS=null __EGL_VENDOR_LIBRARY_FILENAMES=$work/none.json|--headless --frames 2|1|^Cannot open a headless GL display: |2"
  "no sound device|ZC_APP_HOME=$work/h2 ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=$work/asound.conf|--headless --frames 2|0|^cookie: no audio device found; the game plays silently\$|16"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name env args want pattern most <<<"$c"
  envs=()
  [ "$env" != "-" ] && read -r -a envs <<<"$env"
  read -r -a argv <<<"$args"
  env "${envs[@]}" "$cookie" "${argv[@]}" >"$work/out" 2>"$work/err"
  rc=$?
  lines=$(wc -l <"$work/err")
  bad=""
  [ "$rc" = "$want" ] || bad+=" exit $rc, not $want;"
  [ -z "$pattern" ] || grep -q -- "$pattern" "$work/err" || bad+=" no line like \"$pattern\";"
  [ "$lines" -le "$most" ] || bad+=" $lines lines on stderr;"
  grep -q -e 'ALSA lib' -e 'AL lib' "$work/err" && bad+=" sound library noise;"
  [ "$name" != help ] || grep -q '^usage:' "$work/out" || bad+=" no usage on stdout;"
  if [ -n "$bad" ]; then
    echo "FAIL $name:$bad"
    sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done

# Without root the harness met folders it may not read with an abort; the
# same case as an ordinary user, when this runs as root. That user may not
# reach the checkout (a home folder of mode 0700, a private temporary folder):
# the game and its bundle are then put beside the case, in the work folder.
user_case() {
  local name="out folder the user may not read"
  if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
    echo "skip $name: only root can run the game as another user here (with setpriv)"
    return
  fi
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
  mkdir -m 0700 "$work/private"
  chmod 0755 "$work"
  chmod 0644 "$work/shot.play"
  if ! as_user test -x "$work"; then
    echo "skip $name: the user cannot enter the work folder $work (set TMPDIR to a folder others may enter)"
    return
  fi
  local game=$cookie bundle=${ZC_BUNDLE_DIR:-$build/bundle}
  if ! as_user test -x "$game"; then
    mkdir -m 0755 "$work/bin"
    game=$work/bin/cookie
    # A hard link shares the build's mode, which lets others run it when the
    # folders on the way were all that stood in the way; else a copy.
    if ! ln "$cookie" "$game" 2>/dev/null || ! as_user test -x "$game"; then
      rm -f "$game"
      cp "$cookie" "$game" && chmod 0755 "$game"
    fi
  fi
  if ! as_user test -r "$bundle" || ! as_user test -x "$bundle"; then
    cp -r "$bundle" "$work/bundle" && chmod -R a+rX "$work/bundle"
    bundle=$work/bundle
  fi
  local lib why=""
  as_user test -x "$game" || why="the user cannot run the copy $game"
  as_user test -r "$bundle" && as_user test -x "$bundle" || why="the user cannot read the copy $bundle"
  # The libraries the game loads at start come from the system, not the build tree.
  for lib in $(ldd "$game" 2>/dev/null | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p'); do
    as_user test -r "$lib" || why="the user cannot read the library $lib"
  done
  if [ -n "$why" ]; then
    echo "skip $name: $why"
    return
  fi
  as_user env HOME="$work" ZC_BUNDLE_DIR="$bundle" \
    "$game" --headless --script "$work/shot.play" --out "$work/private/shots" >/dev/null 2>"$work/err"
  local rc=$?
  if [ "$rc" = 1 ] && grep -q "cannot use the output folder $work/private/shots: Permission denied" "$work/err" &&
    [ "$(wc -l <"$work/err")" -le 1 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: exit $rc"
    sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  fi
}
user_case

# ./play from another folder: relative paths are the caller's.
cp "$work/shot.play" "$work/cwd/my.play"
(cd "$work/cwd" && BUILD_DIR="$build" ZC_APP_HOME="$work/h3" ALSOFT_DRIVERS=null \
  "$play" --headless --script my.play --out shots >/dev/null 2>"$work/err")
if [ -f "$work/cwd/shots/a.png" ]; then
  echo "ok   ./play from another folder"
else
  echo "FAIL ./play from another folder: no shots/a.png beside the caller"
  sed 's/^/    /' "$work/err"
  failures=$((failures + 1))
fi

exit $((failures > 0))
