#!/usr/bin/env bash
# --solve on a copy of level 3 (a peg and a saw on the straight way): it finds a route round the
# peg, and with --write the solution it stores plays headless to 3 stars; with the peg taken away
# no route wins and the exit code says so.
# Usage: solve.sh PATH/TO/tellomi   (run from the source folder)
set -u
game=$(realpath "$1")
src=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TELLOMI_SILENT_AUDIO=1 ASAN_OPTIONS=detect_leaks=0 TELLOMI_LEVEL_JOBS=3
failures=0
fail() { echo "FAIL $1"; sed 's/^/    /' "$2" | tail -n 8; failures=$((failures + 1)); }

dir="$work/assets"
mkdir -p "$dir/levels"
for e in "$src"/assets/*; do [[ $(basename "$e") == levels ]] || ln -s "$e" "$dir/"; done
for m in "$src"/assets/levels/*; do ln -s "$m" "$dir/levels/"; done
rm "$dir/levels/normal" && cp -r "$src/assets/levels/normal" "$dir/levels/normal"
rm "$dir/levels/normal/003.solution.json"
export TELLOMI_ASSETS="$dir"

timeout 900 "$game" --solve "$dir/levels/normal/003.json" --write >"$work/solve.txt" 2>&1
code=$?
if [[ $code -ne 0 ]] || ! grep -q '^solve-summary levels/normal/003.json found 1 ' "$work/solve.txt" ||
   ! grep -q 'best route: bends Peg:' "$work/solve.txt"; then
  fail "level 3 solved round its peg (exit $code)" "$work/solve.txt"
else
  echo "ok   level 3 solved round its peg"
fi
timeout 120 "$game" --headless --script "$dir/levels/normal/003.solution.json" >"$work/play.txt" 2>&1
if [[ $? -ne 0 ]] || ! grep -q '"equals": 3' "$dir/levels/normal/003.solution.json"; then
  fail "the written solution plays to its 3 stars" "$work/play.txt"
else
  echo "ok   the written solution plays to its 3 stars"
fi

python3 -c "
import json; p='$dir/levels/normal/003.json'; d=json.load(open(p))
st=[c for c in d['objects'][0]['children'][0]['children'] if c['name']=='Static'][0]
st['children']=[c for c in st['children'] if c['name']!='Peg']
json.dump(d,open(p,'w'))"
timeout 900 "$game" --solve "$dir/levels/normal/003.json" >"$work/nopeg.txt" 2>&1
code=$?
if [[ $code -ne 1 ]] || ! grep -q 'no route found that wins with 3 stars' "$work/nopeg.txt"; then
  fail "without its peg level 3 has no winning route (exit $code, want 1)" "$work/nopeg.txt"
else
  echo "ok   without its peg level 3 has no winning route"
fi

[[ $failures -eq 0 ]] || { echo "$failures case(s) failed"; exit 1; }
