#!/usr/bin/env python3
"""A screen reader's client hears a table list over AT-SPI.

Starts a private session bus (its accessibility bus and registry come up on
demand, as on a desktop), turns accessibility on, registers a pyatspi
listener for focus and selection as Orca does, then starts the table
program given on the command line (a test case that answers one move per
line on its standard input with "reader-step: did <move>"). After each move
it waits for the program's answer, makes one call to the program over the
accessibility bus (its reply comes after every event the program sent
before it) and reads what the listener heard: the cells' names, roles and
states as the reader gets them; then it asks the table for its selected
rows, as a reader does when it tells them. ReaderSession, the client and the
program on the bus, serves the other checks of what a reader hears.

Usage: check_reader_on_bus.py PROGRAM [ARGUMENT...]
"""

import os
import select
import subprocess
import sys
import time

DEADLINE = 30.0  # seconds for any one answer
PREFIX = "reader-step: "

# The moves and what a reader must hear of each: the cell the focus moves
# to (None: it stays), and the cells whose selected state is told, in the
# order told, as (name, selected); then what the reader finds when it asks
# the table for its selected rows: their number and the first of them.
EVERY_ROW = (1000, list(range(12)))
STEPS = [
    ("click", "SAT-0000", [("SAT-0000", True)], (1, [0])),
    ("down", "SAT-0001", [("SAT-0000", False), ("SAT-0001", True)], (1, [1])),
    ("shift-down", "SAT-0002", [("SAT-0002", True)], (2, [1, 2])),
    # A range of eight rows, told once, by the clicked cell.
    ("shift-click", "SAT-0009", [("SAT-0009", True)], (9, list(range(1, 10)))),
    # One row taken out of the range: two runs of rows.
    ("ctrl-click", "SAT-0005", [("SAT-0005", False)], (8, [1, 2, 3, 4, 6, 7, 8, 9])),
    # Every row, told once, by the current cell.
    ("ctrl-a", None, [("SAT-0005", True)], EVERY_ROW),
    # The last row's last column shown; the selection stays.
    ("ctrl-end", "0999", [], EVERY_ROW),
]

EVENTS = ["focus:", "object:state-changed:focused", "object:state-changed:selected",
          "object:selection-changed"]


def fail(message):
    print("check_reader_on_bus: " + message, file=sys.stderr)
    sys.exit(1)


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    ready, _, _ = select.select([bus.stdout], [], [], DEADLINE)
    if not ready:
        bus.kill()
        fail("the session bus did not start")
    return bus, bus.stdout.readline().strip()


def turn_accessibility_on():
    # Activates the accessibility bus launcher on the session bus.
    subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE)


class Program:
    def __init__(self, argv):
        env = dict(os.environ, SKYVANE_READER_ON_BUS="1")
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.output = []

    def wait_for(self, answer):
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            line = self.process.stdout.readline()
            if not line:
                break
            self.output.append(line)
            if line.rstrip("\n") == PREFIX + answer:
                return
        fail("the program did not say %r; its output:\n%s" % (answer, "".join(self.output)))

    def command(self, move):
        self.process.stdin.write(move + "\n")
        self.process.stdin.flush()
        self.wait_for("did " + move)

    def finish(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        self.output.append(self.process.stdout.read())
        return self.process.wait(timeout=DEADLINE)


class ReaderSession:
    """A screen reader's client with the program it listens to: a private
    session bus with accessibility on, a pyatspi listener for the events
    given, the program started (it says "ready") and found on the
    accessibility bus. Leaving ends the program, if it still runs, and the
    bus. The listener only keeps what it hears: a call from inside a callback
    lets later events overtake earlier ones."""

    def __init__(self, argv, events, listener):
        self.bus, address = start_session_bus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self.argv, self.events, self.listener = argv, events, listener
        self.program = None
        self.application = None

    def __enter__(self):
        try:
            turn_accessibility_on()
            import pyatspi
            from gi.repository import GLib

            pyatspi.Registry.registerEventListener(self.listener, *self.events)
            self.context = GLib.MainContext.default()
            self.program = Program(self.argv)
            self.program.wait_for("ready")
            pid = self.program.process.pid
            end = time.monotonic() + DEADLINE
            while self.application is None and time.monotonic() < end:
                self.settle()
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    child = desktop.getChildAtIndex(i)
                    if child is not None and child.get_process_id() == pid:
                        self.application = child
            if self.application is None:
                fail("the program never joined the accessibility bus")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_):
        if self.program is not None and self.program.process.poll() is None:
            self.program.process.kill()
        self.bus.terminate()
        self.bus.wait(timeout=DEADLINE)

    def settle(self):
        while self.context.pending():
            self.context.iteration(False)

    def barrier(self):
        # A call to the program: its reply comes after the events it sent
        # before it; then the listener takes them.
        self.application.clear_cache()
        self.application.get_name()
        self.settle()

    def move(self, move):
        """Has the program make the move and waits for what it told."""
        self.program.command(move)
        self.barrier()

    def finish(self, failures):
        """Ends the program and fails with what went wrong, if anything."""
        status = self.program.finish()
        if status != 0:
            failures.append("the program ended with %d:\n%s" % (status, "".join(self.program.output)))
        if failures:
            fail("what a reader heard:\n" + "\n".join(failures))


def main():
    if len(sys.argv) < 2:
        fail("usage: check_reader_on_bus.py PROGRAM [ARGUMENT...]")
    heard = []
    listener = lambda event: heard.append((event.type, event.detail1, event.source))
    with ReaderSession(sys.argv[1:], EVENTS, listener) as session:
        session.barrier()
        failures = []
        table = None
        for move, focus, selected, rows in STEPS:
            del heard[:]
            session.move(move)
            told = [(kind, detail, source.get_name(), source.get_role_name()) for kind, detail, source in heard]
            record = "%s: heard %s" % (move, told)
            print(record)
            for _, _, source in heard:
                parent = source.parent if source is not None else None
                if table is None and parent is not None and parent.get_role_name() == "table":
                    table = parent
            if table is None:
                failures.append(record + "\n  no table found")
                continue
            # The table the reader asks, as Orca does for "selected rows".
            interface = table.queryTable()
            found = (interface.nSelectedRows, list(interface.getSelectedRows())[:12])
            print("%s: selected rows %s" % (move, found))
            if found != rows:
                failures.append(record + "\n  selected rows %s, wanted %s" % (found, rows))
            # What the reader is told of (the focus it leaves aside).
            if any(role != "table cell" for kind, detail, _, role in told
                   if kind == "focus:" or (kind.startswith("object:state-changed:") and detail == 1)):
                failures.append(record + "\n  an event not of a table cell")
            focused = [name for kind, _, name, _ in told if kind == "focus:"]
            if focused != ([focus] if focus else []):
                failures.append(record + "\n  focus: wanted %s" % ([focus] if focus else []))
            if focus and ("object:state-changed:focused", 1, focus, "table cell") not in told:
                failures.append(record + "\n  no focused state for " + focus)
            states = [(name, bool(detail)) for kind, detail, name, _ in told
                      if kind == "object:state-changed:selected"]
            if states != selected:
                failures.append(record + "\n  selected states: wanted %s" % selected)
        session.finish(failures)
        print("check_reader_on_bus: every move heard")


if __name__ == "__main__":
    main()
