#!/usr/bin/env bash
# The exit dialog's YES ends the game with code 0 and what was written before it is in the
# save file for the next start.
# Usage: quit.sh PATH/TO/tellomi   (run from the source folder)
set -u
game=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TELLOMI_SILENT_AUDIO=1
timeout 60 "$game" --headless --store "$work/save.db" --script tests/cli/quit/quit_from_home.json \
  >"$work/quit.txt" 2>&1
code=$?
if [[ $code -ne 0 ]]; then
  echo "FAIL quit: exit $code (want 0)"; tail -n 5 "$work/quit.txt"; exit 1
fi
if ! grep -qF "Quit!!!" "$work/quit.txt"; then
  echo "FAIL quit: the run ended without the exit dialog's YES"; tail -n 5 "$work/quit.txt"; exit 1
fi
timeout 60 "$game" --headless --store "$work/save.db" --script tests/cli/quit/coins_kept.json \
  >"$work/again.txt" 2>&1 || { echo "FAIL quit: the coins written before YES were lost"; \
  tail -n 5 "$work/again.txt"; exit 1; }
echo "ok   quit"
