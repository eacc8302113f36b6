#!/usr/bin/env python3
"""Shows that the test suite leaves the user's and the machine's settings alone.

Usage: check_isolation.py <ctest> <build dir> <launcher> <test name regex>

1. Every test CTest knows (discovered cases included) runs through the launcher
   that gives it folders of its own.
2. The tests that write settings (the regex) run again, with HOME and
   XDG_CONFIG_DIRS pointing at sentinel folders that hold a user's and a
   machine's settings and no XDG_CONFIG_HOME, XDG_DATA_HOME or XDG_CACHE_HOME
   (so anything that escaped the launcher would land in the sentinels); the
   sentinels must be byte for byte as they were, and /etc/xdg must have gained
   or changed nothing.
"""
import hashlib
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

SELF = "isolation_settings_sentinels"
MIN_SELECTED = 20


def snapshot(root):
    """Every entry below root: kind, mode and, for a file, its bytes' digest."""
    entries = {}
    if not os.path.exists(root):
        return entries
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if os.path.islink(path):
                entries[path] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                entries[path] = ("dir", info.st_mode)
            else:
                with open(path, "rb") as f:
                    entries[path] = ("file", info.st_mode, hashlib.sha256(f.read()).hexdigest())
    return entries


def differences(before, after):
    lines = []
    for path in sorted(set(before) | set(after)):
        if path not in after:
            lines.append("removed: " + path)
        elif path not in before:
            lines.append("added: " + path)
        elif before[path] != after[path]:
            lines.append("changed: " + path)
    return lines


def plant(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def run_test(test, base_env):
    env = dict(base_env)
    folder = None
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for entry in prop["value"]:
                name, _, value = entry.partition("=")
                env[name] = value
        elif prop["name"] == "WORKING_DIRECTORY":
            folder = prop["value"]
    try:
        done = subprocess.run(test["command"], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        return test["name"], done.returncode == 0
    except subprocess.TimeoutExpired:
        return test["name"], False


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    ctest, build, launcher, regex = sys.argv[1:]
    launcher = os.path.realpath(launcher)
    failures = []

    # 1. The launcher before every command.
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    bare = [t["name"] for t in tests
            if not t.get("command") or os.path.realpath(t["command"][0]) != launcher]
    if bare:
        failures.append("%d tests do not run through %s: %s" % (len(bare), launcher, ", ".join(bare[:20])))
    print("%d tests, %d without the launcher" % (len(tests), len(bare)))

    # 2. The settings-writing tests against sentinel folders.
    with tempfile.TemporaryDirectory(prefix="skyvane-sentinels-") as sentinels:
        home = os.path.join(sentinels, "home")
        system = os.path.join(sentinels, "etc-xdg")
        plant(os.path.join(home, ".config", "Corvane Technology Limited", "Skyvane.conf"),
              "[APP_SETTINGS]\nUPDATE_RATE_MS=1000\n\n[Recent File List]\nFile1=/home/user/work/leo.skv\n")
        plant(os.path.join(home, ".local", "share", "Skyvane", "Observers.xml"), "<observers/>\n")
        plant(os.path.join(system, "Corvane Technology Limited", "Skyvane.conf"),
              "[RotorControls]\nSkyvane.RotorControl.Installed\\Name=installed\n")
        before = snapshot(sentinels)
        etc_before = snapshot("/etc/xdg")

        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        env["HOME"] = home
        env["XDG_CONFIG_DIRS"] = system
        selected = [t for t in tests if t["name"] != SELF and re.search(regex, t["name"])]
        if len(selected) < MIN_SELECTED:
            failures.append("the settings-writing tests matched only %d tests (regex %s)" % (len(selected), regex))
        # Run as CTest would (the command with the test's environment and
        # folder), but not through a second CTest, which would write over the
        # log of the run this check belongs to.
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(lambda t: run_test(t, env), selected))
        failed = [name for name, ok in results if not ok]
        print("%d settings-writing tests run, %d failed here" % (len(results), len(failed)))
        if failed:
            # Their own failures are reported by the suite's run; here only
            # the settings count.
            print("note: failed in this run: " + ", ".join(failed))

        changed = differences(before, snapshot(sentinels))
        if changed:
            failures.append("the sentinel settings changed:\n  " + "\n  ".join(changed))
        etc_changed = differences(etc_before, snapshot("/etc/xdg"))
        if etc_changed:
            failures.append("/etc/xdg changed:\n  " + "\n  ".join(etc_changed))

    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("%d settings-writing tests left the sentinels and /etc/xdg unchanged" % len(selected))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
