#!/usr/bin/env bash
# ./run demo [--all]: serves the bundled sample pages on loopback and lets
# the console host show what the modules make of them. Nothing leaves
# 127.0.0.1: the host reaches the sites' names through the proxy setting.
# Each category is summed up (its programme count, its first title lines,
# one item's texts); --all prints every title line.
#
# tools/demo/routes.txt   URL  FILE (below the source folder), one a line;
#                         @MORVEK_TODAY@ and @MORVEK_TOMORROW@ stand for
#                         the morvek site's broadcast days as yyyymmdd,
#                         @QUILBY_TODAY@ and @QUILBY_TOMORROW@ the quilby
#                         site's; @MORVEK_ROOT@ and @QUILBY_ROOT@ the site
#                         roots the modules were built with
# tools/demo/options.txt  KEY OPTION-LINE, one a line: the option files
#                         the demo writes before the host starts
# tools/demo/commands.txt one qvhost command line a line, run in order;
#                         @PROXY@ stands for the server's address, @DLLS@
#                         for the module files (the build's
#                         builds/module_stems.txt, registered in the
#                         project's prefix by the demo's first command),
#                         @TITLES@ for how many title lines a list shows;
#                         a line "## TEXT" is printed as a heading
#
# The host runs in build/demo, so the modules' option files live there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${QV_BUILD_DIR:?run through ./run demo}
state=$build/demo-server
server=(python3 "$here/tools/testserver/testserver.py")

titles=3
case "${1:-}" in
  '') ;;
  --all) titles=all ;;
  *) echo "usage: ./run demo [--all]" >&2; exit 2 ;;
esac

"${server[@]}" start --state-dir "$state" >/dev/null
trap '"${server[@]}" stop --state-dir "$state"' EXIT
port=$("${server[@]}" session --state-dir "$state")
proxy=127.0.0.1:$port

# Listings addresses carry the broadcast day: the morvek site's day begins
# at 05:00 local time, the quilby site's at 04:00 (the same TZ that Wine's
# clock follows).
morvek_today=$(date -d '-5 hours' +%Y%m%d)
morvek_tomorrow=$(date -d '-5 hours +1 day' +%Y%m%d)
quilby_today=$(date -d '-4 hours' +%Y%m%d)
quilby_tomorrow=$(date -d '-4 hours +1 day' +%Y%m%d)
# The site roots are build settings: the routes follow the build's.
site_root() { sed -n "s|^$1:STRING=||p" "$build/CMakeCache.txt"; }
morvek_root=$(site_root QV_MORVEK_SITE_ROOT)
quilby_root=$(site_root QV_QUILBY_SITE_ROOT)
while read -r url file; do
  case "$url" in ''|'#'*) continue ;; esac
  url=${url//@MORVEK_ROOT@/$morvek_root}
  url=${url//@QUILBY_ROOT@/$quilby_root}
  url=${url//@MORVEK_TODAY@/$morvek_today}
  url=${url//@MORVEK_TOMORROW@/$morvek_tomorrow}
  url=${url//@QUILBY_TODAY@/$quilby_today}
  url=${url//@QUILBY_TOMORROW@/$quilby_tomorrow}
  "${server[@]}" route --state-dir "$state" --session "$port" --url "$url" --file "$here/$file"
done < "$here/tools/demo/routes.txt"

export QV_SOURCE_DIR=$here QV_BUILD_DIR=$build
dlls=
modules=0
while read -r stem; do
  [ -n "$stem" ] || continue
  dlls+=" Z:${build//\//\\}\\bin\\$stem.dll"
  modules=$((modules + 1))
done < "$build/builds/module_stems.txt"

mkdir -p "$build/demo"
cd "$build/demo"
# Option files as the setup tool writes them: one line, no line end, in the
# ANSI code page. Those of earlier runs go first, so every run starts alike.
rm -f option_*.ini
while read -r key line; do
  case "$key" in ''|'#'*) continue ;; esac
  printf '%s' "$line" | iconv -f UTF-8 -t CP932 > "option_$key.ini"
done < "$here/tools/demo/options.txt"

commands=0 lists=0 failed=0 headed=
declare -A listed=()
while read -r line; do
  case "$line" in
    '## '*) [ -z "$headed" ] || echo; headed=1; echo "-- ${line#'## '}"; continue ;;
    ''|'#'*) continue ;;
  esac
  line=${line//@PROXY@/$proxy}
  line=${line//@DLLS@/$dlls}
  line=${line//@TITLES@/$titles}
  echo "== qvhost $line"
  commands=$((commands + 1))
  status=0
  # shellcheck disable=SC2086  # a command line of words, split on purpose
  "$here/tools/wine/winerun" "$build/bin/qvhost.exe" $line </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    echo "(exit status $status)"
    failed=$((failed + 1))
    continue
  fi
  # shellcheck disable=SC2086
  set -- $line
  [ "$1" != --proxy ] || shift 2
  if [ "$1" = list ]; then
    lists=$((lists + 1))
    listed[$2]=1
  fi
done < "$here/tools/demo/commands.txt"

echo
if [ "$titles" = all ]; then shown="every title line"; else shown="the first $titles title lines"; fi
summary="Shown: $modules module files registered; $lists categories of ${#listed[@]} modules, each with its"
summary+=" programme count, $shown and one item's start time and contents"
summary+=", from sample pages in Shift_JIS, EUC-JP and UTF-8 served on $proxy"
[ "$titles" = all ] || summary+=" (every title line: ./run demo --all)"
[ "$failed" -eq 0 ] || summary+="; $failed of the $commands commands FAILED"
echo "$summary."
[ "$failed" -eq 0 ]
