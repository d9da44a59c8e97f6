#!/usr/bin/env python3
"""Streams disc images of generated data sets to /dev/null and compares the throughput
with `cat` of the same files and with `xorriso -as mkisofs -o /dev/null` of the same
tree, all in the same invocation and on a warm cache (every tool reads the files once
before timing starts).

Data sets: "small" (many small files), "large" (a few big files), "mixed".
Usage: image_bench.py [--bin build/bin] [--small-files 50000] [--large-files 3]
                      [--large-mib 512] [--runs 3] [--fs udf102,udf250,joliet2]
                      [--checksums] [--sha256] [--hash-fs udf102] [--keep DIR]
Goal: our stream at >= 90% of cat and faster than xorriso.

Hashing rows (--hash-fs, "" for none): the same stream with and without every file's
SHA-256, in alternating runs, medians, next to `openssl dgst -sha256` of the files (one
core reading and hashing). Goal: the hashed stream at >= 0.9x of the unhashed one.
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
from datasets import (add_arguments, best, files_under, generate, record,  # noqa: E402
                      time_cat, timed)

GOAL = 0.90
HASHING_GOAL = 0.90


def time_openssl_sha256(paths):
    """One core reading and hashing the files, in batches that fit a command line."""
    start = time.perf_counter()
    for first in range(0, len(paths), 500):
        subprocess.run(["openssl", "dgst", "-sha256", *paths[first:first + 500]], check=True,
                       stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def hashing_row(program, folder, paths, data_set, mb, fs, runs):
    """Alternating runs, so a shared machine's load falls on both sides alike."""
    command = [program, folder, fs]
    plain, hashed, openssl = [], [], []
    for _ in range(runs):
        plain.append(timed(command))
        hashed.append(timed(command + ["--sha256"]))
        openssl.append(time_openssl_sha256(paths))
    plain, hashed, openssl = (statistics.median(t) for t in (plain, hashed, openssl))
    ratio = plain / hashed
    ok = ratio >= HASHING_GOAL
    print("       %-8s hashed %7.1f MB/s  %4.2fx unhashed  openssl dgst %7.1f MB/s  %s"
          % (fs, mb / hashed, ratio, mb / openssl, "ok" if ok else "BELOW GOAL"))
    record("image stream %s hashing every file, %s" % (fs, data_set), hashed,
           [("unhashed", plain), ("openssl dgst", openssl)],
           "%.2fx unhashed" % ratio, ">= %.2fx unhashed" % HASHING_GOAL, ok)
    return ok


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
    parser.add_argument("--hash-fs", default="udf102",
                        help="file systems to time with and without hashing every file")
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
            for fs in filter(None, args.hash_fs.split(",")):
                failed |= not hashing_row(program, folder, paths, data_set, mb, fs, args.runs)
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
