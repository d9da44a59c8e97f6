#!/usr/bin/env python3
"""Streams disc images of generated data sets to /dev/null and compares the throughput
with `cat` of the same files and with `xorriso -as mkisofs -o /dev/null` of the same
tree, all in the same invocation and on a warm cache (every tool reads the files once
before timing starts).

Data sets: "small" (many small files), "large" (a few big files), "mixed".
Usage: image_bench.py [--bin build/bin] [--small-files 50000] [--large-files 3]
                      [--large-mib 512] [--runs 3] [--fs udf102,udf250,joliet2]
                      [--checksums] [--keep DIR]
Goal: our stream at >= 90% of cat and faster than xorriso.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 0.90


def write_file(path, size, seed):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    block = bytes((seed * 131 + i) % 251 for i in range(min(size, 1 << 20)))
    with open(path, "wb") as out:
        left = size
        while left > 0:
            out.write(block[:min(left, len(block))])
            left -= len(block)


def generate(root, args):
    """Deterministic data sets under root/small, root/large and root/mixed."""
    for n in range(args.small_files):
        write_file(os.path.join(root, "small", "d%03d" % (n // 500), "f%05d.dat" % n),
                   512 + (n * 7919) % 7680, n)
    for n in range(args.large_files):
        write_file(os.path.join(root, "large", "big%02d.bin" % n), args.large_mib << 20, n)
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


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_cat(paths):
    start = time.perf_counter()
    for first in range(0, len(paths), 1000):
        subprocess.run(["cat", *paths[first:first + 1000]], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def best(runs, measure):
    return min(measure() for _ in range(runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--small-files", type=int, default=50000)
    parser.add_argument("--large-files", type=int, default=3)
    parser.add_argument("--large-mib", type=int, default=512)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--fs", default="udf102,udf250,joliet2")
    parser.add_argument("--checksums", action="store_true",
                        help="keep block checksums while streaming, as a verified write does")
    parser.add_argument("--keep", help="generate into (or reuse) this folder")
    args = parser.parse_args()

    program = os.path.join(args.bin, "image_stream_bench")
    root = args.keep or tempfile.mkdtemp(prefix="image-bench-")
    if not os.path.isdir(os.path.join(root, "mixed")):
        print("generating data sets in", root, file=sys.stderr)
        generate(root, args)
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
                command = [program, folder, fs] + (["--checksums"] if args.checksums else [])
                ours = best(args.runs, lambda: timed(command))
                ratio = cat / ours
                verdict = "ok" if ratio >= GOAL and ours < xorriso else "BELOW GOAL"
                failed |= verdict != "ok"
                print("       %-8s %7.1f MB/s  %5.0f%% of cat  %5.2fx xorriso  %s" % (
                    fs, mb / ours, 100 * ratio, xorriso / ours, verdict))
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
