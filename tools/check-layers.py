#!/usr/bin/env python3
"""Checks the layering of the sources: every folder includes only its own headers and those of
the layers below it, the Qt-free layers include no Qt header, and no two units include each
other, directly or round a cycle. A unit is a header and its source file of the same name.

  python3 tools/check-layers.py
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Folder -> the folders its files may include from (besides the standard library).
LAYERS = {
    "framework/platform": ["framework/platform"],
    "framework/core": ["framework/core", "framework/platform"],
    "history": ["history", "framework/core", "framework/platform"],
    # The export reads through the runs' units; nothing below it includes it.
    "history/export": ["history/export", "history", "framework/core", "framework/platform"],
    "cli": ["cli", "history/export", "history", "framework/core", "framework/platform"],
}
QT_FREE = list(LAYERS)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    for layer in sorted(LAYERS, key=len, reverse=True):
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def main():
    problems = []
    edges = {}
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(ROOT, layer)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), ROOT)
                if layer_of(rel) != layer:
                    continue  # a layer nested in this one's folder is checked as itself
                unit = os.path.splitext(rel)[0]
                with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
                    text = f.read()
                for kind, target in INCLUDE.findall(text):
                    if kind == "<":
                        if re.match(r"Q[A-Za-z]", target) and layer in QT_FREE:
                            problems.append(f"{rel}: includes Qt header <{target}>")
                        continue
                    target_layer = layer_of(target)
                    if target_layer is None:
                        continue  # generated headers
                    if target_layer not in LAYERS[layer]:
                        problems.append(f"{rel}: includes {target} from layer {target_layer}")
                    target_unit = os.path.splitext(target)[0]
                    if target_unit != unit:
                        edges.setdefault(unit, set()).add(target_unit)

    # Cycles among units: strongly connected components of more than one unit (Tarjan).
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    for component in result:
        problems.append("include cycle among units: " + ", ".join(component))

    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
