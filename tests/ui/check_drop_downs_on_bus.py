#!/usr/bin/env python3
"""A screen reader's client hears what a drop-down sets and its value.

On a private session bus with its accessibility bus (the plumbing of
check_reader_on_bus.py), a pyatspi listener hears focus and text changes as
Orca does, while the program given on the command line (a test case that
answers one move a line on its standard input with "reader-step: did
<move>") focuses a drop-down or presses a key on it. After each move it reads
what a reader reads: of the focused drop-down, the label it is labelled by
and its value, which Orca takes from the drop-down's text; of a key's change,
the text put in, which Orca speaks when it is selected as it arrives, and
the text taken out, after it, of which Orca says nothing.

Usage: check_drop_downs_on_bus.py PROGRAM [ARGUMENT...]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "views", "framework", "tables"))
from check_reader_on_bus import ReaderSession, fail  # noqa: E402

# The moves: a focus names the drop-down and what a reader reads of it (the
# label, the value); a key names the entry it puts in and the one it takes out.
STEPS = [
    ("focus symbol", ("Symbol:", "Circle")),
    ("down", ("Square", "Circle")),
    ("focus forward", ("Forward track line style", "Solid")),
    ("down", ("Dash", "Solid")),
    ("focus units", ("Units:", "Orbits")),
    ("down", ("Minutes", "Orbits")),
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


def main():
    if len(sys.argv) < 2:
        fail("usage: check_drop_downs_on_bus.py PROGRAM [ARGUMENT...]")
    heard = []

    # The text and its selection as the change arrives, as a reader asks for
    # them then; the entry is kept before the call, which lets later events
    # in.
    def listener(event):
        entry = [event.type, event.any_data, event.source, None]
        heard.append(entry)
        if event.type.startswith("object:text-changed"):
            entry[3] = text_of(event.source)

    with ReaderSession(sys.argv[1:], EVENTS, listener) as session:
        failures = []
        focused = None
        for move, wanted in STEPS:
            del heard[:]
            session.move(move)
            print("%s: heard %s" % (move, [(kind, data if isinstance(data, str) else None)
                                           for kind, data, _, _ in heard]))
            if move.startswith("focus"):
                sources = [source for kind, _, source, _ in heard if kind == "focus:"]
                if not sources or sources[-1].get_role_name() != "combo box":
                    failures.append("%s: no drop-down took the focus" % move)
                    continue
                focused = sources[-1]
                found = (label_of(focused), text_of(focused)[0])
                print("%s: reads %s" % (move, found))
                if found != wanted:
                    failures.append("%s: a reader reads %s, wanted %s" % (move, found, wanted))
                continue
            put_in, taken_out = wanted
            changes = [(kind.rsplit(":", 1)[1], data, now) for kind, data, source, now in heard
                       if kind.startswith("object:text-changed") and source == focused]
            spoken = [data for kind, data, now in changes if kind == "insert" and now == (put_in, (0, len(put_in)))]
            if spoken != [put_in]:
                failures.append("%s: no selected %r put in: %s" % (move, put_in, changes))
            told = [(kind, data) for kind, data, _ in changes]
            if told != [("insert", put_in), ("delete", taken_out)]:
                failures.append("%s: told %s, wanted %r put in, then %r taken out" % (move, told, put_in, taken_out))
            if any(kind == "focus:" for kind, _, _, _ in heard):
                failures.append("%s: the focus moved" % move)
        session.finish(failures)
        print("check_drop_downs_on_bus: every drop-down heard")


if __name__ == "__main__":
    main()
