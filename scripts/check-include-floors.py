#!/usr/bin/env python3
"""Checks every #include "..." in src/ and local_service/ against
scripts/include-floors.txt.

Each folder of src/ may include itself and the folders its line names,
nothing above it; local_service/, a program of its own at the top, is listed
by that name. Prints each include that breaks the list as file:line and exits
non-zero when there is one.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
# Where each scanned tree's folder names start: src/'s below src/, the local service's at the top.
trees = [(root / "src", root / "src"), (root / "local_service", root)]
floors_file = pathlib.Path(__file__).resolve().parent / "include-floors.txt"
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_floors(path):
    floors = {}
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        folder, colon, allowed = line.partition(":")
        if not colon:
            sys.exit(f"{path.name}:{number}: expected 'folder: folders it may include'")
        names = allowed.split()
        floors[folder.strip()] = [] if names == ["-"] else names
    # "api/*" becomes every listed folder under api/.
    for folder, allowed in floors.items():
        expanded = []
        for name in allowed:
            if name.endswith("/*"):
                expanded += [f for f in floors if f.startswith(name[:-1])]
            else:
                expanded.append(name)
        floors[folder] = set(expanded)
    return floors


def folder_of(path, floors):
    """The longest listed folder holding `path` (as included), or None."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for count in range(len(parts), 0, -1):
        candidate = "/".join(parts[:count])
        if candidate in floors:
            return candidate
    return None


floors = read_floors(floors_file)
problems = []
files = [(path, base) for tree, base in trees for path in sorted(tree.rglob("*"))]
for path, base in files:
    if path.suffix not in (".cpp", ".hpp", ".h"):
        continue
    relative = path.relative_to(base).as_posix()
    shown = path.relative_to(root).as_posix()
    here = folder_of(relative, floors)
    if here is None:
        problems.append(f"{shown}:1: folder not in {floors_file.name}")
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = include.match(line)
        if not match:
            continue
        target = match.group(1)
        if "/" not in target and (path.parent / target).exists():
            continue  # beside the including file
        there = folder_of(target, floors)
        if there == here or there in floors[here]:
            continue
        reason = f"{here} may not include {there}" if there else "not in a listed folder"
        problems.append(f"{shown}:{number}: #include \"{target}\": {reason}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
