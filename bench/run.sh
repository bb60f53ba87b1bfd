#!/usr/bin/env bash
# Runs every benchmark program of the test build under Wine, each printing its
# figures, with one loopback test server up for the whole run. Called by
# ./run bench with the Wine environment set; arguments filter by name.
set -euo pipefail
shopt -s nullglob
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_BUILD_DIR:?run through ./run bench}
state=$build/testserver
python3 "$here/tools/testserver/testserver.py" start --state-dir "$state" >/dev/null
trap 'python3 "$here/tools/testserver/testserver.py" stop --state-dir "$state"' EXIT
export QV_SOURCE_DIR=$here QV_BUILD_DIR=$build
for exe in "$build"/bin/*_bench.exe; do
  name=$(basename "$exe" .exe)
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  echo "== $name"
  "$here/tools/wine/winerun" "$exe"
done
