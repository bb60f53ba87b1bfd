#!/bin/sh
# A crash under Wine, of a test program itself or of a program it started,
# ends at once with a failing status and leaves Wine's "Unhandled ..." line
# in the output. Arguments: the Wine wrapper and the crash probe.
winerun=$1 probe=$2
for mode in self child; do
  arg=; [ "$mode" = child ] && arg=child
  out=$("$winerun" "$probe" $arg 2>&1)
  status=$?
  printf '%s: status %s\n%s\n' "$mode" "$status" "$out"
  [ "$status" -ne 0 ] || { echo "$mode: the crash ended with status 0"; exit 1; }
  case $out in
    *Unhandled*) ;;
    *) echo "$mode: no \"Unhandled\" line in the output"; exit 1 ;;
  esac
done
echo "crash_check: both crashes ended at once with a failing status"
