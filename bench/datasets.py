#!/usr/bin/env python3
"""The fixed data sets every benchmark measures, and the timing helpers they share.

Data sets under a root folder: "small" (many small files), "large" (a few big files)
and "mixed" (small files in many folders plus some medium ones). The same arguments
always give the same bytes, so runs on different days compare.

Usage as a program: datasets.py ROOT [--small-files 50000] [--large-files 3]
                    [--large-mib 512]
"""
import argparse
import contextlib
import functools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


@functools.lru_cache(maxsize=None)
def pattern_block(phase):
    """1 MiB of a repeating pattern; the phase tells the files apart."""
    return bytes((phase + i) % 251 for i in range(1 << 20))


def write_file(path, size, seed):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    block = pattern_block(seed * 131 % 251)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            out.write(block[:min(left, len(block))])
            left -= len(block)


def add_arguments(parser, small_files=50000, large_files=3, large_mib=512):
    parser.add_argument("--small-files", type=int, default=small_files)
    parser.add_argument("--large-files", type=int, default=large_files)
    parser.add_argument("--large-mib", type=int, default=large_mib)


def generate(root, args, sets=("small", "large", "mixed")):
    """Writes the chosen data sets under root/<set>."""
    if "small" in sets:
        for n in range(args.small_files):
            write_file(os.path.join(root, "small", "d%03d" % (n // 500), "f%05d.dat" % n),
                       512 + (n * 7919) % 7680, n)
    if "large" in sets:
        for n in range(args.large_files):
            write_file(os.path.join(root, "large", "big%02d.bin" % n), args.large_mib << 20, n)
    if "mixed" in sets:
        for n in range(args.small_files // 10):
            write_file(os.path.join(root, "mixed", "d%03d" % (n // 100), "f%05d.dat" % n),
                       1024 + (n * 7919) % 60000, n)
        for n in range(4):
            write_file(os.path.join(root, "mixed", "medium", "m%d.bin" % n), 64 << 20, 100 + n)


def files_under(folder):
    found = []
    for base, _, names in os.walk(folder):
        found.extend(os.path.join(base, name) for name in names)
    return sorted(found)


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


GNU_TIME = "/usr/bin/time"


def run_measured(command, env=None, stdout=subprocess.DEVNULL):
    """Wall seconds, peak resident memory in MiB and exit code of one run of a program.
    A child forked from this script starts with this script's pages counted, and wait4's
    peak keeps them (after a large listing, most of a GiB): GNU time starts the program
    from a small process of its own, so its figure is the program's."""
    with tempfile.NamedTemporaryFile(mode="r", prefix="peak-") as peak:
        start = time.perf_counter()
        process = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", peak.name, *command], env=env,
                                   stdout=stdout, stderr=subprocess.DEVNULL)
        _, status, _ = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        kib = peak.read().split()
    return seconds, int(kib[-1]) / 1024 if kib else None, process.returncode


def record(work, ours, yardsticks, ratio, goal, ok, peak_mib=None):
    """One row of bench/run-all's table, appended to $LODESTACK_BENCH_ROWS when set.
    yardsticks: (name, seconds) pairs; ratio and goal: texts such as "1.20x find+insert"
    and "<= 1.5x"."""
    rows = os.environ.get("LODESTACK_BENCH_ROWS")
    if not rows:
        return
    with open(rows, "a", encoding="utf-8") as out:
        out.write(json.dumps({"work": work, "ours": ours, "yardsticks": yardsticks,
                              "ratio": ratio, "goal": goal, "ok": bool(ok),
                              "peak_mib": peak_mib}) + "\n")


def time_cat(paths):
    """Reading the files with cat, in batches that fit a command line."""
    start = time.perf_counter()
    for first in range(0, len(paths), 500):
        subprocess.run(["cat", *paths[first:first + 500]], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_cat_into(paths, target):
    """Reading the files with cat and writing them into one file: the same bytes read and
    written as a write to a virtual drive."""
    start = time.perf_counter()
    with open(target, "wb") as out:
        for first in range(0, len(paths), 500):
            subprocess.run(["cat", *paths[first:first + 500]], check=True, stdout=out)
    seconds = time.perf_counter() - start
    os.remove(target)
    return seconds


@contextlib.contextmanager
def drive_workspace(bins, prefix, keep, args, sets):
    """A scratch folder holding the data sets and the programs' own data and runtime
    folders, with a virtual drive "bench"; gives (work, env, data). Removed afterwards
    unless kept."""
    work = os.path.abspath(keep or tempfile.mkdtemp(prefix=prefix))
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, LODESTACK_HOME=os.path.join(work, "home"),
               LODESTACK_RUNTIME_DIR=os.path.join(work, "run"))
    os.makedirs(env["LODESTACK_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    try:
        data = os.path.join(work, "data")
        missing = [name for name in sets if not os.path.isdir(os.path.join(data, name))]
        if missing:
            generate(data, args, missing)
        subprocess.run([os.path.join(bins, "simdrive"), "create", "bench"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        yield work, env, data
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def best(runs, measure):
    return min(measure() for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root")
    add_arguments(parser)
    args = parser.parse_args()
    generate(args.root, args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
