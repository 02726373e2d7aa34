#!/usr/bin/env python3
"""Checks the layering of the sources: every folder includes only its own headers and those of
the layers below it, the Qt-free layers include no Qt header, and no two units include each
other, directly or round a cycle. A unit is a header and its source file of the same name.
The history folder is layered inside too: models <- readers, writers <- runs. And the
command-line program links no settings code: no target it links, directly or through another
target, is parlovex_settings or compiles a source of framework/settings.

  python3 tools/check-layers.py
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Folder -> the folders its files may include from (besides the standard library).
FOUNDATION = ["framework/core", "framework/platform"]
LAYERS = {
    "framework/platform": ["framework/platform"],
    "framework/core": FOUNDATION,
    "framework/settings": ["framework/settings"] + FOUNDATION,
    "history/models": ["history/models"] + FOUNDATION,
    "history/readers": ["history/readers", "history/models"] + FOUNDATION,
    "history/writers": ["history/writers", "history/models"] + FOUNDATION,
    "history/runs": ["history/runs", "history/readers", "history/writers", "history/models"]
    + FOUNDATION,
    # The export reads through the runs' units; nothing below it includes it.
    "history/export": ["history/export", "history/runs", "history/readers", "history/writers",
                       "history/models"] + FOUNDATION,
    "cli": ["cli", "history"] + FOUNDATION,
}
QT_FREE = list(LAYERS)
# The program that must not link the settings target, and that target's name and folder.
CLI_TARGET = "parlovex-cli"
SETTINGS_TARGET = "parlovex_settings"
SETTINGS_FOLDER = "framework/settings"
CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries|target_sources)"
                           r"\s*\(([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    for layer in sorted(LAYERS, key=len, reverse=True):
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def allowed(target_layer, permitted):
    """True when the layer lies in one of the permitted folders ("history" permits its
    sub-folders)."""
    return any(target_layer == p or target_layer.startswith(p + "/") for p in permitted)


def cli_settings_problems():
    """Walks the link graph of the CMake files from the command-line program and reports every
    target on it that is the settings target or compiles a source of the settings folder."""
    sources, links = {}, {}
    for folder, dirs, names in os.walk(ROOT):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        if "CMakeLists.txt" not in names:
            continue
        rel_folder = os.path.relpath(folder, ROOT)
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for command, arguments in CMAKE_COMMAND.findall(text):
            words = arguments.split()
            if not words:
                continue
            target, rest = words[0], words[1:]
            if command == "target_link_libraries":
                links.setdefault(target, set()).update(
                    w for w in rest if w not in ("PUBLIC", "PRIVATE", "INTERFACE"))
            else:
                files = sources.setdefault(target, set())
                for w in rest:
                    if w.endswith(".cpp"):
                        path = w.replace("${CMAKE_SOURCE_DIR}/", "").replace(
                            "${PARLOVEX_ROOT}/", "")
                        if "${" not in w:
                            path = os.path.normpath(os.path.join(rel_folder, w))
                        files.add(path)
    if CLI_TARGET not in sources:
        return [f"CMake files: no target {CLI_TARGET} found"]
    problems, seen, stack = [], set(), [(CLI_TARGET, CLI_TARGET)]
    while stack:
        target, path = stack.pop()
        if target in seen:
            continue
        seen.add(target)
        if target == SETTINGS_TARGET:
            problems.append(f"{CLI_TARGET} links {SETTINGS_TARGET} ({path})")
            continue
        for source in sorted(sources.get(target, ())):
            if source.startswith(SETTINGS_FOLDER + "/"):
                problems.append(f"{CLI_TARGET} compiles {source} through {target} ({path})")
        for linked in sorted(links.get(target, ())):
            stack.append((linked, f"{path} -> {linked}"))
    return problems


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
                    if not allowed(target_layer, LAYERS[layer]):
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
    problems += cli_settings_problems()

    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
