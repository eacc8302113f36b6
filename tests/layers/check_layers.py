#!/usr/bin/env python3
"""Fails when a file includes one of a layer above its own, defines a member
of a class of another folder, or when the libraries' link lines go up a
layer or round in a circle.

Two tables say the order. The layers of the program are the table under
"## Layers" in README.md: a folder may include its own files and those of the
layers before it, never one after it nor another folder of its own layer.
Inside the engine the folder order is the table of model/README.md, and no
engine file may include Qt. A class's members are defined in the folder of
the class (its engine folder inside model/): a member of a class of
model/objects defined in model/search makes objects/ depend on search/ as
an include the other way would. The CMake files are read for the libraries: each
is placed in the layer of the folder that defines it, links only to its own
layer or those before it, compiles only files of its own folder, and no
library reaches itself through its link lines.

Inside views/graphics the folder order is the folder table of
views/graphics/README.md: a file includes, and a library links, only its own
folder and those before it. The tests under tests/views/graphics/<folder>/
reach, through everything their link lines reach, no Qt library of a folder
after their own (the plain C++ cores are free to share), and each links a
library of its own folder; test folders the table does not name
(projection, properties, ...) test the graphic base ('.'). The sub-folders of a graphic
folder stand alone (each world map's projection in maps/): a file includes
nothing of another sub-folder, and the folder's own files none of them.

The rows layer of the table views (the row "| rows | files | ..." of
views/tables/README.md: the files in backticks, less those after "not")
is plain C++: none of its files reaches a Qt header, through the project's
own headers either.

Usage: check_layers.py <source root>"""
import fnmatch
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
faults = []
include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
SKIPPED = ("build", ".git")


def sources(folder):
    base = root / folder
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*")
                  if p.suffix in (".h", ".hpp", ".cpp") and not p.relative_to(root).parts[0].startswith(SKIPPED))


def rel(path):
    return path.relative_to(root).as_posix()


# --- The program's layers ---------------------------------------------------

def read_layers():
    text = (root / "README.md").read_text()
    m = re.search(r"^## Layers\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not m:
        faults.append("README.md: no '## Layers' section")
        return {}
    folders = {}
    rows = [r for r in m.group(1).splitlines() if r.startswith("|") and not r.startswith("|---")]
    for rank, row in enumerate(rows[1:]):  # the first row is the header
        for folder in re.findall(r"`([a-z_/]+)/`", row):
            folders[folder] = rank
    if not folders:
        faults.append("README.md: the '## Layers' table names no folder")
    return folders


layers = read_layers()


def folder_of(path):
    """The layer table's folder that holds a path ('views/tables/X.h'), if any."""
    best = None
    for folder in layers:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


for folder in layers:
    for path in sources(folder):
        own = folder_of(rel(path))
        for target in include.findall(path.read_text(errors="replace")):
            other = folder_of(target)
            if other is None or other == own:
                continue
            if layers[other] > layers[own]:
                faults.append(f"{rel(path)}: includes {target}, a layer above its own")
            elif layers[other] == layers[own]:
                faults.append(f"{rel(path)}: includes {target}, another folder of its own layer")


# --- Inside the engine --------------------------------------------------------

order = re.findall(r"^\| `([a-z]+)/` \|", (root / "model/README.md").read_text(), re.M)
rank = {folder: i for i, folder in enumerate(order)}

for path in sources("model"):
    parts = path.relative_to(root / "model").parts
    if len(parts) < 2 or parts[0] not in rank:
        faults.append(f"{rel(path)}: not in a folder of model/README.md")
        continue
    own = rank[parts[0]]
    for target in include.findall(path.read_text(errors="replace")):
        if target.startswith(("Q", "qt")):
            faults.append(f"{rel(path)}: includes Qt ({target})")
        m = re.match(r"model/([a-z]+)/", target)
        if m and rank.get(m.group(1), -1) > own:
            faults.append(f"{rel(path)}: includes {target}, a folder below its own")
        if m and m.group(1) not in rank:
            faults.append(f"{rel(path)}: includes {target} from an unknown folder")

for path in sources("platform"):
    for target in include.findall(path.read_text(errors="replace")):
        if target.startswith("model/"):
            faults.append(f"{rel(path)}: includes {target}")


# --- Where members are defined -------------------------------------------------
# A class's members are defined in its own folder (the engine folder inside
# model/, else the layer table's folder): a definition elsewhere makes the
# class's folder depend on the one that holds it, whatever the includes say.

declaration = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?[:{]", re.M)
definition = re.compile(r"^(?![/*#\s])[^;{}()=\n]*?\b([A-Za-z_]\w*)::(~?[A-Za-z_]\w*|operator\b[^(\n]*)\s*\(", re.M)


def unit_of(path):
    """The folder whose members must be defined inside it ('model/search', 'views/framework')."""
    parts = path.split("/")
    if parts[0] == "model" and len(parts) > 2:
        return "/".join(parts[:2])
    return folder_of(path)


declared = {}  # class name -> the folders whose files declare it
member_files = []
for folder in layers:
    for path in sources(folder):
        text = path.read_text(errors="replace")
        member_files.append((rel(path), text))
        for name in declaration.findall(text):
            declared.setdefault(name, set()).add(unit_of(rel(path)))

for path, text in member_files:
    own = unit_of(path)
    seen = set()
    for name, member in definition.findall(text):
        homes = declared.get(name)
        # A name some file of this folder declares (its own local type) is its own.
        if not homes or own in homes or (name, member) in seen:
            continue
        seen.add((name, member))
        faults.append(f"{path}: defines {name}::{member.strip()}, a member of a class of {sorted(homes)[0]}/")


# --- The libraries ------------------------------------------------------------

def commands(text, name):
    """The argument lists of every call of a CMake command, comments removed."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1].split()


libraries = {}  # name -> defining folder (relative)
links = {}      # name -> set of names
on_qt = set()   # the names whose own link lines name Qt
compiled = []   # (library, listing file, source path)
cmake_files = sorted(p for p in root.rglob("CMakeLists.txt") if not rel(p).split("/")[0].startswith(SKIPPED))
for listing in cmake_files:
    text = listing.read_text()
    here = rel(listing.parent)
    for args in commands(text, "add_library"):
        if args and not args[0].startswith("$"):
            libraries[args[0]] = here
            for arg in args[1:]:
                compiled.append((args[0], listing, arg))
    for args in commands(text, "target_link_libraries"):
        if args:
            links.setdefault(args[0], set()).update(a for a in args[1:] if not a.isupper())
            if any(a.startswith("Qt6::") for a in args[1:]):
                on_qt.add(args[0])
    # The project's helper for a library of views (cmake/Skyvane.cmake).
    for args in commands(text, "skyvane_add_view_library"):
        if args:
            libraries[args[0]] = here
            part = None
            for arg in args[1:]:
                if arg in ("QT", "SOURCES", "LIBS"):
                    part = arg
                elif part == "SOURCES":
                    compiled.append((args[0], listing, arg))
                elif part == "LIBS":
                    links.setdefault(args[0], set()).add(arg)
                elif part == "QT":
                    on_qt.add(args[0])
    for args in commands(text, "target_sources"):
        if args:
            for arg in args[1:]:
                compiled.append((args[0], listing, arg))

for name in links:
    links[name] &= set(libraries)


def library_folder(name):
    return folder_of(libraries[name]) if name in libraries else None


for name, targets in sorted(links.items()):
    own = library_folder(name)
    if own is None:
        continue
    for target in sorted(targets):
        other = library_folder(target)
        if other is not None and other != own and layers[other] >= layers[own]:
            faults.append(f"{name} ({libraries[name]}) links {target} ({libraries[target]}), "
                          f"a library of {'a layer above' if layers[other] > layers[own] else 'another folder of'} its own")

for name, listing, arg in compiled:
    m = re.match(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR)\}/(.+)", arg)
    if not m or name not in libraries:
        continue
    path = m.group(2) if m.group(1) != "CMAKE_CURRENT_SOURCE_DIR" else f"{rel(listing.parent)}/{m.group(2)}"
    own, other = library_folder(name), folder_of(path)
    if own is not None and other is not None and own != other:
        faults.append(f"{rel(listing)}: {name} of {own}/ compiles {path}, a file of {other}/")

# A circle of link lines: each library reached again from itself.
state = {}


def visit(name, trail):
    state[name] = "open"
    for target in sorted(links.get(name, ())):
        if state.get(target) == "open":
            circle = trail[trail.index(target):] + [target]
            faults.append("libraries name each other: " + " -> ".join(circle))
        elif target not in state:
            visit(target, trail + [target])
    state[name] = "done"


for name in sorted(libraries):
    if name not in state:
        visit(name, [name])

# --- Inside the graphic views ---------------------------------------------------

GRAPHICS = "views/graphics"


def read_graphic_folders():
    if not (root / GRAPHICS).is_dir():
        return {}
    readme = root / GRAPHICS / "README.md"
    text = readme.read_text() if readme.is_file() else ""
    m = re.search(r"^\| folder \| libraries \| what \|\n\|[-|]+\|\n((?:\|.*\n?)+)", text, re.M)
    if not m:
        faults.append(f"{GRAPHICS}/README.md: no folder table (| folder | libraries | what |)")
        return {}
    names = re.findall(r"^\| `([a-z]+/|\.)` \|", m.group(1), re.M)
    return {name.rstrip("/"): i for i, name in enumerate(names)}


graphic_rank = read_graphic_folders()


def graphic_folder(path, is_dir=False):
    """The folder of the graphic table that holds a path under views/graphics
    ('.' for the base), None outside views/graphics, '?' for an unknown one."""
    if path != GRAPHICS and not path.startswith(GRAPHICS + "/"):
        return None
    parts = path[len(GRAPHICS) + 1:].split("/") if path != GRAPHICS else []
    if not parts or (len(parts) == 1 and not is_dir):
        return "."
    return parts[0] if parts[0] in graphic_rank else "?"


def sub_folder(path):
    """The sub-folder of a graphic folder that holds a path ('views/graphics/
    maps/robinson/X.h' -> 'robinson'), None for the folder's own files."""
    parts = path.split("/")
    return parts[3] if len(parts) > 4 else None


if graphic_rank:
    for path in sources(GRAPHICS):
        own = graphic_folder(rel(path))
        if own == "?":
            faults.append(f"{rel(path)}: not in a folder of {GRAPHICS}/README.md")
            continue
        for target in include.findall(path.read_text(errors="replace")):
            other = graphic_folder(target)
            if other == "?":
                faults.append(f"{rel(path)}: includes {target} from a folder {GRAPHICS}/README.md does not name")
            elif other is not None and graphic_rank[other] > graphic_rank[own]:
                faults.append(f"{rel(path)}: includes {target}, a graphic folder after its own")
            elif other == own and own != ".":
                inner = sub_folder(target)
                if inner is not None and inner != sub_folder(rel(path)):
                    faults.append(f"{rel(path)}: includes {target}, another sub-folder of {GRAPHICS}/{own}/")

    def graphic_library(name):
        return graphic_folder(libraries[name], is_dir=True) if name in libraries else None

    for name, targets in sorted(links.items()):
        own = graphic_library(name)
        if own is None or own == "?":
            continue
        for target in sorted(targets):
            other = graphic_library(target)
            if other not in (None, "?") and graphic_rank[other] > graphic_rank[own]:
                faults.append(f"{name} ({libraries[name]}) links {target} ({libraries[target]}), "
                              f"a library of a graphic folder after its own")

    def reach(names):
        seen, todo = set(), list(names)
        while todo:
            name = todo.pop()
            if name in seen:
                continue
            seen.add(name)
            todo.extend(links.get(name, ()))
        return seen

    def keyword_list(args, keyword):
        """The values after keyword up to the next upper-case keyword."""
        if keyword not in args:
            return []
        values = []
        for arg in args[args.index(keyword) + 1:]:
            if arg.isupper():
                break
            values.append(arg)
        return values

    tests = []  # (test, its tests/ folder, direct libraries)
    for listing in cmake_files:
        here = rel(listing.parent)
        if not here.startswith("tests/" + GRAPHICS):
            continue
        text = listing.read_text()
        for args in commands(text, "skyvane_add_gtest"):
            if args:
                tests.append((args[0], here, keyword_list(args, "LIBS")))
        for args in commands(text, "skyvane_add_test_folder"):
            if args:
                tests.append((f"the tests of {here}", here, keyword_list(args, "LIBS")))
        for args in commands(text, "add_executable"):
            if args:
                tests.append((args[0], here, sorted(links.get(args[0], ()))))

    for test, here, direct in tests:
        folder = here[len("tests/"):]
        own = graphic_folder(folder, is_dir=True)
        if own == "?":
            own = "."  # a test folder of the base (projection, properties, ...)
        direct = [name for name in direct if name in libraries]
        for name in sorted(reach(direct)):
            other = graphic_library(name)
            if other not in (None, "?") and name in on_qt and graphic_rank[other] > graphic_rank[own]:
                faults.append(f"{test} ({here}) reaches {name} ({libraries[name]}), a Qt library of a graphic "
                              f"folder after its own")
        if own != "." and not any(graphic_library(name) == own for name in direct):
            faults.append(f"{test} ({here}) links no library of {GRAPHICS}/{own}/")

# --- The table views' rows -------------------------------------------------------

TABLES = "views/tables"
qt_include = re.compile(r'^\s*#\s*include\s*<(Q\w*(?:/[^>]*)?)>', re.M)
quoted_include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_rows_layer():
    """The file patterns of the rows layer and those it leaves out."""
    readme = root / TABLES / "README.md"
    if not readme.is_file():
        return [], []
    m = re.search(r"^\| rows \| ([^|]*) \|", readme.read_text(), re.M)
    if not m:
        faults.append(f"{TABLES}/README.md: no rows layer row (| rows | files | ...)")
        return [], []
    left_out = re.findall(r"\bnot `([^`]+)`", m.group(1))
    return [p for p in re.findall(r"`([^`]+)`", m.group(1)) if p not in left_out], left_out


def qt_chain(path, seen):
    """The headers through which a file reaches Qt, ending with the Qt one; None when it does not."""
    text = path.read_text(errors="replace")
    m = qt_include.search(text)
    if m:
        return [m.group(1)]
    for target in quoted_include.findall(text):
        for candidate in (root / target, path.parent / target):
            if candidate.is_file():
                key = candidate.resolve()
                if key not in seen:
                    seen.add(key)
                    chain = qt_chain(candidate, seen)
                    if chain:
                        return [rel(candidate)] + chain
                break
    return None


rows_patterns, rows_left_out = read_rows_layer()
for path in sources(TABLES):
    if path.parent != root / TABLES:
        continue
    if not any(fnmatch.fnmatch(path.name, p) for p in rows_patterns):
        continue
    if any(fnmatch.fnmatch(path.name, p) for p in rows_left_out):
        continue
    chain = qt_chain(path, {path.resolve()})
    if chain:
        faults.append(f"{rel(path)}: a file of the rows layer reaches Qt: {' -> '.join(chain)}")

print("\n".join(faults) if faults else
      f"{len(layers)} layer folders, {len(order)} engine folders, {len(graphic_rank)} graphic folders, "
      f"{len(libraries)} libraries, {len(rows_patterns)} patterns of table rows: order kept")
sys.exit(1 if faults else 0)
