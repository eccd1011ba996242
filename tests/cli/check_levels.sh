#!/usr/bin/env bash
# The level check on broken copies of a shipped level: each broken rule is reported with the
# file and the rule's name, and the exit code says so. The copies live in a private assets folder
# beside links to the real one.
# Usage: check_levels.sh PATH/TO/tellomi   (run from the source folder)
set -u
game=$(realpath "$1")
src=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TELLOMI_SILENT_AUDIO=1 ASAN_OPTIONS=detect_leaks=0 TELLOMI_LEVEL_JOBS=3
failures=0

# assets NAME: a fresh assets folder whose levels/normal is a copy, everything else linked.
assets() {
  local dir="$work/$1"
  mkdir -p "$dir/levels"
  for e in "$src"/assets/*; do [[ $(basename "$e") == levels || $(basename "$e") == lang ]] || ln -s "$e" "$dir/"; done
  cp -r "$src/assets/lang" "$dir/lang"
  for m in "$src"/assets/levels/*; do ln -s "$m" "$dir/levels/"; done
  rm "$dir/levels/normal" && cp -r "$src/assets/levels/normal" "$dir/levels/normal"
  echo "$dir"
}

# expect NAME CODE TEXT... -- FILE: checks FILE in $dir; the exit code and every TEXT line part.
expect() {
  local name=$1 code=$2
  shift 2
  local texts=()
  while [[ $1 != -- ]]; do texts+=("$1"); shift; done
  shift
  local out="$work/$name.txt"
  TELLOMI_ASSETS="$dir" timeout 280 "$game" --check-levels "$@" >"$out" 2>&1
  local got=$? bad=0
  [[ $got -eq $code ]] || bad=1
  for t in "${texts[@]}"; do grep -qF -- "$t" "$out" || bad=1; done
  if [[ $bad -ne 0 ]]; then
    echo "FAIL $name: exit $got (want $code)"; sed 's/^/    /' "$out" | tail -n 12
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

py() { python3 -c "$@"; }

# A shipped level passes as it stands.
dir=$(assets shipped)
expect shipped_level_passes 0 "check-levels: 1 level, " -- "$dir/levels/normal/004.json"

# Level 4 without its saws: the straight rope wins; a renamed subtitle has no key; the house
# raised under the HUD.
dir=$(assets broken)
py "
import json; p='$dir/levels/normal/004.json'; d=json.load(open(p))
m=d['objects'][0]; m['components'][0]['levelSub']='Something new'
st=[c for c in m['children'][0]['children'] if c['name']=='Static'][0]
st['children']=[c for c in st['children'] if not c['name'].startswith('Saw')]
json.dump(d,open(p,'w'))"
expect broken_rules_named 1 \
  "levels/normal/004.json: straight-rope: a straight rope" \
  "levels/normal/004.json: subtitle: EN \"levelsub_normal_004\" is \"Pick the safe side\"" \
  -- "$dir/levels/normal/004.json"

# Level 9 made a copy of level 4 (friends, pegs and all): the variety rule names the twin; its
# solution then states stars it does not reach.
dir=$(assets twin)
cp "$dir/levels/normal/004.json" "$dir/levels/normal/009.json"
cp "$src/assets/levels/normal/004.solution.json" "$dir/levels/normal/009.solution.json"
py "
import json; p='$dir/levels/normal/009.solution.json'; d=json.load(open(p))
d['store']={'CurrentLevel': 8}
json.dump(d,open(p,'w'))"
expect twin_level 1 \
  "levels/normal/009.json: variety: fingerprint only 0.00 from levels/normal/004.json" \
  -- "$dir/levels/normal/009.json"

# A file outside a mode folder, and one with no solution.
dir=$(assets names)
cp "$dir/levels/normal/004.json" "$work/stray.json"
rm "$dir/levels/normal/005.solution.json"
expect bad_names_and_missing_solution 1 \
  "stray.json: name: the file must be named NNN.json" \
  "levels/normal/005.json: solution: no 005.solution.json" \
  -- "$work/stray.json" "$dir/levels/normal/005.json"

[[ $failures -eq 0 ]] || { echo "$failures case(s) failed"; exit 1; }
