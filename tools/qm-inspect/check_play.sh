#!/bin/sh
# Checks of `qm-inspect play` on the bundled test project, written into a fresh temporary folder.
#   check_play.sh MAKE-PROJECT QM-INSPECT CASE
# CASE exits:      the exit codes and messages of refused runs
# CASE repeatable: the same input and seed give the same bytes; another seed another run
# CASE lands:      the hero falls, lands (vy 0) and the run ends with its result line
# CASE frames:     the chosen frames in each display mode as binary PPM files; the same hashes
# CASE clears:     tests/data/meadow_clear.txt takes the hero to the flag: the result is "clear"
make_project=$1
inspect=$2
case_name=$3
d=$(mktemp -d /tmp/qm-inspect-play.XXXXXX) || exit 1
trap 'rm -rf "$d"' EXIT
"$make_project" "$d/p" >/dev/null || exit 1
stage=data/stg4/meadow-1.stg4_000
fail=0

# expect CODE TEXT ARGS...: the exit code, and TEXT in stderr (when not empty).
expect() {
  code=$1
  text=$2
  shift 2
  "$inspect" play "$@" >"$d/out" 2>"$d/err"
  got=$?
  if [ "$got" -ne "$code" ]; then
    echo "play $*: exit $got, expected $code" >&2
    cat "$d/err" >&2
    fail=1
  elif [ -n "$text" ] && ! grep -q -- "$text" "$d/err"; then
    echo "play $*: stderr lacks \"$text\":" >&2
    cat "$d/err" >&2
    fail=1
  fi
}

case "$case_name" in
exits)
  printf '3C 2 1\n' >"$d/good.txt"
  printf '# ok\n3C 2 1\n3C 2\n' >"$d/short.txt"
  printf '10 1 G\n' >"$d/digit.txt"
  printf '0 1 1\n' >"$d/zero.txt"
  expect 2 "are needed" "$d/p"
  expect 2 "are needed" "$d/p" "$stage" extra
  expect 2 "unknown option" "$d/p" "$stage" --speed 3
  expect 2 "--frames takes" "$d/p" "$stage" --frames 0
  expect 2 "--frames takes" "$d/p" "$stage" --frames x
  expect 2 "--seed takes" "$d/p" "$stage" --seed -1
  expect 2 "--seed takes" "$d/p" "$stage" --seed 4294967296
  expect 2 "a value is missing" "$d/p" "$stage" --input
  expect 2 "line 3" "$d/p" "$stage" --input "$d/short.txt"
  expect 2 "line 1" "$d/p" "$stage" --input "$d/digit.txt"
  expect 2 "line 1" "$d/p" "$stage" --input "$d/zero.txt"
  expect 2 "is a folder" "$d/p" "$stage" --input "$d"
  expect 2 "" "$d/p" "$stage" --input "$d/missing.txt"
  expect 1 "no such folder" "$d/missing" "$stage"
  mkdir "$d/empty"
  expect 1 "database cannot be loaded" "$d/empty" "$d/p/$stage"
  expect 1 "no such stage file" "$d/p" data/stg4/none.stg4_000
  expect 1 "cannot be loaded" "$d/p" "$d/good.txt"
  expect 2 "--display takes" "$d/p" "$stage" --display d3d8
  expect 2 "go together" "$d/p" "$stage" --display dd8 --ppm "$d/f"
  expect 2 "go together" "$d/p" "$stage" --ppm "$d/f" --ppm-frames 1
  expect 2 "--ppm-frames takes" "$d/p" "$stage" --display dd8 --ppm "$d/f" --ppm-frames 1,,2
  expect 0 "" "$d/p" "$stage" --frames 3 --input "$d/good.txt"
  [ "$(wc -l <"$d/out")" -le 4 ] || { echo "more than 3 frames and the result" >&2; fail=1; }
  tail -n 1 "$d/out" | grep -q '^{"result": "[a-z ]*", "frames": [0-9]*, "cause": ".*"}$' ||
    { echo "no result line" >&2; fail=1; }
  ;;
repeatable)
  printf '# right with button 1, then nothing\n3C 2 1\n\n1E 0 0\n' >"$d/in.txt"
  for run in 1 2; do
    "$inspect" play "$d/p" "$stage" --frames 120 --input "$d/in.txt" --seed 99 >"$d/run$run" || fail=1
  done
  "$inspect" play "$d/p" "$stage" --frames 120 --input "$d/in.txt" --seed 100 >"$d/run3" || fail=1
  cmp -s "$d/run1" "$d/run2" || { echo "the same input and seed gave other bytes" >&2; fail=1; }
  cmp -s "$d/run1" "$d/run3" && { echo "another seed gave the same hashes" >&2; fail=1; }
  grep -q '"frame": 1, "state": 2, "hash": "[0-9a-f]\{16\}", "player": {"x": ' "$d/run1" ||
    { echo "no first frame line" >&2; fail=1; }
  ;;
lands)
  "$inspect" play "$d/p" "$stage" --frames 600 >"$d/out" || fail=1
  # A frame falling (vy above 0), a later one standing (vy 0), the result line last.
  awk '/"vy": [0-9.e-]*[1-9]/ && !fell { fell = NR }
       fell && /"vy": 0,/ && !landed { landed = NR }
       END { exit !(fell && landed && landed > fell) }' "$d/out" ||
    { echo "the hero did not fall and land" >&2; head -n 5 "$d/out" >&2; fail=1; }
  tail -n 1 "$d/out" | grep -q '^{"result": ' || { echo "no result line" >&2; fail=1; }
  ;;
frames)
  "$inspect" play "$d/p" "$stage" --frames 3 >"$d/plain" || fail=1
  for mode in d3d16 d3d32 dd8 dd16 dd32; do
    "$inspect" play "$d/p" "$stage" --frames 3 --display $mode --ppm "$d/$mode-" --ppm-frames 1,3 >"$d/out" ||
      { echo "$mode: the run failed" >&2; fail=1; }
    cmp -s "$d/plain" "$d/out" || { echo "$mode: drawing changed the run" >&2; fail=1; }
    for frame in 1 3; do
      f="$d/$mode-$frame.ppm"
      [ "$(head -c 15 "$f" 2>/dev/null)" = "$(printf 'P6\n640 480\n255\n')" ] ||
        { echo "$mode: $f lacks its PPM header" >&2; fail=1; }
      [ "$(wc -c <"$f" 2>/dev/null)" -eq 921615 ] || { echo "$mode: $f is not 640 x 480" >&2; fail=1; }
    done
    [ -e "$d/$mode-2.ppm" ] && { echo "$mode: frame 2 was written" >&2; fail=1; }
  done
  ;;
clears)
  # on a display: the picture that the hero's start flow shows needs its surface
  script="$(dirname "$0")/../../tests/data/meadow_clear.txt"
  "$inspect" play "$d/p" "$stage" --frames 1200 --input "$script" --display d3d32 >"$d/out" || fail=1
  tail -n 1 "$d/out" | grep -q '^{"result": "clear", ' ||
    { echo "the script did not clear the meadow:" >&2; tail -n 2 "$d/out" >&2; fail=1; }
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
exit $fail
