#!/usr/bin/env python3
"""Reads every help page and fails on a page that would mislead a user: text
saying a window of the program is missing or disabled, a page without a title,
heading or real content, a link to a page or a part of a page that does not
exist, or a topic the program opens with F1 (a page, perhaps with "#part")
that is not shipped. The topics are every string of the code that names a
page: a ".htm" anywhere else in the code (a topic put together from pieces)
is a fault of its own, as this check could not follow it.

A page also names the labels of its window: each text in bold (a menu path's
steps apart) and each term of a definition list (its parts split at ", ",
"; ", " > " and ": ") must be a text the program shows, that is a text of the
string table (resources/strings/*.def) or a string of the code, compared
without mnemonics, key names, and a trailing colon or ellipsis. A label that
was renamed or removed then shows as a fault. The contents, index and credits
pages name topics rather than labels and are left out of this part.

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
# What is left of ".htm" once the topics, a pattern of every page ("*.htm")
# and other files' ".html" are gone.
LOOSE_HTM = re.compile(r'\.htm(?!l)', re.IGNORECASE)
EVERY_PAGE = re.compile(r'"\*\.htm"')
# Pages of topics, not of a window's labels.
TOPIC_PAGES = ("Contents.htm", "Index.htm", "Credits.htm")
# A text of the string table, and any string of the code.
STRING_ENTRY = re.compile(r'SKYVANE_STRING\(\s*\w+\s*,\s*\d+\s*,\s*"((?:[^"\\]|\\.)*)"\s*\)')
CODE_STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A key name that ends a menu text: "&Center (C)", "Copy (Ctrl^C)", "&Delete (Delete)".
KEY_SUFFIX = re.compile(r'\s\((?:[A-Z]|Ctrl\^[A-Z]|Delete)\)$')


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.h1 = ""
        self.links = []
        self.anchors = set()
        self.body_text = []
        self.labels = []
        self._in = []
        self._open_labels = []

    def handle_starttag(self, tag, attrs):
        self._in.append(tag)
        if tag in ("b", "dt"):
            self._open_labels.append([tag, ""])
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
        if tag in ("b", "dt") and self._open_labels and self._open_labels[-1][0] == tag:
            self.labels.append(tuple(self._open_labels.pop()))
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
        for label in self._open_labels:
            label[1] += data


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


def shown_text(text):
    """A text as a user reads it: without its mnemonic, its key name, a
    trailing colon or ellipsis, and extra blanks."""
    text = text.split("\t")[0]
    text = re.sub(r"&(.)", r"\1", text)
    text = KEY_SUFFIX.sub("", " ".join(text.split()))
    text = text.rstrip(".").rstrip(":").strip()
    return text


def unescape(text):
    return re.sub(r'\\(.)', lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), text)


def program_texts(root):
    """Every text the program may show: the string table's and the code's."""
    texts = set()
    for table in sorted((root / "resources" / "strings").glob("*.def")):
        for match in STRING_ENTRY.finditer(table.read_text(encoding="utf-8", errors="replace")):
            texts.add(shown_text(unescape(match.group(1))))
    for folder in CODE_DIRS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix in (".cpp", ".h") and source.is_file():
                for match in CODE_STRING.finditer(source.read_text(encoding="utf-8", errors="replace")):
                    texts.add(shown_text(unescape(match.group(1))))
    return texts


def label_parts(tag, text):
    """The labels a bold text or a definition term names."""
    parts = text.split(" > ")
    if tag == "dt":
        parts = [piece for part in parts for item in re.split(r", |; ", part) for piece in item.split(": ")]
    return [shown_text(part) for part in parts if shown_text(part)]


def check_labels(path, texts):
    faults = []
    for tag, text in read_page(path).labels:
        for label in label_parts(tag, text):
            if label not in texts:
                faults.append(f'names "{label}", a label no window shows (no such text in the string table or the code)')
    return faults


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
        if LOOSE_HTM.search(EVERY_PAGE.sub("", TOPIC_IN_CODE.sub("", line))):
            faults.append(f"{relative}:{number}: names a help page this check cannot read: {line.strip()}")
    return faults


def check_tree(root):
    root = pathlib.Path(root)
    help_dir = root / "resources" / "Help"
    pages = sorted(help_dir.glob("*.htm"))
    faults = []
    if not pages:
        faults.append(f"{help_dir}: no help pages")
    texts = program_texts(root)
    for page in pages:
        faults += [f"{page.name}: {fault}" for fault in check_page(page, help_dir)]
        if page.name not in TOPIC_PAGES:
            faults += [f"{page.name}: {fault}" for fault in check_labels(page, texts)]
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


# A window's texts as the string table keeps them, and a page that names them.
STRINGS = ('SKYVANE_STRING(IDS_FILE, 1, "&File")\n'
           'SKYVANE_STRING(IDS_NEW, 2, "&New")\n'
           'SKYVANE_STRING(IDS_SUMMARY, 3, "Eclipses s&ummary")\n'
           'SKYVANE_STRING(IDS_COUNT, 4, "Number of eclipses:")\n'
           'SKYVANE_STRING(IDS_INFO, 5, "&Basic Information (B)")\n'
           'SKYVANE_STRING(IDS_PRINT, 6, "&Print Active View...")\n'
           'SKYVANE_STRING(IDS_OPTIONS, 7, "Options:")\n'
           'SKYVANE_STRING(IDS_INTERVAL, 8, "Interval (minutes):")\n'
           'SKYVANE_STRING(IDS_TIME, 9, "Add 1 minute\\t(Plus)")\n')
LABELS = ("<p><b>File &gt; New &gt; Eclipses summary</b>, <b>Basic Information</b>, <b>Print Active View</b>, "
          "<b>Add 1 minute</b>.</p><dl><dt>Number of eclipses</dt><dd>x</dd><dt>Options: Interval (minutes)</dt><dd>x</dd>"
          "<dt>Zoom level</dt><dd>x</dd></dl>")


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
        # The labels a page names, against the string table (STRINGS) and the code.
        ("labels the window shows", page_text("View", GOOD_BODY + LABELS), 'auto* zoom = new QLabel(tr("&Zoom level:"));',
         None),
        ("a label renamed", page_text("View", GOOD_BODY + LABELS.replace("Number of eclipses", "Eclipse count")),
         'auto* zoom = new QLabel(tr("&Zoom level:"));', 'names "Eclipse count", a label no window shows'),
        ("a label of the code gone", page_text("View", GOOD_BODY + LABELS), None, 'names "Zoom level"'),
        ("a step of a menu path gone", page_text("View", GOOD_BODY + "<p><b>File &gt; New &gt; Eclipses</b></p>"),
         None, 'names "Eclipses"'),
        ("a part of a definition term gone", page_text("View", GOOD_BODY + "<dl><dt>Options: Interval (minutes), Number of days</dt><dd>x</dd></dl>"),
         None, 'names "Number of days"'),
        ("topics of the contents", page_text("Contents", GOOD_BODY + "<dl><dt>Maps</dt><dd>x</dd></dl>"), None, None),
    ]
    failures = 0
    for name, text, code, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            help_dir = root / "resources" / "Help"
            help_dir.mkdir(parents=True)
            # The contents page's case is the contents page itself.
            contents = name == "topics of the contents"
            (help_dir / "Page.htm").write_text(page_text("View", GOOD_BODY) if contents else text, encoding="utf-8")
            (help_dir / "Other.htm").write_text(page_text("Other", GOOD_BODY.replace("Other.htm", "Page.htm")),
                                               encoding="utf-8")
            (help_dir / "Contents.htm").write_text(text if contents else page_text("Contents", GOOD_BODY),
                                                  encoding="utf-8")
            (root / "resources" / "strings").mkdir(parents=True)
            (root / "resources" / "strings" / "view.def").write_text(STRINGS, encoding="utf-8")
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
