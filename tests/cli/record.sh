#!/usr/bin/env bash
# --record writes what the finger did as a script; played back, it reaches the same result. The
# fingers here are shipped solutions of the challenge modes (a Hardest map of three rounds among
# them, where a frame's slip would show), recorded while they play. Normal levels open with a
# skin-trial notice that only a real finger closes (the solutions press objects behind it).
# Usage: record.sh PATH/TO/tellomi   (run from the source folder)
set -u
game=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TELLOMI_SILENT_AUDIO=1 ASAN_OPTIONS=detect_leaks=0
failures=0

for level in time/006 limit/006 challenge/004; do
  name=${level/\//_}
  timeout 120 "$game" --headless --script "assets/levels/$level.solution.json" \
    --record "$work/$name.json" --dump "$work/$name.played.json" >/dev/null 2>&1
  timeout 120 "$game" --headless --script "$work/$name.json" --dump "$work/$name.replayed.json" \
    >"$work/$name.log" 2>&1
  code=$?
  if python3 - "$work/$name.played.json" "$work/$name.replayed.json" "$work/$name.json" <<'PY'
import json, sys
played, replayed, script = (json.load(open(p)) for p in sys.argv[1:])
assert not any('object' in str(s) for s in script['steps']), 'the recording names objects'
keys = ('level', 'mode', 'isWon', 'stars', 'saved', 'dead')
a = {k: played['game'].get(k) for k in keys}
b = {k: replayed['game'].get(k) for k in keys}
assert a == b, f'played {a}, replayed {b}'
assert a['stars'] == 3, a
PY
  then
    [[ $code -eq 0 ]] && echo "ok   $level" || { echo "FAIL $level: replay exit $code"; failures=$((failures + 1)); }
  else
    echo "FAIL $level"; tail -n 5 "$work/$name.log" | sed 's/^/    /'; failures=$((failures + 1))
  fi
done

[[ $failures -eq 0 ]] || { echo "$failures case(s) failed"; exit 1; }
