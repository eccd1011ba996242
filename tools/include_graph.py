#!/usr/bin/env python3
"""Reads the #include lines of src/, tests/ and tools/ and checks the layer rules.

  tools/include_graph.py            prints the include loops among units (a unit is a .h/.cpp pair)
  tools/include_graph.py --check    also fails (exit 1) on any broken layer rule

The rules are the ones docs/architecture.md draws: only src/platform/ includes the outside
libraries, src/platform/ includes no game folder, the level layer includes nothing of the
layers above it, and no include loop spans two folders.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# Headers only the engine may see: SDL, Box2D, SQLite, curl and librsvg with what it brings.
LIBRARY = re.compile(r'^(SDL[^/]*\.h|SDL2/|box2d/|sqlite3\.h|curl/|librsvg/|rsvg|cairo|glib|gio/|'
                     r'gdk-pixbuf/)')
# Folders that may include them too: the benchmarks (they time the libraries' own calls as the
# baseline for ours) and the cloud-save server (a program of its own).
LIBRARY_ALLOWED = ('src/platform/', 'bench/', 'server/')

GAME_FOLDERS = ('flow', 'level', 'rope', 'figures', 'objects', 'screens', 'progress',
                'presentation', 'services', 'tools')
LEVEL_LAYER = ('level', 'rope', 'figures', 'objects')
ABOVE_LEVEL = ('flow', 'screens', 'services', 'tools')
# The game's layers, bottom up; folders of one layer may include each other.
LAYERS = {
    'progress': 'progress',
    'presentation': 'presentation',
    'level': 'level', 'rope': 'level', 'figures': 'level', 'objects': 'level',
    'flow': 'app', 'screens': 'app', 'services': 'app', 'tools': 'app',
}


def source_files():
    for top in ('src', 'tests', 'tools', 'bench', 'server'):
        base = os.path.join(ROOT, top)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT).replace(os.sep, '/')


def includes(path):
    with open(os.path.join(ROOT, path), encoding='utf-8', errors='replace') as f:
        text = f.read()
    # Lines inside block comments do not count.
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return INCLUDE.findall(text)


def resolve(path, target):
    """The repository path a quoted include names, or None for a system header."""
    here = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, '/')
    if os.path.exists(os.path.join(ROOT, here)):
        return here
    under_src = 'src/' + target
    if os.path.exists(os.path.join(ROOT, under_src)):
        return under_src
    return None


def folder(path):
    """The folder a src/ file belongs to: the game folder, or platform/<part>."""
    parts = path.split('/')
    if parts[0] != 'src' or len(parts) < 3:
        return parts[0] if len(parts) > 1 else ''
    if parts[1] == 'platform':
        return 'platform/' + parts[2] if len(parts) > 3 else 'platform'
    return parts[1]


def unit(path):
    return os.path.splitext(path)[0]


def strongly_connected(graph):
    """Tarjan's components, iteratively (the graph is a few hundred nodes, but keep the stack flat)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                result.append(sorted(component))
    return result


def main(argv):
    check = '--check' in argv
    problems = []
    graph = {}
    for path in source_files():
        top_game = path.split('/')[1] if path.startswith('src/') and path.count('/') >= 2 else None
        for kind, target in includes(path):
            if LIBRARY.match(target) and not path.startswith(LIBRARY_ALLOWED):
                problems.append(f'{path}: includes <{target}>; only src/platform/ may include it')
            if kind != '"':
                continue
            resolved = resolve(path, target)
            if resolved is None:
                continue
            if path.startswith('src/'):
                graph.setdefault(unit(path), set())
                if resolved.startswith('src/'):
                    if unit(resolved) != unit(path):
                        graph[unit(path)].add(unit(resolved))
                    dest = resolved.split('/')[1]
                    if top_game == 'platform' and dest in GAME_FOLDERS:
                        problems.append(f'{path}: includes "{target}"; the engine includes no game folder')
                    if top_game in LEVEL_LAYER and dest in ABOVE_LEVEL:
                        problems.append(f'{path}: includes "{target}"; {top_game}/ may not include {dest}/')

    loops = [c for c in strongly_connected(graph) if len(c) > 1]
    spanning = []
    across_layers = 0
    for comp in loops:
        folders = sorted({folder(u + '.h') for u in comp})
        layers = sorted({LAYERS.get(f, f) for f in folders})
        print(f'loop of {len(comp)} units across {", ".join(folders)}:')
        for u in comp:
            print(f'  {u[len("src/"):]}')
        if len(folders) > 1:
            spanning.append((comp, folders))
        if len(layers) > 1:
            across_layers += 1
            problems.append(f'an include loop of {len(comp)} units spans the layers '
                            f'{", ".join(layers)} ({", ".join(folders)})')
    print(f'{len(loops)} include loops, {len(spanning)} spanning two or more folders '
          f'({sum(len(c) for c, _ in spanning)} units), {across_layers} spanning two or more layers')

    for p in problems:
        print('layer rule broken: ' + p, file=sys.stderr)
    if check and problems:
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
