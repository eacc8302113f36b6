#!/usr/bin/env python3
"""The cost of GPReadFromFile::ImportFile of 30,000 records in each format,
compared between builds: the instructions of one import (callgrind, inclusive)
and its least CPU time (user + system) over interleaved runs on one core.

    bench/gpdata/import_cost.py --core 7 old=/tmp/old/build new=build
    bench/gpdata/import_cost.py --core 7 --runs 4 --warm 9 --no-callgrind old=/tmp/old/build new=build

Each LABEL=BUILD names a build folder that holds bench/gpdata/bench_gpdata
(the same bench_gpdata.cpp in every build). The first build is the one the
others are compared with. The inputs are checked to be the same bytes in every
build first. Writes the callgrind files to --out (callgrind.<label>.<format>),
for callgrind_annotate.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FORMATS = ["Xml", "Kvn", "Json", "Csv", "ThreeLine"]
TOGGLE = "*GPReadFromFile::ImportFile*"


def bench_program(build):
    program = pathlib.Path(build) / "bench" / "gpdata" / "bench_gpdata"
    if not program.is_file():
        sys.exit(f"no {program}: build the target bench_gpdata there")
    return str(program)


def filter_of(fmt):
    kind, _, name = fmt.rpartition(".")
    return f"^BM_{kind or 'ImportFile30000'}_{name}(/|$)"


def run_once(program, fmt, core, env=None, warm=0):
    """One process: one import, or with warm, 1 + warm imports of which the
    least costly of the last warm counts (the first pays for the process's
    first touches of its memory, as a program's first import does)."""
    command = [program, f"--benchmark_filter={filter_of(fmt)}", "--benchmark_format=json"]
    if warm:
        command += [f"--benchmark_repetitions={warm + 1}", "--benchmark_report_aggregates_only=false"]
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout
    entries = [e for e in json.loads(out)["benchmarks"] if e.get("run_type", "iteration") == "iteration"]
    if len(entries) != 1 + warm or any("error_message" in e for e in entries):
        sys.exit(f"{program} {fmt}: {entries}")
    best = min(entries[1:] if warm else entries, key=lambda e: e["cpu_ms"])
    return {key: best[key] for key in ("cpu_ms", "user_ms", "sys_ms", "faults", "preempted")}


def input_hashes(label, program, folder):
    env = dict(os.environ, SKYVANE_BENCH_GPDATA_DIR=str(folder))
    for fmt in FORMATS:
        run_once(program, fmt, None, env)
    return {f.name: hashlib.sha256(f.read_bytes()).hexdigest() for f in sorted(folder.iterdir())}


def callgrind(program, fmt, out_file):
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                    f"--toggle-collect={TOGGLE}", program, f"--benchmark_filter={filter_of(fmt)}"],
                   check=True, capture_output=True, text=True)
    text = pathlib.Path(out_file).read_text(errors="replace")
    match = re.search(r"^(?:totals|summary):\s*(\d+)", text, re.MULTILINE)
    if not match:
        sys.exit(f"no totals in {out_file}")
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+", metavar="LABEL=BUILD")
    parser.add_argument("--core", type=int, default=7, help="the core the timed runs are held to")
    parser.add_argument("--runs", type=int, default=31,
                        help="timed runs of each build and format (a first import's time varies by half "
                        "between runs: fewer may let one build's lucky run stand for it)")
    parser.add_argument("--out", default=None, help="folder for the callgrind files (default: a new one in /tmp)")
    parser.add_argument("--jobs", type=int, default=4, help="callgrind runs at once")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--no-time", action="store_true")
    parser.add_argument("--read-step", action="store_true",
                        help="also the read step alone (BM_ReadStep30000_*: the text read, no reader)")
    parser.add_argument("--formats", default=",".join(FORMATS), help="of " + ",".join(FORMATS))
    parser.add_argument("--warm", type=int, default=0, metavar="N",
                        help="time N more imports in each process after its first, the least of those counting")
    args = parser.parse_args()
    formats = args.formats.split(",")
    if not set(formats) <= set(FORMATS):
        sys.exit(f"--formats: of {','.join(FORMATS)}")
    if args.read_step:
        formats += [f"ReadStep30000.{fmt}" for fmt in formats]

    builds = []
    for item in args.builds:
        label, _, build = item.partition("=")
        if not build:
            sys.exit(f"{item}: LABEL=BUILD")
        builds.append((label, bench_program(build)))
    out = pathlib.Path(args.out or tempfile.mkdtemp(prefix="import-cost-"))
    out.mkdir(parents=True, exist_ok=True)

    hashes = {}
    for label, program in builds:
        folder = out / f"inputs.{label}"
        folder.mkdir(exist_ok=True)
        hashes[label] = input_hashes(label, program, folder)
    first = builds[0][0]
    for label, _ in builds[1:]:
        if hashes[label] != hashes[first]:
            sys.exit(f"the inputs of {label} differ from those of {first}: {hashes[label]} / {hashes[first]}")
    print(f"inputs: the same bytes in every build ({out}/inputs.*)")

    instructions = {}
    if not args.no_callgrind:
        # Counted instructions do not depend on the load: several at once.
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            jobs = {(label, fmt): pool.submit(callgrind, program, fmt, out / f"callgrind.{label}.{fmt}")
                    for label, program in builds for fmt in formats}
            instructions = {key: job.result() for key, job in jobs.items()}

    times = {}
    if not args.no_time:
        for run in range(args.runs):
            for fmt in formats:
                # Each run in another order, so that no build always follows the same one.
                order = builds[run % len(builds):] + builds[:run % len(builds)]
                for label, program in order:
                    times.setdefault((label, fmt), []).append(run_once(program, fmt, args.core, warm=args.warm))

    header = ["format"]
    for label, _ in builds:
        if instructions:
            header.append(f"{label} Ir (M)")
        if times:
            header.append(f"{label} CPU min (ms)")
    print(" | ".join(header))
    for fmt in formats:
        row = [fmt]
        for label, _ in builds:
            if instructions:
                ir = instructions[(label, fmt)]
                ratio = ir / instructions[(first, fmt)]
                row.append(f"{ir / 1e6:,.1f}" + ("" if label == first else f" ({ratio:.4f})"))
            if times:
                least = min(run["cpu_ms"] for run in times[(label, fmt)])
                ratio = least / min(run["cpu_ms"] for run in times[(first, fmt)])
                row.append(f"{least:.2f}" + ("" if label == first else f" ({ratio:.3f})"))
        print(" | ".join(row))
    if times:
        # Every run, for the spread and for the user and system parts.
        (out / "times.json").write_text(json.dumps({f"{l}.{f}": v for (l, f), v in times.items()}, indent=1))
    print(f"files: {out}")


if __name__ == "__main__":
    main()
