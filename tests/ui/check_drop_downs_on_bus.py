#!/usr/bin/env python3
"""A screen reader's client hears what a drop-down sets and its value.

On a private session bus with its accessibility bus (the plumbing of
check_reader_on_bus.py), a pyatspi listener hears focus and text changes as
Orca does, while the program given on the command line (a test case that
answers one move a line on its standard input with "reader-step: did
<move>") focuses a drop-down, presses a key on it (an arrow, a letter),
opens its list and chooses in it. After each move it reads what a reader
reads: of the focused drop-down, the label it is labelled by and its value,
which Orca takes from the drop-down's text; of a key's change, the text put
in, which Orca speaks when it is selected as it arrives, and the text taken
out, after it, of which Orca says nothing.

Orca follows the focus: it presents a text change only of the object its
focus is on. So the reader's focus is kept from move to move, as the last
object a focus event named, and a change told anywhere else is not heard.

Usage: check_drop_downs_on_bus.py PROGRAM [ARGUMENT...]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "views", "framework", "tables"))
from check_reader_on_bus import ReaderSession, fail  # noqa: E402


# What a reader must hear of a move.
class Focused:
    """The focus moves to the drop-down: the label it is labelled by and its
    value (None: an editable one, whose line is its text)."""

    def __init__(self, label, value):
        self.label, self.value = label, value


class Changed:
    """The focus stays on the drop-down, which tells its new entry put in,
    selected as it arrives, then the old one taken out."""

    def __init__(self, put_in, taken_out):
        self.put_in, self.taken_out = put_in, taken_out


class Unchanged:
    """A letter no entry begins with: the focus stays and nothing is told."""


class InList:
    """The focus is in the opened list, on the item named (None: the list)."""

    def __init__(self, item):
        self.item = item


class Chosen:
    """Enter in the opened list: the focus comes back to the drop-down and
    the reader hears the value chosen once, with the focus (read then)."""

    def __init__(self, value):
        self.value = value


class Typed:
    """A letter typed in an editable drop-down goes into its line: the focus
    stays and the line tells the letter put in."""

    def __init__(self, letter):
        self.letter = letter


# The symbol picker (No symbol, Circle, Square, Triangle, Inverted triangle,
# Cross, ...), the line-style picker (No line, Solid, Dash, Dot, ...), the
# track's units (None, Orbits, Minutes, Hours, Days), a date format whose
# last entry is empty and an editable server list. A letter chooses the next
# entry it begins, as Qt does (letters in quick succession make one search:
# "c" then "x" finds no entry either way).
STEPS = [
    ("focus symbol", Focused("Symbol:", "Circle")),
    ("down", Changed("Square", "Circle")),
    ("key c", Changed("Cross", "Square")),
    ("up", Changed("Inverted triangle", "Cross")),
    ("key x", Unchanged()),
    ("down", Changed("Cross", "Inverted triangle")),
    ("open", InList(None)),
    ("down", InList("Plus")),
    ("enter", Chosen("Plus")),
    ("down", Changed("Diamond", "Plus")),
    ("focus forward", Focused("Forward track line style", "Solid")),
    ("key d", Changed("Dash", "Solid")),
    ("down", Changed("Dot", "Dash")),
    ("focus units", Focused("Units:", "Orbits")),
    ("key m", Changed("Minutes", "Orbits")),
    ("down", Changed("Hours", "Minutes")),
    ("up", Changed("Minutes", "Hours")),
    ("open", InList(None)),
    ("up", InList("Orbits")),
    ("enter", Chosen("Orbits")),
    ("up", Changed("None", "Orbits")),
    ("focus date", Focused("Date format:", "blank")),
    ("up", Changed("23 Mar 2014", "blank")),
    ("down", Changed("blank", "23 Mar 2014")),
    ("key 0", Changed("03/23/2014", "blank")),
    ("focus server", Focused("Server:", None)),
    ("key t", Typed("t")),
]

EVENTS = ["focus:", "object:text-changed:insert", "object:text-changed:delete"]


def label_of(accessible):
    import pyatspi
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None, None
    selection = text.getSelection(0) if text.getNSelections() > 0 else None
    return text.getText(0, -1), selection


def role_of(accessible):
    return accessible.get_role_name() if accessible is not None else None


def main():
    if len(sys.argv) < 2:
        fail("usage: check_drop_downs_on_bus.py PROGRAM [ARGUMENT...]")
    heard = []

    # The text and its selection as the change or the focus arrives, as a
    # reader asks for them then; the entry is kept before the call, which
    # lets later events in.
    def listener(event):
        entry = [event.type, event.any_data, event.source, None]
        heard.append(entry)
        if event.type.startswith("object:text-changed") or event.type == "focus:":
            entry[3] = text_of(event.source)

    with ReaderSession(sys.argv[1:], EVENTS, listener) as session:
        failures = []
        reader = None  # where the reader's focus is
        drop_down = None  # the drop-down last focused
        for move, wanted in STEPS:
            del heard[:]
            session.move(move)
            print("%s: heard %s" % (move, [(kind, data if isinstance(data, str) else role_of(data))
                                           for kind, data, _, _ in heard]))
            focuses = [(source, now) for kind, _, source, now in heard if kind == "focus:"]
            changes = [(kind.rsplit(":", 1)[1], data, source, now) for kind, data, source, now in heard
                       if kind.startswith("object:text-changed")]
            # What the reader speaks, in order: the value of a drop-down its
            # focus moves to, and a selected text put in where its focus is.
            spoken = []
            for kind, data, source, now in heard:
                if kind == "focus:":
                    reader = source
                    if role_of(source) == "combo box" and now[0]:
                        spoken.append(now[0])
                elif kind == "object:text-changed:insert" and source == reader and now[1] == (0, len(data)):
                    spoken.append(data)
            if focuses:
                print("%s: the reader's focus %s %r" % (move, role_of(reader), reader.name))

            if isinstance(wanted, Focused):
                if not focuses or role_of(focuses[-1][0]) != "combo box":
                    failures.append("%s: no drop-down took the focus" % move)
                    continue
                drop_down = focuses[-1][0]
                found = (label_of(drop_down), text_of(drop_down)[0])
                print("%s: reads %s" % (move, found))
                if found != (wanted.label, wanted.value):
                    failures.append("%s: a reader reads %s, wanted %s" % (move, found, (wanted.label, wanted.value)))
                continue
            if focuses and not isinstance(wanted, (InList, Chosen)):
                failures.append("%s: the focus moved to %s %r" % (move, role_of(reader), reader.name))
            if isinstance(wanted, Changed):
                if reader != drop_down:
                    failures.append("%s: the reader's focus is on %s %r, not on the drop-down: nothing heard"
                                    % (move, role_of(reader), reader.name))
                told = [(kind, data) for kind, data, source, _ in changes if source == drop_down]
                if told != [("insert", wanted.put_in), ("delete", wanted.taken_out)]:
                    failures.append("%s: told %s, wanted %r put in, then %r taken out"
                                    % (move, told, wanted.put_in, wanted.taken_out))
                if spoken != [wanted.put_in]:
                    failures.append("%s: a reader says %s, wanted %r" % (move, spoken, wanted.put_in))
            elif isinstance(wanted, Unchanged):
                if changes:
                    failures.append("%s: told %s" % (move, [(kind, data) for kind, data, _, _ in changes]))
            elif isinstance(wanted, InList):
                found = (role_of(reader), reader.name if wanted.item else None)
                if found != (("list item", wanted.item) if wanted.item else ("list", None)):
                    failures.append("%s: the reader's focus is on %s, wanted the list's %r"
                                    % (move, found, wanted.item))
            elif isinstance(wanted, Chosen):
                if reader != drop_down:
                    failures.append("%s: the focus did not come back to the drop-down" % move)
                if spoken != [wanted.value]:
                    failures.append("%s: a reader says %s, wanted %r once" % (move, spoken, wanted.value))
            elif isinstance(wanted, Typed):
                told = [(kind, data) for kind, data, _, _ in changes]
                if ("insert", wanted.letter) not in told:
                    failures.append("%s: told %s, wanted %r put in its line" % (move, told, wanted.letter))
        session.finish(failures)
        print("check_drop_downs_on_bus: every drop-down heard")


if __name__ == "__main__":
    main()
