"""The id generator (cmake/GenerateStringIds.cmake) as the build runs it on the
tables of resources/ids: one constant per line of the table, in its namespace
and type, hexadecimal numbers kept as written; with UNIQUE, a number or a name
given twice stops the build and names the line (control ids: a name given
twice; a number may come back). Then the shipped tables themselves: every
command and message number has one name, every control name one number.

usage: check_id_generator.py <cmake> <source dir>
"""
import pathlib
import re
import subprocess
import sys
import tempfile

CMAKE, SOURCE = sys.argv[1], pathlib.Path(sys.argv[2])
SCRIPT = SOURCE / "cmake" / "GenerateStringIds.cmake"
failures = []


def generate(folder, table, *options):
    """Runs the generator on one table; (exit code, header text, output)."""
    definition = folder / "table.def"
    header = folder / "ids.h"
    definition.write_text(table)
    header.unlink(missing_ok=True)
    run = subprocess.run([CMAKE, f"-DOUTPUT={header}", f"-DINPUTS={definition}", *options, "-P", str(SCRIPT)],
                         capture_output=True, text=True)
    return run.returncode, header.read_text() if header.exists() else "", run.stdout + run.stderr


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


COMMANDS = ["-DMACRO=SKYVANE_COMMAND", "-DNAMESPACE=command_id", "-DUNIQUE=ON"]
MESSAGES = ["-DMACRO=SKYVANE_MESSAGE", "-DTYPE=uint32_t", "-DUNIQUE=ON"]
CONTROLS = ["-DMACRO=SKYVANE_CONTROL", "-DNAMESPACE=control_id", "-DUNIQUE=NAMES"]

with tempfile.TemporaryDirectory() as temp:
    folder = pathlib.Path(temp)
    cases = [
        # (case, table, options, generated, header must hold, output must hold)
        ("commands in their namespace", "// c\nSKYVANE_COMMAND(kOpen, 32781)\nSKYVANE_COMMAND(kSave, 32779)\n",
         COMMANDS, True,
         ["namespace command_id {", "inline constexpr int kOpen = 32781;", "inline constexpr int kSave = 32779;"], []),
        ("messages keep hexadecimal", "SKYVANE_MESSAGE(UWM_A, 0x402) // text\nSKYVANE_MESSAGE(UWM_B, 0x500)\n",
         MESSAGES, True,
         ["#include <cstdint>", "inline constexpr uint32_t UWM_A = 0x402;", "inline constexpr uint32_t UWM_B = 0x500;"],
         []),
        ("strings without options", 'SKYVANE_STRING(IDS_A, 7, "text")\n', [], True,
         ["inline constexpr int IDS_A = 7;"], []),
        ("a number twice", "SKYVANE_COMMAND(kA, 32802)\nSKYVANE_COMMAND(kB, 32802)\n", COMMANDS, False, [],
         ["kB takes 32802, which another id has"]),
        ("a number twice, written apart", "SKYVANE_MESSAGE(UWM_A, 0x400)\nSKYVANE_MESSAGE(UWM_B, 1024)\n", MESSAGES,
         False, [], ["UWM_B takes 1024, which another id has"]),
        ("a name twice", "SKYVANE_COMMAND(kA, 1)\nSKYVANE_COMMAND(kA, 2)\n", COMMANDS, False, [],
         ["kA is named twice"]),
        ("an unreadable line", "SKYVANE_COMMAND(kA, twelve)\n", COMMANDS, False, [], ["cannot read the id of"]),
        # Control ids mean something inside their own window: a number may
        # come back under another name, a name may not.
        ("controls share a number", "SKYVANE_CONTROL(kA, 1158)\nSKYVANE_CONTROL(kB, 1158)\n", CONTROLS, True,
         ["namespace control_id {", "inline constexpr int kA = 1158;", "inline constexpr int kB = 1158;"], []),
        ("a control name twice", "SKYVANE_CONTROL(kA, 1)\nSKYVANE_CONTROL(kA, 2)\n", CONTROLS, False, [],
         ["kA is named twice"]),
    ]
    for case, table, options, generated, want_header, want_output in cases:
        code, header, output = generate(folder, table, *options)
        check(case, (code == 0) == generated, f"exit {code}, want {'success' if generated else 'failure'}: {output}")
        check(case, bool(header) == generated, f"header written: {bool(header)}")
        for line in want_header:
            check(case, line in header, f"want line {line!r} in:\n{header}")
        for text in want_output:
            check(case, text in output, f"want {text!r} in:\n{output}")

# The shipped tables: names and numbers once each (the generator's rule, read
# here on its own so that a fault in the generator cannot hide a repeat).
for table, macro in (("commands.def", "SKYVANE_COMMAND"), ("messages.def", "SKYVANE_MESSAGE")):
    seen_names, seen_numbers = {}, {}
    for number, line in enumerate((SOURCE / "resources" / "ids" / table).read_text().splitlines(), 1):
        found = re.match(rf"{macro}\((\w+), *(0x[0-9A-Fa-f]+|\d+)\)", line)
        if not found:
            continue
        name, value = found.group(1), int(found.group(2), 0)
        check(table, name not in seen_names, f"line {number}: {name} also on line {seen_names.get(name)}")
        check(table, value not in seen_numbers, f"line {number}: {value} also {seen_numbers.get(value)}")
        seen_names[name] = number
        seen_numbers[value] = name
    check(table, len(seen_names) > 50, f"only {len(seen_names)} ids read")

# The shipped control table: each name once (numbers may repeat).
control_names = {}
for number, line in enumerate((SOURCE / "resources" / "ids" / "controls.def").read_text().splitlines(), 1):
    found = re.match(r"SKYVANE_CONTROL\((\w+), *(\d+)\)", line)
    if found:
        name = found.group(1)
        check("controls.def", name not in control_names, f"line {number}: {name} also on line {control_names.get(name)}")
        control_names[name] = number
check("controls.def", len(control_names) > 20, f"only {len(control_names)} ids read")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
