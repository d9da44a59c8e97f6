#!/usr/bin/env python3
"""Streams disc images of generated data sets to /dev/null and compares the throughput
with `cat` of the same files and with `xorriso -as mkisofs -o /dev/null` of the same
tree, all in the same invocation and on a warm cache (every tool reads the files once
before timing starts).

Data sets: "small" (many small files), "large" (a few big files), "mixed".
Usage: image_bench.py [--bin build/bin] [--small-files 50000] [--large-files 3]
                      [--large-mib 512] [--runs 3] [--fs udf102,udf250,joliet2]
                      [--checksums] [--sha256] [--keep DIR]
Goal: our stream at >= 90% of cat and faster than xorriso.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from datasets import (add_arguments, best, files_under, generate, record,  # noqa: E402
                      time_cat, timed)

GOAL = 0.90


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    add_arguments(parser)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--fs", default="udf102,udf250,joliet2")
    parser.add_argument("--checksums", action="store_true",
                        help="keep block checksums while streaming, as a verified write does")
    parser.add_argument("--sha256", action="store_true",
                        help="hash every file while streaming, as a disc with a checksum list does")
    parser.add_argument("--keep", help="generate into (or reuse) this folder")
    args = parser.parse_args()

    program = os.path.join(args.bin, "image_stream_bench")
    root = args.keep or tempfile.mkdtemp(prefix="image-bench-")
    missing = [name for name in ("small", "large", "mixed")
               if not os.path.isdir(os.path.join(root, name))]
    if missing:
        print("generating data sets in", root, file=sys.stderr)
        generate(root, args, missing)
    failed = False
    try:
        for data_set in ("small", "large", "mixed"):
            folder = os.path.join(root, data_set)
            paths = files_under(folder)
            size = sum(os.path.getsize(p) for p in paths)
            time_cat(paths)  # warm the cache for everyone
            cat = best(args.runs, lambda: time_cat(paths))
            xorriso = best(args.runs, lambda: timed(
                ["xorriso", "-as", "mkisofs", "-J", "-quiet", "-o", "/dev/null", folder]))
            mb = size / 1e6
            print("%-6s %8.0f MB  cat %7.1f MB/s  xorriso %7.1f MB/s" % (
                data_set, mb, mb / cat, mb / xorriso))
            for fs in args.fs.split(","):
                command = [program, folder, fs] + (["--checksums"] if args.checksums else []) + (
                    ["--sha256"] if args.sha256 else [])
                ours = best(args.runs, lambda: timed(command))
                ratio = cat / ours
                verdict = "ok" if ratio >= GOAL and ours < xorriso else "BELOW GOAL"
                failed |= verdict != "ok"
                print("       %-8s %7.1f MB/s  %5.0f%% of cat  %5.2fx xorriso  %s" % (
                    fs, mb / ours, 100 * ratio, xorriso / ours, verdict))
                record("image stream %s, %s" % (fs, data_set), ours,
                       [("cat", cat), ("xorriso", xorriso)], "%.0f%% of cat" % (100 * ratio),
                       ">= %.0f%% of cat" % (100 * GOAL), verdict == "ok")
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
