#!/usr/bin/env python3
"""The layer check on small trees: each wrong include or link line below
fails it with a message naming the fault, and the tree without them passes.

Usage: test_check_layers.py <check_layers.py>"""
import pathlib
import subprocess
import sys
import tempfile

check = sys.argv[1]

README = """# Tree

## Layers

| layer | folders |
|---|---|
| engine | `model/` |
| shared Qt base | `ui/` |
| view framework | `views/framework/` |
| views | `views/tables/`, `views/graphics/`, `editors/` |
| application | `app/` |

## Next
"""
MODEL_README = "| folder | holds |\n|---|---|\n| `core/` | basics |\n| `search/` | searches |\n"
GRAPHICS_README = """# views/graphics

| folder | libraries | what |
|---|---|---|
| `.` | `lib_base` | the base |
| `plots/` | `lib_plots` | plots |
| `webmap/` | `lib_webmap` | the web map |
"""

TABLES_README = """# views/tables

| layer | files | what it does | threads |
|---|---|---|---|
| rows | `*Rows.*` (but not `PageRows.*`), `RowTexts.*` | plain C++ | the worker |
| views | `View*.*` | the Qt side | the window |
"""

GOOD = {
    "README.md": README,
    "views/tables/README.md": TABLES_README,
    "views/tables/RowTexts.h": '#pragma once\n#include "model/core/Numbers.h"\n#include <string>\n',
    # Left out of the rows by the table: a page's rows may use Qt.
    "views/tables/PageRows.cpp": '#include "ui/Widget.h"\n',
    "model/README.md": MODEL_README,
    "model/core/Numbers.h": "#pragma once\n#include <string>\nclass Numbers {\npublic:\n    int Count() const;\n};\n",
    "model/core/Numbers.cpp": '#include "model/core/Numbers.h"\n\nint Numbers::Count() const\n{\n    return 0;\n}\n',
    "model/search/Search.cpp": '#include "model/core/Numbers.h"\n\nint Twice(const Numbers& n)\n{\n'
                               '    return 2 * n.Numbers::Count();\n}\n',
    # A type of its own that happens to share the name.
    "views/tables/Rows.cpp": "namespace {\nstruct Numbers {\n    int Count() const;\n};\n}\n"
                             "int Numbers::Count() const { return 1; }\n",
    "ui/Widget.h": '#include "model/core/Numbers.h"\n#include <QWidget>\n',
    "views/framework/ViewBase.h": '#include "ui/Widget.h"\n',
    "views/tables/ViewPasses.cpp": '#include "views/framework/ViewBase.h"\n#include "views/tables/Rows.h"\n',
    "editors/Editor.cpp": '#include "views/framework/ViewBase.h"\n',
    "app/Main.cpp": '#include "views/tables/ViewPasses.h"\n#include "editors/Editor.h"\n',
    "model/CMakeLists.txt": "add_library(lib_model STATIC core/Numbers.cpp)\n",
    "ui/CMakeLists.txt": "add_library(lib_ui STATIC Widget.cpp)\ntarget_link_libraries(lib_ui PUBLIC lib_model Qt6::Widgets)\n",
    "views/framework/CMakeLists.txt": "add_library(lib_framework STATIC ViewBase.cpp)\n"
                                      "target_link_libraries(lib_framework PUBLIC lib_ui)\n",
    "app/CMakeLists.txt": "add_library(lib_app STATIC Main.cpp)\n"
                          "target_link_libraries(lib_app\n  PUBLIC lib_framework # the views\n  PRIVATE lib_model)\n",
    "views/graphics/README.md": GRAPHICS_README,
    "views/graphics/Base.h": '#include "views/framework/ViewBase.h"\n',
    "views/graphics/plots/Plot.h": '#include "views/graphics/Base.h"\n',
    "views/graphics/webmap/Map.h": '#include "views/graphics/plots/Plot.h"\n',
    "views/graphics/plots/line/Line.h": '#include "views/graphics/plots/Plot.h"\n#include "views/graphics/plots/line/Axis.h"\n',
    "views/graphics/plots/bar/Bar.h": '#include "views/graphics/Base.h"\n',
    "views/graphics/CMakeLists.txt": "add_library(lib_base STATIC Base.cpp)\n"
                                     "target_link_libraries(lib_base PUBLIC lib_framework Qt6::Widgets)\n",
    "views/graphics/plots/CMakeLists.txt": "skyvane_add_view_library(lib_plots QT Widgets\n"
                                           "  SOURCES Plot.cpp Plot.h LIBS lib_base)\n",
    "views/graphics/webmap/CMakeLists.txt": "add_library(lib_webmap STATIC Map.cpp)\n"
                                            "target_link_libraries(lib_webmap PUBLIC lib_base Qt6::WebEngineWidgets)\n",
    "tests/views/graphics/plots/CMakeLists.txt": "skyvane_add_gtest(plot_tests SOURCES test.cpp\n"
                                                 "  LIBS lib_app lib_plots Qt6::Test LABELS widgets)\n",
    "tests/views/graphics/maps/CMakeLists.txt": "add_executable(map_tests test.cpp)\n"
                                                "target_link_libraries(map_tests PRIVATE lib_base)\n",
}

# Each case: files changed from the good tree, and a text the failure names.
CASES = [
    ("include up a layer", {"ui/Widget.h": '#include "views/framework/ViewBase.h"\n'},
     "ui/Widget.h: includes views/framework/ViewBase.h, a layer above its own"),
    ("include from the top", {"views/framework/ViewBase.h": '#include "app/Main.h"\n'},
     "a layer above its own"),
    ("include beside", {"editors/Editor.cpp": '#include "views/tables/Rows.h"\n'},
     "another folder of its own layer"),
    ("Qt in the engine", {"model/core/Numbers.h": "#include <QString>\n"}, "includes Qt (QString)"),
    ("link up a layer", {"ui/CMakeLists.txt": "add_library(lib_ui STATIC Widget.cpp)\n"
                                               "target_link_libraries(lib_ui PUBLIC lib_framework)\n"},
     "lib_ui (ui) links lib_framework (views/framework), a library of a layer above"),
    ("libraries naming each other", {"views/tables/CMakeLists.txt":
                                     "add_library(lib_tables STATIC ViewPasses.cpp)\n"
                                     "target_link_libraries(lib_tables PUBLIC lib_editors)\n",
                                     "editors/CMakeLists.txt":
                                     "add_library(lib_editors STATIC Editor.cpp)\n"
                                     "target_link_libraries(lib_editors PUBLIC lib_tables)\n"},
     "libraries name each other: lib_editors -> lib_tables -> lib_editors"),
    ("a file compiled into another folder's library",
     {"app/CMakeLists.txt": "add_library(lib_app STATIC Main.cpp)\n"
                            "target_sources(lib_app PRIVATE ${PROJECT_SOURCE_DIR}/editors/Editor.cpp)\n"},
     "lib_app of app/ compiles editors/Editor.cpp, a file of editors/"),
    ("a member defined in a later engine folder",
     {"model/search/Search.cpp": '#include "model/core/Numbers.h"\n\nint Numbers::Count() const\n{\n    return 1;\n}\n'},
     "model/search/Search.cpp: defines Numbers::Count, a member of a class of model/core/"),
    ("a member defined in a later layer",
     {"ui/Widget.cpp": '#include "model/core/Numbers.h"\n\nint Numbers::Count() const { return 1; }\n'},
     "ui/Widget.cpp: defines Numbers::Count, a member of a class of model/core/"),
    ("no layer table", {"README.md": "# Tree\n"}, "no '## Layers' section"),
    ("a row file including Qt", {"views/tables/Rows.cpp": "#include <QString>\n"},
     "views/tables/Rows.cpp: a file of the rows layer reaches Qt: QString"),
    ("a row file reaching Qt through headers",
     {"views/tables/Rows.cpp": '#include "views/tables/RowTexts.h"\n',
      "views/tables/RowTexts.h": '#pragma once\n#include "ui/Widget.h"\n'},
     "views/tables/Rows.cpp: a file of the rows layer reaches Qt: views/tables/RowTexts.h -> ui/Widget.h -> QWidget"),
    ("no rows row in the tables' table", {"views/tables/README.md": "# views/tables\n"}, "no rows layer row"),
    ("include of a later graphic folder", {"views/graphics/plots/Plot.h": '#include "views/graphics/webmap/Map.h"\n'},
     "views/graphics/plots/Plot.h: includes views/graphics/webmap/Map.h, a graphic folder after its own"),
    ("the base includes a family", {"views/graphics/Base.h": '#include "views/graphics/plots/Plot.h"\n'},
     "a graphic folder after its own"),
    ("a graphic folder the table does not name", {"views/graphics/globe/Globe.h": "#pragma once\n"},
     "views/graphics/globe/Globe.h: not in a folder of views/graphics/README.md"),
    ("a sub-folder of a graphic folder includes another",
     {"views/graphics/plots/bar/Bar.h": '#include "views/graphics/plots/line/Line.h"\n'},
     "views/graphics/plots/bar/Bar.h: includes views/graphics/plots/line/Line.h, another sub-folder of "
     "views/graphics/plots/"),
    ("a graphic folder's own file includes its sub-folder",
     {"views/graphics/plots/Plot.h": '#include "views/graphics/plots/bar/Bar.h"\n'},
     "views/graphics/plots/Plot.h: includes views/graphics/plots/bar/Bar.h, another sub-folder"),
    ("no graphic folder table", {"views/graphics/README.md": "# views/graphics\n"}, "no folder table"),
    ("link to a later graphic folder",
     {"views/graphics/plots/CMakeLists.txt": "skyvane_add_view_library(lib_plots QT Widgets\n"
                                             "  SOURCES Plot.cpp LIBS lib_base lib_webmap)\n"},
     "lib_plots (views/graphics/plots) links lib_webmap (views/graphics/webmap), a library of a graphic folder after"),
    ("a view library compiling another folder's file",
     {"views/graphics/plots/CMakeLists.txt": "skyvane_add_view_library(lib_plots QT Widgets\n"
                                             "  SOURCES ${PROJECT_SOURCE_DIR}/editors/Editor.cpp LIBS lib_base)\n"},
     "lib_plots of views/graphics/ compiles editors/Editor.cpp, a file of editors/"),
    ("a plot test reaching the web map through the application",
     {"app/CMakeLists.txt": "add_library(lib_app STATIC Main.cpp)\n"
                            "target_link_libraries(lib_app PUBLIC lib_framework lib_webmap)\n"},
     "plot_tests (tests/views/graphics/plots) reaches lib_webmap (views/graphics/webmap), a Qt library"),
    ("a map test linking the web map",
     {"tests/views/graphics/maps/CMakeLists.txt": "add_executable(map_tests test.cpp)\n"
                                                  "target_link_libraries(map_tests PRIVATE lib_base lib_webmap)\n"},
     "map_tests (tests/views/graphics/maps) reaches lib_webmap"),
    ("a plot test without the plots",
     {"tests/views/graphics/plots/CMakeLists.txt": "skyvane_add_gtest(plot_tests SOURCES test.cpp\n"
                                                   "  LIBS lib_app lib_base LABELS widgets)\n"},
     "plot_tests (tests/views/graphics/plots) links no library of views/graphics/plots/"),
]


def run(files):
    with tempfile.TemporaryDirectory() as folder:
        for name, text in files.items():
            path = pathlib.Path(folder) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, check, folder], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
code, out = run(GOOD)
if code != 0:
    failures.append(f"good tree fails:\n{out}")
for name, changes, expected in CASES:
    code, out = run({**GOOD, **changes})
    if code == 0 or expected not in out:
        failures.append(f"{name}: exit {code}, expected '{expected}' in:\n{out}")

print("\n".join(failures) if failures else f"{len(CASES)} faults found, good tree passes")
sys.exit(1 if failures else 0)
