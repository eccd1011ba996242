#!/usr/bin/env python3
"""Checks that every handler of a method called by name answers a probe without running.

The scene loader asks each component whether it has a method (Component::Answers) by calling
Call() with `arg.probe` set; a handler that ran anyway would act at load time. So in every
Call() body of src/ and tests/ each method test must be one of:

  if (method == "X") return arg.probe || (X(), true);
  if (method == "X") {            followed by   if (arg.probe) return true;
  if (method != "X") return false;  followed by   if (arg.probe) return true;

Prints each offending line and exits 1.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST = re.compile(r'\bmethod\s*[!=]=\s*"')
GUARD = re.compile(r'if \(arg\.probe\) return true;')


def main():
    bad = []
    for top in ('src', 'tests'):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(dirpath, name)
                lines = open(path, encoding='utf-8', errors='replace').read().split('\n')
                for i, line in enumerate(lines):
                    if not TEST.search(line) or 'e.method' in line or 'r.method' in line:
                        continue
                    nxt = lines[i + 1] if i + 1 < len(lines) else ''
                    if 'arg.probe ||' in line or GUARD.search(nxt):
                        continue
                    bad.append(f'{os.path.relpath(path, ROOT)}:{i + 1}: {line.strip()}')
    for b in bad:
        print(f'a by-name handler runs on a probe: {b}', file=sys.stderr)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
