#!/usr/bin/env bash
# Runs the content-loader fuzzer for a while and keeps what it finds.
#   scripts/fuzz-content.sh [SECONDS] [BUILD_DIR]     (defaults: 600, build/asan)
# A crash or hang ends the fuzzer's process; this script keeps the input that did it and starts
# the fuzzer again with the next seed until the time is up. Findings land in fuzz-out/.
set -u
seconds=${1:-600}
build=${2:-build/asan}
fuzzer="$build/fuzz_content"
out=fuzz-out
[[ -x $fuzzer ]] || { echo "no $fuzzer: build it first (cmake --build --preset asan)"; exit 64; }
mkdir -p "$out"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TELLOMI_SILENT_AUDIO=1
end=$(( $(date +%s) + seconds ))
seed=1
crashes=0
while (( $(date +%s) < end )); do
  left=$(( end - $(date +%s) ))
  # The game's own log goes to stdout and is dropped; the fuzzer and the sanitizers use stderr.
  "$fuzzer" --seconds "$left" --seed "$seed" --timeout 10 --out "$out" >/dev/null \
    2>"$out/stderr-$seed.txt"
  rc=$?
  grep "^fuzz_content:" "$out/stderr-$seed.txt" | tee -a "$out/log.txt"
  if [[ $rc -eq 64 ]] || grep -q "does not load" "$out/stderr-$seed.txt"; then
    cat "$out/stderr-$seed.txt"
    exit 1
  fi
  if [[ -f $out/current.json ]]; then
    crashes=$((crashes + 1))
    mv "$out/current.json" "$out/crash-$seed.json"
    echo "crash or hang (exit $rc) with seed $seed: $out/crash-$seed.json, report in $out/stderr-$seed.txt" \
      | tee -a "$out/log.txt"
  else
    rm -f "$out/stderr-$seed.txt"
  fi
  seed=$((seed + 1))
done
echo "$crashes crash(es) or hang(s); see $out/log.txt"
