#!/usr/bin/env bash
# ./run demo: serves the bundled sample pages on loopback and lets the
# console host show what the modules make of them. Nothing leaves 127.0.0.1:
# the host reaches the sites' names through the proxy setting.
#
# tools/demo/routes.txt   URL  FILE (below the source folder), one a line;
#                         @MORVEK_TODAY@ and @MORVEK_TOMORROW@ stand for
#                         the morvek site's broadcast days as yyyymmdd
# tools/demo/commands.txt one qvhost command line a line, run in order;
#                         @PROXY@ stands for the server's address, @DLLS@
#                         for the six module files (registered in the
#                         project's prefix by the demo's first command)
#
# The host runs in build/demo, so the modules' option files land there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_BUILD_DIR:?run through ./run demo}
state=$build/demo-server
server=(python3 "$here/tools/testserver/testserver.py")

"${server[@]}" start --state-dir "$state" >/dev/null
trap '"${server[@]}" stop --state-dir "$state"' EXIT
port=$("${server[@]}" session --state-dir "$state")
proxy=127.0.0.1:$port

# Listings addresses carry the broadcast day: the morvek site's day begins
# at 05:00 local time (the same TZ that Wine's clock follows).
morvek_today=$(date -d '-5 hours' +%Y%m%d)
morvek_tomorrow=$(date -d '-5 hours +1 day' +%Y%m%d)
while read -r url file; do
  case "$url" in ''|'#'*) continue ;; esac
  url=${url//@MORVEK_TODAY@/$morvek_today}
  url=${url//@MORVEK_TOMORROW@/$morvek_tomorrow}
  "${server[@]}" route --state-dir "$state" --session "$port" --url "$url" --file "$here/$file"
done < "$here/tools/demo/routes.txt"

export QV_SOURCE_DIR=$here QV_BUILD_DIR=$build
dlls=
for stem in qv_morvek_radio qv_morvek_radio2 qv_morvek_radio3 qv_quilby_radio qv_quilby_radio2 qv_quilby_radio3; do
  dlls+=" Z:${build//\//\\}\\bin\\$stem.dll"
done
mkdir -p "$build/demo"
cd "$build/demo"
while read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  line=${line//@PROXY@/$proxy}
  line=${line//@DLLS@/$dlls}
  echo "== qvhost $line"
  # shellcheck disable=SC2086  # a command line of words, split on purpose
  "$here/tools/wine/winerun" "$build/bin/qvhost.exe" $line || echo "(exit status $?)"
done < "$here/tools/demo/commands.txt"
