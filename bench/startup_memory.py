#!/usr/bin/env python3
"""Windowed start-up and memory of the game against a bare SDL window, measured in one run.

Run it under one X server, so the game and the floor share it:

  xvfb-run -a -s '-screen 0 600x1000x24' python3 bench/startup_memory.py \
      --game build/release/tellomi --floor build/release/bench/window_floor

For each of --runs rounds it starts the floor and then the game and takes the time from the
process start to its first presented frame ("first frame" on its output) and its peak resident
memory (the kernel's maxrss) after it has run --seconds more. Then, unless --soak 0, it plays a
driver script that starts --soak levels in turn through the home screen's play button and the
pause panel's home button, sampling resident memory at every level start. It prints the medians
and the ratios game / floor, and the soak's memory after its first tenth and at its end.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def run_until_first_frame(cmd, extra_seconds, env):
    """Starts cmd; returns (seconds to "first frame", peak KiB) after it ran extra_seconds more."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            text=True, bufsize=1)
    first = None
    for line in proc.stdout:
        if "first frame" in line:
            first = time.monotonic() - start
            break
    if first is None:
        proc.wait()
        raise RuntimeError(f"{cmd[0]} exited before its first frame")
    drain = threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True)
    drain.start()
    time.sleep(extra_seconds)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(proc.pid, 0)
    return first, usage.ru_maxrss


def rss_kib(pid, field="VmRSS:"):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def soak_script(levels, shipped):
    steps = [{"wait": 1.5}]
    for i in range(levels):
        level = i % shipped  # CurrentLevel is the last one played: the next play starts level+1
        steps += [
            {"log": f"soak level {i + 1}"},
            {"store": {"CurrentLevel": level}},
            {"tap": {"object": "/Canvas/Home/MidPanel/PlayButton"}},
            {"waitUntil": {"object": "/Canvas/GameUI/PauseButton", "active": True,
                           "timeout": 5}},
            {"expect": {"dump": "/game/level", "equals": level + 1}},
            {"wait": 0.5},
            {"tap": {"object": "/Canvas/GameUI/PauseButton"}},
            {"waitUntil": {"object": "/Canvas/PausePanel", "active": True, "timeout": 2}},
            {"tap": {"object": "/Canvas/PausePanel/Box/Home"}},
            {"waitUntil": {"object": "/Canvas/Home", "active": True, "timeout": 2}},
        ]
    return {"format": "tellomi-script", "version": 1, "steps": steps}


def soak(game, levels, shipped, env):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(soak_script(levels, shipped), f)
        path = f.name
    proc = subprocess.Popen([game, "--window", "--script", path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True,
                            bufsize=1)
    samples, peaks = [], []
    for line in proc.stdout:
        if "script: soak level " in line:
            samples.append(rss_kib(proc.pid))
            peaks.append(rss_kib(proc.pid, "VmHWM:"))
    _, status, usage = os.wait4(proc.pid, 0)
    os.unlink(path)
    if status != 0:
        raise RuntimeError(f"the soak script failed (status {status})")
    return samples, peaks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/release/tellomi")
    ap.add_argument("--floor", default="build/release/bench/window_floor")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=1.0)
    ap.add_argument("--soak", type=int, default=480)
    ap.add_argument("--game-flag", action="append", default=[],
                    help="passed to the game, e.g. --game-flag=--mute")
    ap.add_argument("--shipped", type=int, default=12, help="Normal levels to cycle through")
    args = ap.parse_args()
    env = dict(os.environ)
    # Sound plays (and decodes) as in a player's start; Xvfb has no sound card.
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    if "DISPLAY" not in env:
        sys.exit("no DISPLAY: run under xvfb-run")

    floor_t, floor_m, game_t, game_m = [], [], [], []
    for _ in range(args.runs):
        t, m = run_until_first_frame([args.floor, "--seconds", "60"], args.seconds, env)
        floor_t.append(t)
        floor_m.append(m)
        t, m = run_until_first_frame([args.game, "--window"] + args.game_flag, args.seconds, env)
        game_t.append(t)
        game_m.append(m)
    ft, fm = statistics.median(floor_t), statistics.median(floor_m)
    gt, gm = statistics.median(game_t), statistics.median(game_m)
    print(f"floor: first frame {ft * 1000:.0f} ms, peak {fm / 1024:.1f} MiB")
    print(f"game:  first frame {gt * 1000:.0f} ms, peak {gm / 1024:.1f} MiB")
    print(f"ratio: first frame {gt / ft:.2f}x, peak memory {gm / fm:.2f}x")
    if args.soak > 0:
        samples, peaks = soak(args.game, args.soak, args.shipped, env)
        tenth = max(0, len(samples) // 10 - 1)
        print(f"soak: {len(samples)} level starts; resident {samples[tenth] / 1024:.1f} MiB "
              f"at start {tenth + 1}, {samples[-1] / 1024:.1f} MiB at the last; peak "
              f"{peaks[tenth] / 1024:.1f} MiB by start {tenth + 1} ({peaks[tenth] / fm:.2f}x the "
              f"floor), {peaks[-1] / 1024:.1f} MiB by the last ({peaks[-1] / fm:.2f}x)")


if __name__ == "__main__":
    main()
