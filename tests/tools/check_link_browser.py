#!/usr/bin/python3
"""tools/register-link-browser.sh on mimeapps.list files of every shape, each in a
HOME and XDG folders of its own: a handler of either scheme, in any section of any
file the desktop reads, leaves every file as it was; only a user with none at all
gets NetSurf for both schemes, said on the output, and a second run changes nothing.

Usage: check_link_browser.py <tools/register-link-browser.sh>
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

NETSURF = "[Desktop Entry]\nType=Application\nName=NetSurf\nExec=netsurf-gtk %U\nMimeType=text/html;\n"
OTHER = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %U\nMimeType=text/html;\n"
NETSURF_BOTH = {"x-scheme-handler/http": "netsurf-gtk.desktop", "x-scheme-handler/https": "netsurf-gtk.desktop"}

# (name, {path below the case's folder: text}, the sections and entries of the user's
# mimeapps.list afterwards, or None for "every file as it was", whether the output
# announces a registration)
CASES = [
    ("no file at all", {}, {"[Default Applications]": NETSURF_BOTH}, True),
    ("a file with other types only",
     {"config/mimeapps.list": "[Default Applications]\ntext/html=other.desktop\n"},
     {"[Default Applications]": {"text/html": "other.desktop", **NETSURF_BOTH}}, True),
    ("http only under Added Associations",
     {"config/mimeapps.list": "[Added Associations]\nx-scheme-handler/http=other.desktop;\n"}, None, False),
    ("https only under Added Associations",
     {"config/mimeapps.list": "[Added Associations]\nx-scheme-handler/https=other.desktop;\n"}, None, False),
    ("a default whose desktop file is not found",
     {"config/mimeapps.list": "[Default Applications]\nx-scheme-handler/http=flatpak-browser.desktop\n"},
     None, False),
    ("http only, https unset",
     {"config/mimeapps.list": "[Default Applications]\nx-scheme-handler/http=other.desktop\n"}, None, False),
    ("blanks around the equals sign",
     {"config/mimeapps.list": "[Default Applications]\nx-scheme-handler/https = other.desktop\n"}, None, False),
    ("the desktop's own file",
     {"config/gnome-mimeapps.list": "[Default Applications]\nx-scheme-handler/https=other.desktop\n"},
     None, False),
    ("the system's file",
     {"etc-xdg/mimeapps.list": "[Default Applications]\nx-scheme-handler/http=other.desktop\n"}, None, False),
    ("the older defaults.list",
     {"share/applications/defaults.list": "[Default Applications]\nx-scheme-handler/http=other.desktop\n"},
     None, False),
    ("a browser whose desktop entry claims https",
     {"share/applications/mimeinfo.cache": "[MIME Cache]\nx-scheme-handler/https=other.desktop;\n"}, None, False),
    ("a removed association is no handler",
     {"config/mimeapps.list": "[Removed Associations]\nx-scheme-handler/http=other.desktop;\n"},
     {"[Removed Associations]": {"x-scheme-handler/http": "other.desktop;"}, "[Default Applications]": NETSURF_BOTH},
     True),
]


def entries(text):
    """{section: {key: value}} of a mimeapps.list, blank lines left out."""
    found, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = found.setdefault(line, {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section[key.strip()] = value.strip()
    return found


class LinkBrowserRegistration(unittest.TestCase):
    def run_case(self, files, netsurf=True):
        folder = tempfile.TemporaryDirectory(prefix="link-browser-")
        self.addCleanup(folder.cleanup)
        top = folder.name
        share = os.path.join(top, "share")
        os.makedirs(os.path.join(share, "applications"))
        for name in ("config", "etc-xdg", "home", "data"):
            os.makedirs(os.path.join(top, name))
        with open(os.path.join(share, "applications", "other.desktop"), "w") as f:
            f.write(OTHER)
        if netsurf:
            with open(os.path.join(share, "applications", "netsurf-gtk.desktop"), "w") as f:
                f.write(NETSURF)
        for path, text in files.items():
            with open(os.path.join(top, path), "w") as f:
                f.write(text)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(top, "home"),
            "XDG_CONFIG_HOME": os.path.join(top, "config"),
            "XDG_CONFIG_DIRS": os.path.join(top, "etc-xdg"),
            "XDG_DATA_HOME": os.path.join(top, "data"),
            "XDG_DATA_DIRS": share,
        }

        def run():
            done = subprocess.run(["/bin/bash", SCRIPT], env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout

        def snapshot():
            found = {}
            for folder_name, _, names in os.walk(top):
                for name in names:
                    path = os.path.join(folder_name, name)
                    with open(path) as f:
                        found[os.path.relpath(path, top)] = f.read()
            return found

        return run, snapshot

    def test_each_shape(self):
        for name, files, after, announced in CASES:
            with self.subTest(name):
                run, snapshot = self.run_case(files)
                before = snapshot()
                output = run()
                now = snapshot()
                if after is None:
                    self.assertEqual(now, before)
                    self.assertEqual(output, "")
                else:
                    self.assertEqual(entries(now.get("config/mimeapps.list", "")), after)
                    del now["config/mimeapps.list"]
                    before.pop("config/mimeapps.list", None)
                    self.assertEqual(now, before)
                self.assertEqual("registered NetSurf" in output, announced, output)
                if announced:
                    self.assertIn("http and https", output)
                # Idempotent: a second run finds the handler and changes nothing.
                again = snapshot()
                self.assertEqual(run(), "")
                self.assertEqual(snapshot(), again)

    def test_nothing_without_netsurf(self):
        run, snapshot = self.run_case({}, netsurf=False)
        before = snapshot()
        self.assertEqual(run(), "")
        self.assertEqual(snapshot(), before)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
