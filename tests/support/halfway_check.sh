#!/bin/sh
# A GoogleTest program stopped in the middle of a test, with exit status 0,
# fails its test; run to its end, it passes. Arguments: python3, the test
# runner, the Wine wrapper and the probe.
python=$1 runner=$2 winerun=$3 probe=$4

out=$("$winerun" "$probe" 2>&1)
status=$?
printf 'bare run: status %s\n%s\n' "$status" "$out"
case $out in
  *"[  PASSED  ]"*) echo "the probe was not stopped half-way"; exit 1 ;;
esac

out=$("$python" "$runner" "$winerun" "$probe" 2>&1)
status=$?
printf 'through the runner: status %s\n%s\n' "$status" "$out"
[ "$status" -ne 0 ] || { echo "the run stopped half-way passed"; exit 1; }
case $out in
  *"no end-of-run report"*) ;;
  *) echo "no line says the run was stopped before its end"; exit 1 ;;
esac

out=$("$python" "$runner" "$winerun" "$probe" --gtest_filter=HalfwayProbe.Finishes 2>&1)
status=$?
printf 'to its end: status %s\n%s\n' "$status" "$out"
[ "$status" -eq 0 ] || { echo "the run that got to its end failed"; exit 1; }
case $out in
  *"ran to its end: 1 cases passed"*) ;;
  *) echo "no line says the run got to its end"; exit 1 ;;
esac
echo "halfway_check: all three runs judged as they ended"
