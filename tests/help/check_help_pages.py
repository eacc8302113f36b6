#!/usr/bin/env python3
"""Reads every help page and fails on a page that would mislead a user: text
saying a window of the program is missing or disabled, a page without a title,
heading or real content, a link to a page or a part of a page that does not
exist, or a topic the program opens with F1 (a page, perhaps with "#part")
that is not shipped. The topics are every string of the code that names a
page: a ".htm" anywhere else in the code (a topic put together from pieces)
is a fault of its own, as this check could not follow it.

Usage: check_help_pages.py <source tree>
       check_help_pages.py --self-test"""
import html.parser
import pathlib
import re
import sys
import tempfile

# Phrases that tell a user a shipped window does not exist or cannot be used.
MISSING_WINDOW = [
    r"not available in this version",
    r"not (?:yet )?available (?:yet|in this)",
    r"stays? disabled",
    r"is disabled until",
    r"not (?:yet )?implemented",
    r"in a (?:later|future) version",
    r"coming soon",
    r"\(a page to come\)",
]
MISSING_RE = re.compile("|".join(MISSING_WINDOW), re.IGNORECASE)
# Below this much text a page says nothing a user can act on.
MIN_TEXT = 300
# Source folders whose code names help pages (tests name made-up ones).
CODE_DIRS = ["app", "ui", "views", "editors", "tracking", "plugins"]
# A topic: a page's file name, perhaps with the name of a part of it.
TOPIC_IN_CODE = re.compile(r'"([A-Za-z0-9_]+\.htm)(?:#([A-Za-z0-9_.:-]+))?"')
# What is left of ".htm" once the topics and other files' ".html" are gone.
LOOSE_HTM = re.compile(r'\.htm(?!l)', re.IGNORECASE)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.h1 = ""
        self.links = []
        self.anchors = set()
        self.body_text = []
        self._in = []

    def handle_starttag(self, tag, attrs):
        self._in.append(tag)
        values = dict(attrs)
        # A part of the page is named by any element's id, or an a's name.
        if values.get("id"):
            self.anchors.add(values["id"])
        if tag == "a" and values.get("name"):
            self.anchors.add(values["name"])
        if tag == "a":
            href = values.get("href")
            if href:
                self.links.append(href)

    def handle_endtag(self, tag):
        if tag in self._in:
            while self._in and self._in.pop() != tag:
                pass

    def handle_data(self, data):
        if "title" in self._in:
            self.title += data
        elif "h1" in self._in:
            self.h1 += data
        elif "body" in self._in and "nav" not in self._in:
            self.body_text.append(data)


def read_page(path):
    page = Page()
    page.feed(path.read_text(encoding="utf-8"))
    return page


def missing_target(help_dir, name, part):
    """What is missing of a page and a part of it, or None."""
    if not (help_dir / name).is_file():
        return f"the missing page {name}"
    if part and part not in read_page(help_dir / name).anchors:
        return f"{name}#{part}, a part the page does not have"
    return None


def check_page(path, help_dir):
    faults = []
    page = read_page(path)
    body = " ".join(" ".join(page.body_text).split())
    if not page.title.strip():
        faults.append("no title")
    if not page.h1.strip():
        faults.append("no heading")
    for match in MISSING_RE.finditer(body):
        start = max(0, match.start() - 60)
        faults.append("says a window is missing: ..." + body[start:match.end() + 40] + "...")
    if len(body) < MIN_TEXT and path.name not in ("Index.htm", "Credits.htm"):
        faults.append(f"only {len(body)} characters of text")
    for link in page.links:
        if re.match(r"[a-z]+:", link):
            continue
        target, _, part = link.partition("#")
        missing = missing_target(help_dir, target or path.name, part)
        if missing:
            faults.append(f"links to {missing}")
    return faults


def check_code(source, relative, help_dir):
    """The help topics a source file opens, each checked against the pages."""
    faults = []
    text = source.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        for name, part in TOPIC_IN_CODE.findall(line):
            missing = missing_target(help_dir, name, part)
            if missing:
                topic = name + ("#" + part if part else "")
                faults.append(f"{relative}:{number}: opens {topic}: {missing}")
        if LOOSE_HTM.search(TOPIC_IN_CODE.sub("", line)):
            faults.append(f"{relative}:{number}: names a help page this check cannot read: {line.strip()}")
    return faults


def check_tree(root):
    root = pathlib.Path(root)
    help_dir = root / "resources" / "Help"
    pages = sorted(help_dir.glob("*.htm"))
    faults = []
    if not pages:
        faults.append(f"{help_dir}: no help pages")
    for page in pages:
        faults += [f"{page.name}: {fault}" for fault in check_page(page, help_dir)]
    for folder in CODE_DIRS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".cpp", ".h") or not source.is_file():
                continue
            faults += check_code(source, source.relative_to(root), help_dir)
    return faults


GOOD_BODY = ("<p>" + "The view shows the satellites of the view and their passes over the observer. " * 6 + "</p>"
             '<h2 id="part">Part</h2>'
             '<p><a href="Other.htm">Other</a> <a href="Other.htm#part">part</a> <a href="#part">here</a> '
             '<a href="https://example.org/">site</a></p>')


def page_text(title, body):
    return (f'<!DOCTYPE html><html><head><title>{title}</title></head><body>'
            f'<nav><a href="Contents.htm">Contents</a></nav><h1>{title}</h1>{body}</body></html>')


def self_test():
    # Each case: the page text, a code line (or None), and the fault the check must name (None: passes).
    cases = [
        ("good", page_text("View", GOOD_BODY), None, None),
        ("missing window", page_text("View", GOOD_BODY + "<p>The radar view is not available in this version.</p>"),
         None, "says a window is missing"),
        ("disabled command", page_text("View", GOOD_BODY + "<p>Its File &gt; New command stays disabled.</p>"),
         None, "says a window is missing"),
        ("thin page", page_text("View", "<p>Short.</p>"), None, "characters of text"),
        ("no title", page_text("", GOOD_BODY), None, "no title"),
        ("broken link", page_text("View", GOOD_BODY + '<a href="Gone.htm">x</a>'), None,
         "links to the missing page Gone.htm"),
        ("broken part of a page", page_text("View", GOOD_BODY + '<a href="Other.htm#gone">x</a>'), None,
         "links to Other.htm#gone, a part the page does not have"),
        ("broken part of this page", page_text("View", GOOD_BODY + '<a href="#gone">x</a>'), None,
         "links to Page.htm#gone"),
        ("F1 page not shipped", page_text("View", GOOD_BODY), 'const char* kHelp = "ViewsGone.htm";',
         "opens ViewsGone.htm: the missing page"),
        ("F1 page shipped", page_text("View", GOOD_BODY), 'const char* kHelp = "Other.htm";', None),
        ("F1 part shipped", page_text("View", GOOD_BODY), 'Show(QStringLiteral("Other.htm#part"));', None),
        ("F1 part missing", page_text("View", GOOD_BODY), 'Show(QStringLiteral("Other.htm#Rotor"));',
         "opens Other.htm#Rotor: Other.htm#Rotor, a part the page does not have"),
        ("F1 topic from pieces", page_text("View", GOOD_BODY), 'Show(QString("Views") + kind + ".htm");',
         "names a help page this check cannot read"),
        ("other files' html", page_text("View", GOOD_BODY), 'Load(QStringLiteral("WebGL/Map.html"));', None),
    ]
    failures = 0
    for name, text, code, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            help_dir = root / "resources" / "Help"
            help_dir.mkdir(parents=True)
            (help_dir / "Page.htm").write_text(text, encoding="utf-8")
            (help_dir / "Other.htm").write_text(page_text("Other", GOOD_BODY.replace("Other.htm", "Page.htm")),
                                               encoding="utf-8")
            (help_dir / "Contents.htm").write_text(page_text("Contents", GOOD_BODY), encoding="utf-8")
            if code:
                (root / "views").mkdir()
                (root / "views" / "View.cpp").write_text(code + "\n", encoding="utf-8")
            faults = check_tree(root)
        if expected is None and faults:
            print(f"FAIL {name}: unexpected faults {faults}")
            failures += 1
        elif expected is not None and not any(expected in fault for fault in faults):
            print(f"FAIL {name}: expected a fault naming '{expected}', got {faults}")
            failures += 1
    return failures


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = check_tree(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
