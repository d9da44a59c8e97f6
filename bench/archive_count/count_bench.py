#!/usr/bin/env python3
"""Times the archive screen's count of a tree of many files against
`find TREE -type f -printf '%s\n' | wc -l` on the same tree, in the same invocation,
on a warm cache, the runs alternating and the medians compared. The count needs every
file's size, so find reading sizes too (one stat per file) is the yardstick; goal: at
most 1.2 times its time. Plain `find TREE -type f | wc -l`, which never stats a file,
is timed beside it for reference: it is the floor of the walk alone, not a goal. The
count must also agree with find's (the tree holds no links or special files).

Usage: count_bench.py [--program build/bin/archive_count_bench]
                      [--files 100000] [--tree DIR] [--runs 5]
--tree DIR counts that folder; it is generated there first when it does not exist yet.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from datasets import record  # noqa: E402

GOAL = 1.2


def generate_tree(root, files):
    """100 files per folder, three levels deep; the count reads no content, so the
    files are small."""
    for n in range(files):
        folder = os.path.join(root, "a%02d" % (n // 10000), "b%02d" % ((n // 100) % 100))
        if n % 100 == 0:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%06d.dat" % n), "wb") as out:
            out.write(b"x" * (1 + n % 97))


def time_command(command, shell=False):
    start = time.perf_counter()
    result = subprocess.run(command, shell=shell, check=True, capture_output=True, text=True)
    return time.perf_counter() - start, result.stdout


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_program = os.path.join(here, "..", "..", "build", "bin", "archive_count_bench")
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=default_program)
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--tree")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    scratch = None
    tree = args.tree
    if not tree:
        scratch = tempfile.mkdtemp(prefix="count-bench-")
        tree = os.path.join(scratch, "tree")
    try:
        if not os.path.isdir(tree):
            generate_tree(tree, args.files)
        find_command = "find %s -type f | wc -l" % subprocess.list2cmdline([tree])
        time_command([args.program, tree])  # warm the cache for both
        sized_command = "find %s -type f -printf '%%s\\n' | wc -l" % subprocess.list2cmdline([tree])
        ours = []
        theirs = []
        sized = []
        for _ in range(args.runs):
            seconds, out = time_command([args.program, tree])
            ours.append(seconds)
            counted = int(out.split()[0])
            seconds, out = time_command(find_command, shell=True)
            theirs.append(seconds)
            found = int(out.strip())
            sized.append(time_command(sized_command, shell=True)[0])
        ours, theirs, sized = (statistics.median(times) for times in (ours, theirs, sized))
        ratio = ours / sized
        ok = ratio <= GOAL and counted == found
        print("files: ours %d, find %d" % (counted, found))
        print("count: %.3f s, find -printf %%s (sizes too): %.3f s, ratio %.2fx (goal <= %.1fx) %s"
              % (ours, sized, ratio, GOAL, "OK" if ok else "FAIL"))
        print("find | wc -l (no sizes, the walk alone): %.3f s, ratio %.2fx"
              % (theirs, ours / theirs))
        record("archive screen count of %d files" % counted, ours,
               [("find -printf %s", sized), ("find | wc -l", theirs)],
               "%.2fx find -printf %%s" % ratio, "<= %.1fx" % GOAL, ok)
        return 0 if ok else 1
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
