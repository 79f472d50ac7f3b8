#!/usr/bin/env python3
"""Every include runs down the program's layers, and none runs back up.

    layers_test.py SOURCE-DIR DESIGN-DOCUMENT

The layers are read from the diagram that documents them: the first code
block after the heading "The layers" of DESIGN-DOCUMENT (docs/design.md),
one floor a line, from the top down, each line beginning with the folder of
its layer; the libraries of one floor stand side by side, written
"platform | base". The checks:

- every folder of SOURCE-DIR is a layer of the diagram, and every layer a
  folder;
- every include of our own names the folder it reaches into
  ("controls/stringgrid.h"), and the file is there;
- a file includes headers of its own folder and of the floors below, never of
  a floor above, nor of another library on its own floor;
- inside a folder, no include runs back up either: taking each .h with its
  .cpp as one unit (systemlook_unix.cpp belongs to systemlook.h), the units'
  includes of each other form no circle.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def diagram_lines(document):
    """The lines of the first code block after the heading "The layers"."""
    lines = []
    state = "before"
    with open(document, encoding="utf-8") as file:
        for line in file:
            if state == "before" and re.match(r"^#+ The layers\b", line):
                state = "heading"
            elif state == "heading" and line.startswith("```"):
                state = "block"
            elif state == "block":
                if line.startswith("```"):
                    break
                lines.append(line)
    return lines


def read_floors(document, folders):
    """The floors from the top down, each a list of folder names."""
    floors = []
    for line in diagram_lines(document):
        head = re.split(r"\s{2,}", line.strip())[0]
        names = [name.strip() for name in head.split("|")]
        if names[0] and all(name in folders for name in names):
            floors.append(names)
    return floors


def unit_of(name, headers):
    """The unit that a file of a folder belongs to: its .h and .cpp."""
    stem = os.path.splitext(name)[0]
    if stem in headers:
        return stem
    prefix = stem.split("_")[0]
    return prefix if prefix in headers else stem


def circle(graph):
    """One circle of the graph, as a list of nodes, or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for target in sorted(graph.get(node, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    source, diagram = sys.argv[1], sys.argv[2]
    folders = sorted(
        entry for entry in os.listdir(source) if os.path.isdir(os.path.join(source, entry))
    )
    floors = read_floors(diagram, set(folders))
    rank = {name: level for level, floor in enumerate(floors) for name in floor}
    problems = []
    for folder in folders:
        if folder not in rank:
            problems.append(f"{folder}/ is in no floor of the layers in {diagram}")
    if not floors:
        problems.append(f"no layers found in {diagram}")

    for folder in folders:
        files = sorted(
            name for name in os.listdir(os.path.join(source, folder)) if name.endswith((".h", ".cpp"))
        )
        headers = {os.path.splitext(name)[0] for name in files if name.endswith(".h")}
        units = {}
        for name in files:
            path = f"{folder}/{name}"
            with open(os.path.join(source, path), encoding="utf-8") as file:
                includes = INCLUDE.findall(file.read())
            unit = unit_of(name, headers)
            units.setdefault(unit, set())
            for target in includes:
                if "/" not in target:
                    problems.append(f'{path}: includes "{target}" without its folder')
                    continue
                theirs = target.split("/")[0]
                if not os.path.isfile(os.path.join(source, target)):
                    problems.append(f'{path}: includes "{target}", which is not there')
                elif theirs not in rank:
                    problems.append(f'{path}: includes "{target}", which is in no layer')
                elif folder in rank and theirs != folder and rank[theirs] <= rank[folder]:
                    where = "on its own floor" if rank[theirs] == rank[folder] else "above its own"
                    problems.append(f'{path}: includes "{target}" of a layer {where}')
                elif theirs == folder:
                    other = unit_of(os.path.basename(target), headers)
                    if other != unit:
                        units[unit].add(other)
        found = circle(units)
        if found:
            problems.append(f"{folder}/: its files include each other in a circle: "
                            + " -> ".join(found))

    if problems:
        print("\n".join(problems))
        return 1
    print("Every include runs down the layers: "
          + ", then ".join(" | ".join(floor) for floor in floors)
          + "; no circle inside a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
