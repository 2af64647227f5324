#!/usr/bin/env python3
"""Checks that the subsystem libraries are layered as CMakeLists.txt orders them.

  check_layers.py [ROOT]   (default: the repository this script lives in; scripts/check-layers runs it)

The order is QUARVEL_FOLDERS in ROOT/CMakeLists.txt, lowest first. It fails
 - when a file of a folder includes a header of a folder listed after it
   ("file:line: ... includes a higher folder"), and
 - when a folder's CMakeLists.txt does not link exactly the folders its files
   include (each included folder as quarvel_<folder>, and no other).
program/, the top folder, may include every folder.
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
m = re.search(r"set\(QUARVEL_FOLDERS\s+([^)]*)\)", text)
if not m:
    sys.exit("check-layers: no QUARVEL_FOLDERS list in CMakeLists.txt")
order = m.group(1).split()
rank = {folder: i for i, folder in enumerate(order)}
include = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')

faults = []
for folder in order:
    base = os.path.join(root, folder)
    if not os.path.isdir(base):
        continue
    used = set()
    for dirpath, _, files in os.walk(base):
        # A module's entry (program/modules/) is linked with its folder by the
        # module itself, not by the folder's library.
        in_module = os.path.relpath(dirpath, base).split(os.sep)[0] == "modules"
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".c", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    hit = include.match(line)
                    if not hit or hit.group(1) not in rank or hit.group(1) == folder:
                        continue
                    other = hit.group(1)
                    if not in_module:
                        used.add(other)
                    if rank[other] > rank[folder]:
                        faults.append(f"{rel}:{number}: {folder}/ includes a higher folder: {line.strip()}")
    cmake = os.path.join(base, "CMakeLists.txt")
    if not os.path.exists(cmake):
        continue
    cmake_text = re.sub(r"#.*", "", open(cmake, encoding="utf-8").read())
    linked = {name for name in re.findall(r"\bquarvel_([A-Za-z0-9_]+)\b", cmake_text)
              if name in rank and name != folder}
    for other in sorted(used - linked):
        faults.append(f"{folder}/CMakeLists.txt: includes {other}/ but does not link quarvel_{other}")
    # The resource bundle holds data, no headers: linking it is always allowed.
    for other in sorted(linked - used - {"resources"}):
        faults.append(f"{folder}/CMakeLists.txt: links quarvel_{other} but includes nothing of {other}/")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"check-layers: {len(order)} folders in order, no upward include")
