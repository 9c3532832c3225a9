#!/usr/bin/env bash
# Checks the direction of the dependencies between the program's libraries:
# a library's files include headers only of itself and of the libraries it
# links (transitively). The links are read from the CMake files, as CMake
# itself states them: overseer_library(NAME [DIRS ...] [DEPS ...]
# [PRIVATE_DEPS ...]) in each folder's CMakeLists.txt, and add_library with
# target_link_libraries for the libraries made by hand (app). Each include
# that breaks the direction is named with its file and line.
#
# Usage: bash scripts/check-includes.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
exec python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
# Folders that hold no library of the program: its tests, benchmarks, fuzz
# targets, tools and build trees.
skipped = {"build", "tests", "bench", "fuzz", "tools", "packaging", "docs", "scripts", "cmake", ".git"}

folders = {}  # library -> folders (relative, '/'-separated) its sources lie in
deps = {}     # library -> libraries and other targets it links

def words(text):
    return re.sub(r"#[^\n]*", "", text).split()

for dirpath, dirnames, filenames in os.walk(root):
    rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
    dirnames[:] = [d for d in dirnames if not (rel == "." and (d in skipped or d.startswith("build")))]
    if "CMakeLists.txt" not in filenames or rel == ".":
        continue
    text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
    for call in re.finditer(r"overseer_library\(([^)]*)\)", text):
        args = words(call.group(1))
        name, mode = args[0], None
        folders.setdefault(name, {rel})
        deps.setdefault(name, set())
        for word in args[1:]:
            if word in ("DIRS", "DEPS", "PRIVATE_DEPS"):
                mode = word
            elif mode == "DIRS":
                folders[name].add(rel + "/" + word)
            else:
                deps[name].add(word)
    for call in re.finditer(r"add_library\((\w+)\s", text):
        name = call.group(1)
        # Helper targets beside a folder's library (imported headers, say)
        # are not the folder's library.
        if name in folders or any(rel in dirs for dirs in folders.values()):
            continue
        folders[name] = {rel}
        deps[name] = set()
        for link in re.finditer(r"target_link_libraries\(" + name + r"\s([^)]*)\)", text):
            deps[name].update(w for w in words(link.group(1)) if w not in ("PUBLIC", "PRIVATE", "INTERFACE"))

def owner(path):
    """The library whose folder holds the path: the deepest folder wins."""
    best, length = None, -1
    for name, dirs in folders.items():
        for d in dirs:
            if (path == d or path.startswith(d + "/")) and len(d) > length:
                best, length = name, len(d)
    return best

def reach(name, seen=None):
    seen = set() if seen is None else seen
    for dep in deps.get(name, ()):
        if dep in folders and dep not in seen:
            seen.add(dep)
            reach(dep, seen)
    return seen

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
problems = 0
for name in sorted(folders):
    allowed = reach(name) | {name}
    for d in sorted(folders[name]):
        top = os.path.join(root, d)
        for dirpath, dirnames, filenames in os.walk(top):
            rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
            for f in sorted(filenames):
                if not f.endswith((".h", ".hpp", ".cpp", ".c")):
                    continue
                path = rel + "/" + f
                if owner(path) != name:
                    continue  # a library of its own inside this folder
                with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        m = include.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        target = owner(m.group(1))
                        if target is not None and target not in allowed:
                            print(f"check-includes: {path}:{number}: includes \"{m.group(1)}\" of {target}, "
                                  f"which {name} does not link")
                            problems += 1
if problems:
    sys.exit(1)
print(f"check-includes: {len(folders)} libraries ({', '.join(sorted(folders))}) include only what they link")
PY
