#!/usr/bin/env python3
"""Document mutation campaign: mutates saved Skyvane documents and opens each
mutant in the real program, with a time and a memory bound per mutant.

    document_mutants.py --program build/bin/skyvane --seeds SEED_FOLDER \
        --count 500 --jobs 3 --out OUT_FOLDER

Each mutant applies one to three mutations to one seed: an element deleted,
duplicated or moved; an attribute deleted, flipped, or set to a huge, non-finite,
negative, empty or very long value; a frame rectangle made huge or negative.
The program runs with private settings and data folders, without network
(unshare -n when it is available), under the display it is given (run the
script under xvfb-run for the globe and the web map).

While it runs, the user-interface thread is probed through the program's local
conversation server (one line out, one line back) every half second: a probe
unanswered for --hang-seconds is a hang. The resident memory of the program
and its children is sampled; above --memory-mb the program is killed and the
mutant counts as a memory blow-up. After --run-seconds the program gets
SIGTERM; a program that then neither ends nor answers is a hang at exit (one
that still answers waits in the save question, which is no fault). A program
ending by any other signal, or reporting a crash, is a crash.

The summary (JSON) and every failing mutant go to OUT_FOLDER.
"""

import argparse
import copy
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

HUGE_NUMBERS = ["2147483647", "-2147483648", "4294967295", "9223372036854775807", "1e308", "-1e308",
                "999999999999999999999999", "1e-320"]
NON_FINITE = ["nan", "NaN", "inf", "-inf", "Infinity", "1e400", "-1e400"]
LONG_LENGTH = 100_000
RECT_ATTRIBUTES = ("LEFT", "TOP", "RIGHT", "BOTTOM")


def elements_of(root):
    return [e for e in root.iter() if e is not root]


def parents_of(root):
    return {child: parent for parent in root.iter() for child in parent}


# ---- Mutations: each takes (root, rng) and returns a description, or None
# when it found nothing to change.

def delete_element(root, rng):
    parents = parents_of(root)
    elements = elements_of(root)
    if not elements:
        return None
    victim = rng.choice(elements)
    parents[victim].remove(victim)
    return f"delete <{victim.tag}>"


def duplicate_element(root, rng):
    parents = parents_of(root)
    elements = elements_of(root)
    if not elements:
        return None
    original = rng.choice(elements)
    parent = parents[original]
    index = list(parent).index(original)
    times = rng.choice([1, 1, 2, 50])
    for _ in range(times):
        parent.insert(index + 1, copy.deepcopy(original))
    return f"duplicate <{original.tag}> x{times}"


def move_element(root, rng):
    parents = parents_of(root)
    elements = elements_of(root)
    if len(elements) < 2:
        return None
    moved = rng.choice(elements)
    parents[moved].remove(moved)
    candidates = [e for e in root.iter() if moved not in list(e.iter())]
    target = rng.choice(candidates)
    target.insert(rng.randint(0, len(target)), moved)
    return f"move <{moved.tag}> under <{target.tag}>"


def attributed(root):
    return [e for e in root.iter() if e.attrib]


def pick_attribute(root, rng):
    candidates = attributed(root)
    if not candidates:
        return None, None
    element = rng.choice(candidates)
    return element, rng.choice(sorted(element.attrib))


def delete_attribute(root, rng):
    element, name = pick_attribute(root, rng)
    if element is None:
        return None
    del element.attrib[name]
    return f"delete {element.tag}@{name}"


def flip_attribute(root, rng):
    element, name = pick_attribute(root, rng)
    if element is None:
        return None
    value = element.attrib[name]
    if value in ("0", "1"):
        flipped = "1" if value == "0" else "0"
    elif value.lower() in ("true", "false"):
        flipped = "false" if value.lower() == "true" else "true"
    else:
        try:
            number = float(value)
            flipped = repr(-number) if "." in value or "e" in value.lower() else str(-int(number))
        except ValueError:
            flipped = value[::-1]
    element.attrib[name] = flipped
    return f"flip {element.tag}@{name}: {value[:20]!r} -> {flipped[:20]!r}"


def set_attribute(choices, label):
    def mutate(root, rng):
        element, name = pick_attribute(root, rng)
        if element is None:
            return None
        element.attrib[name] = rng.choice(choices)
        return f"{label} {element.tag}@{name} = {element.attrib[name]}"
    return mutate


def long_string(root, rng):
    element, name = pick_attribute(root, rng)
    if element is None:
        return None
    unit = rng.choice(["A", "\u00e9", "\u6f22", "\U0001f6f0", "%s%n", "<&>", " "])
    element.attrib[name] = (unit * (LONG_LENGTH // len(unit) + 1))[:LONG_LENGTH]
    return f"long string {element.tag}@{name} of {unit!r}"


def long_name(root, rng):
    named = [e for e in root.iter() if "NAME" in e.attrib]
    if not named:
        return None
    element = rng.choice(named)
    element.attrib["NAME"] = "N" * LONG_LENGTH
    return f"long NAME of {element.tag}"


def garbage_number(root, rng):
    element, name = pick_attribute(root, rng)
    if element is None:
        return None
    element.attrib[name] = rng.choice(["", "x", "12abc", "0x7fffffff", "--1", "1,5", " 3 "])
    return f"garbage {element.tag}@{name} = {element.attrib[name]!r}"


def frame_rectangle(root, rng):
    framed = [e for e in root.iter() if any(a in e.attrib for a in RECT_ATTRIBUTES)]
    if not framed:
        return None
    element = rng.choice(framed)
    kind = rng.choice(["huge", "tall", "negative", "inverted", "far"])
    values = {
        "huge": {"LEFT": "0", "TOP": "0", "RIGHT": "20000", "BOTTOM": "20000"},
        "tall": {"LEFT": "0", "TOP": "0", "RIGHT": "800", "BOTTOM": "999999"},
        "negative": {"LEFT": "-20000", "TOP": "-20000", "RIGHT": "-10", "BOTTOM": "-10"},
        "inverted": {"LEFT": "500", "TOP": "500", "RIGHT": "10", "BOTTOM": "10"},
        "far": {"LEFT": "2147480000", "TOP": "2147480000", "RIGHT": "2147483647", "BOTTOM": "2147483647"},
    }[kind]
    element.attrib.update(values)
    element.attrib["SHOWCMD"] = rng.choice(["1", "1", "2", "3"])
    return f"frame {kind} on {element.tag}"


MUTATIONS = [
    (delete_element, 3), (duplicate_element, 3), (move_element, 1),
    (delete_attribute, 3), (flip_attribute, 3),
    (set_attribute(HUGE_NUMBERS, "huge"), 3), (set_attribute(NON_FINITE, "non-finite"), 3),
    (set_attribute(["-1", "-100", "-2147483648", "-0.5"], "negative"), 2),
    (long_string, 2), (long_name, 1), (garbage_number, 2), (frame_rectangle, 3),
]


def mutate(text, rng):
    """The mutant's text and what was done to it."""
    root = ET.fromstring(text)
    done = []
    functions = [m for m, _ in MUTATIONS]
    weights = [w for _, w in MUTATIONS]
    for _ in range(rng.choice([1, 1, 2, 3])):
        for _attempt in range(10):
            description = rng.choices(functions, weights)[0](root, rng)
            if description:
                done.append(description)
                break
    return ET.tostring(root, encoding="unicode"), done


# ---- Running one mutant ------------------------------------------------------

def tree_rss_kb(pid):
    """Resident memory of the process and its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    total, todo = 0, [pid]
    while todo:
        current = todo.pop()
        try:
            with open(f"/proc/{current}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
        todo.extend(children.get(current, []))
    return total


def probe(socket_path, timeout):
    """Seconds the user-interface thread took to answer one line, or None."""
    started = time.monotonic()
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout)
            s.connect(socket_path)
            s.sendall(b"PING\n")
            data = b""
            while b"\n" not in data:
                chunk = s.recv(256)
                if not chunk:
                    break
                data += chunk
            return time.monotonic() - started if data else None
    except OSError:
        return None


def quiet_settings(config_home):
    folder = os.path.join(config_home, "Corvane Technology Limited")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Skyvane.conf"), "w") as f:
        f.write("[CONNECTIONS]\nCONNECTIONS_PORT_NUMBER=0\n[TLE_UPDATE]\nAT_LAUNCH=0\n[TIME_UPDATE]\nAT_LAUNCH=0\n")


def run_mutant(program, path, args):
    work = tempfile.mkdtemp(prefix="skvmut-")
    try:
        env = dict(os.environ)
        runtime = os.path.join(work, "run")
        os.makedirs(runtime, mode=0o700)
        env.update({"XDG_CONFIG_HOME": os.path.join(work, "config"), "XDG_RUNTIME_DIR": runtime,
                    "SKYVANE_DATA_HOME": os.path.join(work, "data"), "HOME": work,
                    "SKYVANE_LOG_TO_STDERR": "1"})
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        quiet_settings(env["XDG_CONFIG_HOME"])
        command = [program, "-nosplash", path]
        if args.unshare:
            command = ["unshare", "-n"] + command
        socket_path = os.path.join(runtime, "SKYVANE_DDE_SERVER")
        stderr_path = os.path.join(work, "stderr")
        started = time.monotonic()
        with open(stderr_path, "wb") as stderr:
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                                       start_new_session=True)
        result = {"mutant": os.path.basename(path), "peak_mb": 0.0, "longest_answer_s": 0.0}
        stop = threading.Event()
        peak = [0]

        def sample():
            while not stop.is_set():
                rss = tree_rss_kb(process.pid)
                peak[0] = max(peak[0], rss)
                if rss > args.memory_mb * 1024:
                    result["outcome"] = "memory"
                    os.killpg(process.pid, signal.SIGKILL)
                    return
                stop.wait(0.1)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        answered_once = False
        outcome = None
        deadline = started + args.run_seconds
        while time.monotonic() < deadline and process.poll() is None:
            if not os.path.exists(socket_path):
                if time.monotonic() - started > args.start_seconds:
                    outcome = "no start"
                    break
                time.sleep(0.2)
                continue
            answer = probe(socket_path, args.hang_seconds)
            if answer is None:
                if process.poll() is None and answered_once:
                    outcome = "hang"
                    break
            else:
                answered_once = True
                result["longest_answer_s"] = max(result["longest_answer_s"], round(answer, 3))
            time.sleep(0.5)
        if outcome is None and process.poll() is None and "outcome" not in result:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(args.exit_seconds)
            except subprocess.TimeoutExpired:
                outcome = "exit prompt" if probe(socket_path, 2.0) is not None else "hang at exit"
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        stop.set()
        sampler.join()
        result["peak_mb"] = round(peak[0] / 1024, 1)
        code = process.returncode
        with open(stderr_path, "rb") as f:
            log = f.read().decode("utf-8", "replace")
        if "outcome" not in result:
            if outcome:
                result["outcome"] = outcome
            elif code is not None and code < 0 and -code not in (signal.SIGTERM, signal.SIGKILL):
                result["outcome"] = "crash"
            elif "crash" in log.lower() and "dump" in log.lower():
                result["outcome"] = "crash"
            else:
                result["outcome"] = "ok"
        result["exit"] = code
        result["seconds"] = round(time.monotonic() - started, 1)
        if result["outcome"] not in ("ok", "exit prompt"):
            result["log_tail"] = log[-2000:]
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--seeds", required=True, help="folder of seed documents (*.skv)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--run-seconds", type=float, default=8.0)
    parser.add_argument("--start-seconds", type=float, default=30.0)
    parser.add_argument("--hang-seconds", type=float, default=5.0)
    parser.add_argument("--exit-seconds", type=float, default=15.0)
    parser.add_argument("--memory-mb", type=int, default=3000)
    parser.add_argument("--only", help="run only mutants whose file name contains this")
    parser.add_argument("--controls", action="store_true",
                        help="open the seeds themselves, unmutated (what a finding is measured against)")
    parser.add_argument("--no-unshare", dest="unshare", action="store_false")
    args = parser.parse_args()
    if args.unshare and (shutil.which("unshare") is None or
                         subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0):
        print("unshare -n is not available: the program runs with the network", file=sys.stderr)
        args.unshare = False

    seeds = sorted(os.path.join(args.seeds, n) for n in os.listdir(args.seeds) if n.endswith(".skv"))
    if not seeds:
        sys.exit("no seed documents")
    mutants_dir = os.path.join(args.out, "mutants")
    os.makedirs(mutants_dir, exist_ok=True)
    rng = random.Random(args.seed)
    mutants = []
    for index in range(args.count):
        seed = seeds[index % len(seeds)]
        with open(seed, encoding="utf-8") as f:
            text, done = mutate(f.read(), rng)
        name = f"{index:04d}-{os.path.splitext(os.path.basename(seed))[0]}.skv"
        path = os.path.join(mutants_dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        mutants.append((path, done))
    if args.controls:
        mutants = [(seed, ["none"]) for seed in seeds]
    if args.only:
        mutants = [m for m in mutants if args.only in os.path.basename(m[0])]

    results = []
    lock = threading.Lock()

    def one(item):
        path, done = item
        result = run_mutant(os.path.abspath(args.program), path, args)
        result["mutations"] = done
        with lock:
            results.append(result)
            print(f"[{len(results)}/{len(mutants)}] {result['mutant']}: {result['outcome']} "
                  f"{result['peak_mb']} MB, longest answer {result['longest_answer_s']} s, "
                  f"{'; '.join(done)}", flush=True)
        return result

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(one, mutants))

    results.sort(key=lambda r: r["mutant"])
    counts = {}
    for r in results:
        counts[r["outcome"]] = counts.get(r["outcome"], 0) + 1
    peaks = sorted(r["peak_mb"] for r in results)
    summary = {
        "mutants": len(results),
        "outcomes": counts,
        "peak_mb_max": peaks[-1] if peaks else 0,
        "peak_mb_median": peaks[len(peaks) // 2] if peaks else 0,
        "longest_answer_s": max((r["longest_answer_s"] for r in results), default=0),
        "failures": [r for r in results if r["outcome"] not in ("ok", "exit prompt")],
    }
    with open(os.path.join(args.out, "summary.json"), "w") as f:
        json.dump({"summary": summary, "results": results}, f, indent=1)
    print(json.dumps({k: v for k, v in summary.items() if k != "failures"}, indent=1))
    for failure in summary["failures"]:
        print(f"FAIL {failure['mutant']}: {failure['outcome']}: {'; '.join(failure['mutations'])}")
    return 1 if summary["failures"] else 0


if __name__ == "__main__":
    sys.exit(main())
