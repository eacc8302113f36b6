#!/usr/bin/env python3
"""Reads every help page and fails on a page that would mislead a user: text
saying a window of the program is missing or disabled, a page without a title,
heading or real content, a link to a page that does not exist, or a page the
program opens with F1 that is not shipped.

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
PAGE_IN_CODE = re.compile(r'"([A-Za-z]+\.htm)"')


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.h1 = ""
        self.links = []
        self.body_text = []
        self._in = []

    def handle_starttag(self, tag, attrs):
        self._in.append(tag)
        if tag == "a":
            href = dict(attrs).get("href")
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


def check_page(path, help_dir):
    faults = []
    text = path.read_text(encoding="utf-8")
    page = Page()
    page.feed(text)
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
        if re.match(r"[a-z]+:", link) or link.startswith("#"):
            continue
        target = link.split("#", 1)[0]
        if target and not (help_dir / target).is_file():
            faults.append(f"links to the missing page {target}")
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
            for name in PAGE_IN_CODE.findall(source.read_text(encoding="utf-8", errors="replace")):
                if not (help_dir / name).is_file():
                    faults.append(f"{source.relative_to(root)}: opens {name}, which is not shipped")
    return faults


GOOD_BODY = ("<p>" + "The view shows the satellites of the view and their passes over the observer. " * 6 + "</p>"
             '<p><a href="Other.htm">Other</a> <a href="Other.htm#part">part</a> <a href="https://example.org/">site</a></p>')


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
        ("F1 page not shipped", page_text("View", GOOD_BODY), 'const char* kHelp = "ViewsGone.htm";',
         "opens ViewsGone.htm"),
        ("F1 page shipped", page_text("View", GOOD_BODY), 'const char* kHelp = "Other.htm";', None),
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
