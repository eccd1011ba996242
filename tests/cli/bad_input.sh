#!/usr/bin/env bash
# Feeds the game binary broken flags, scripts and content. Each case must end with its exit code
# and a message naming what is wrong: never an abort, never a hang.
# Usage: bad_input.sh PATH/TO/tellomi   (run from the source folder)
set -u
game=$(realpath "$1")
src=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TELLOMI_SILENT_AUDIO=1
failures=0

# expect NAME CODE TEXT -- ARGS...: runs the game with ARGS (60 s at most), checks code and text.
expect() {
  local name=$1 code=$2 text=$3
  shift 4
  local out="$work/out.txt"
  timeout 60 "$game" "$@" >"$out" 2>&1
  local got=$?
  if [[ $got -ne $code ]] || ! grep -qF -- "$text" "$out"; then
    echo "FAIL $name: exit $got (want $code), output lacks: $text"
    tail -n 5 "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# --- flags: exit 64 ---
for args in "--frame-time nan" "--frame-time 1e-300" "--frame-time inf" "--frame-time 0" \
            "--seconds nan" "--seconds inf" "--seconds -1"; do
  # shellcheck disable=SC2086
  expect "flag $args" 64 "${args%% *}" -- --headless $args
done

# --- script headers and steps: exit 2, naming the script and the field ---
script() {  # script NAME HEADER STEPS: writes $work/NAME.json
  printf '{"format": "tellomi-script", "version": 1, %s "steps": %s}\n' "$2" "$3" >"$work/$1.json"
}
bad_script() {  # bad_script NAME TEXT HEADER STEPS
  script "$1" "$3" "$4"
  expect "script $1" 2 "$1.json: $2" -- --headless --script "$work/$1.json"
}
printf '{"format": "tellomi-script", "version": "1", "steps": []}' >"$work/version_text.json"
expect "script version_text" 2 "version_text.json: version" -- --script "$work/version_text.json"
printf '{"format": 5, "version": 1, "steps": []}' >"$work/format_number.json"
expect "script format_number" 2 "format_number.json: format" -- --script "$work/format_number.json"
bad_script clock_number "clock" '"clock": 12345,' '[]'
bad_script clock_null "clock" '"clock": null,' '[]'
bad_script store_list "store" '"store": [1, 2],' '[]'
bad_script store_wide "store" '"store": {"Coin": 4294967297},' '[]'
bad_script expect_equal "step 1: expect: unknown key 'equal'" '' '[{"expect": {"store": "Coin", "equal": 0}}]'
bad_script expect_atleast "step 1: expect: unknown key 'atleast'" '' '[{"expect": {"store": "Coin", "atleast": 0}}]'
bad_script expect_bare "step 1: expect: needs a comparison" '' '[{"expect": {"dump": "/game/screen"}}]'
bad_script field_bare "step 1: expect: field needs a comparison" '' '[{"expect": {"object": "/Main", "field": "x"}}]'
bad_script wait_bare "step 2: waitUntil: needs a comparison" '' \
  '[{"wait": 0}, {"waitUntil": {"dump": "/game/screen", "timeout": 1}}]'
bad_script key_typo "step 1: key: unknown key 'Escpae'" '' '[{"key": "Escpae"}]'
bad_script clock_far "step 1: advanceClock" '' '[{"advanceClock": 1e30}]'
bad_script wait_negative "step 1: wait" '' '[{"wait": -1}]'
mkdir -p "$work/a_folder.json"
expect "script folder" 2 "a_folder.json: is a folder" -- --script "$work/a_folder.json"

# --- content: exit 2, naming file, object, component and field ---
# patch NAME PYTHON: a copy of the assets with PYTHON applied to the text `s` of one file `f`.
patch() {
  rm -rf "$work/assets"
  cp -r "$src/assets" "$work/assets"
  python3 - "$work/assets" "$2" <<'PY'
import json, sys, os
root, code = sys.argv[1], sys.argv[2]
env = {"root": root, "json": json, "os": os}
def load(f): return open(os.path.join(root, f)).read()
def save(f, s): open(os.path.join(root, f), "w").write(s)
env.update(load=load, save=save)
exec(code, env)
PY
}
bad_content() {  # bad_content NAME TEXT PYTHON
  patch "$1" "$3"
  TELLOMI_ASSETS="$work/assets" expect "content $1" 2 "$2" -- \
    --script "$src/assets/levels/normal/001.solution.json"
}
lvl='f = "levels/normal/001.json"; s = load(f)'
bad_content step_zero "project.json: fixedTimestep" \
  'f = "project.json"; save(f, load(f).replace("0.02", "0"))'
bad_content step_negative "project.json: fixedTimestep" \
  'f = "project.json"; save(f, load(f).replace("0.02", "-0.02"))'
bad_content require_wraps "levels/normal/001.json: Level001: LevelMap: totalManRequire: out of range" \
  "$lvl"'; save(f, s.replace("\"totalManRequire\": 1", "\"totalManRequire\": 4294967297"))'
bad_content require_negative "levels/normal/001.json: Level001: LevelMap: totalManRequire: must be from 0" \
  "$lvl"'; save(f, s.replace("\"totalManRequire\": 1", "\"totalManRequire\": -1"))'
bad_content overflow_text "levels/normal/001.json: [json.exception.out_of_range.406]" \
  "$lvl"'; save(f, s.replace("\"totalManRequire\": 1", "\"totalManRequire\": 1e400"))'
bad_content far_position "levels/normal/001.json: Level001/Template/Static/StartPosition: position: out of range" \
  "$lvl"'; save(f, s.replace("[-1.9, 2.0]", "[2147483648, 2.0]"))'
bad_content huge_scale "levels/normal/001.json: Level001/Template/Static/StartPosition: scale: out of range" \
  "$lvl"'; save(f, s.replace("[-1.9, 2.0]", "[-1.9, 2.0], \"scale\": -1e39"))'
bad_content figure_radius "templates/human.json: Human: CircleCollider2D: radius: out of range" \
  'f = "templates/human.json"; save(f, load(f).replace("\"radius\": 0.3", "\"radius\": 3.4e38"))'
bad_content no_map "Levels/Normal/001: a level without its LevelMap component" \
  "$lvl"'; d = json.loads(s); d["objects"][0]["components"] = []; save(f, json.dumps(d))'
bad_content deep_children "levels/normal/001.json: " \
  "$lvl"'; d = json.loads(s); d["objects"][0]["children"].append("DEEP")
deep = "{\"name\": \"x\", \"children\": [" * 12000 + "{\"name\": \"x\"}" + "]}" * 12000
save(f, json.dumps(d).replace("\"DEEP\"", deep))'
grep -q "nest deeper than" "$work/out.txt" || { echo "FAIL deep_children: no nesting message"; failures=$((failures + 1)); }

# --- a final dump that cannot be written fails the run ---
expect "dump unwritable" 3 "cannot write dump" -- --headless --dump "$work/no/such/folder/d.json"

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
