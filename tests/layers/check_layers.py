#!/usr/bin/env python3
"""Fails when an engine file includes a file of a folder below its own.

The folder order is the table of model/README.md; platform/ is below all of
model/ and may include none of it, and no engine file may include Qt."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
order = re.findall(r"^\| `([a-z]+)/` \|", (root / "model/README.md").read_text(), re.M)
rank = {folder: i for i, folder in enumerate(order)}
include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
faults = []


def sources(folder):
    return sorted(p for p in (root / folder).rglob("*") if p.suffix in (".h", ".hpp", ".cpp"))


for path in sources("model"):
    parts = path.relative_to(root / "model").parts
    if len(parts) < 2 or parts[0] not in rank:
        faults.append(f"{path.relative_to(root)}: not in a folder of model/README.md")
        continue
    own = rank[parts[0]]
    for target in include.findall(path.read_text()):
        if target.startswith(("Q", "qt")):
            faults.append(f"{path.relative_to(root)}: includes Qt ({target})")
        m = re.match(r"model/([a-z]+)/", target)
        if m and rank.get(m.group(1), -1) > own:
            faults.append(f"{path.relative_to(root)}: includes {target}, a folder below its own")
        if m and m.group(1) not in rank:
            faults.append(f"{path.relative_to(root)}: includes {target} from an unknown folder")

for path in sources("platform"):
    for target in include.findall(path.read_text()):
        if target.startswith("model/"):
            faults.append(f"{path.relative_to(root)}: includes {target}")

print("\n".join(faults) if faults else f"{len(order)} folders, order kept")
sys.exit(1 if faults else 0)
