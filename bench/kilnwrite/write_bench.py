#!/usr/bin/env python3
"""Times kilnwrite writing a data set to a virtual drive against `cat` of the same files
into one file (the same bytes read and written; `cat` to /dev/null is shown beside it),
and its verification (from its "Start verifying" console line to the end of the run)
against reading the written disc.img with `cat`, in the same invocation and on a warm cache.
Data sets: "large" (a few big files) and "mixed" (many small files and some medium).

Usage: write_bench.py [--bin build/bin] [--large-mib 512] [--large-files 2]
                      [--small-files 5000] [--runs 3] [--keep DIR]
Goal: writing at >= 90% of cat's speed, verification at >= 90% of reading the image.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from datasets import (add_arguments, drive_workspace, files_under, record,  # noqa: E402
                      time_cat, time_cat_into, timed)

GOAL = 0.90


def escape(path):
    """Line-safe path form of the disc list (the generator's names need no escapes)."""
    return path.replace("%", "%25").replace("<", "%3C")


def write_disc_list(path, folder, verify):
    lines = ["Disc = BD", "Label = Bench", "FileSystem = UDF"]
    if verify:
        lines.append("Option = Verify")
    lines.append("DATA=bench<" + escape(folder))
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le"))


VERIFY_START = b"Start verifying"


def timed_kilnwrite(command, env):
    """Wall seconds of the run, and of its verification alone: from the console line that
    starts it to the end of the run (None without one)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    verify_started, seen = None, b""
    while True:
        chunk = process.stdout.read1(65536)
        if not chunk:
            break
        if verify_started is None:
            seen = (seen + chunk)[-4096:]
            if VERIFY_START in seen:
                verify_started = time.perf_counter()
    if process.wait() != 0:
        sys.exit("kilnwrite failed: %d" % process.returncode)
    end = time.perf_counter()
    return end - start, (end - verify_started) if verify_started else None


def kilnwrite_run(bins, env, disc_list):
    """Seconds of the whole run and of its verification, and the written image."""
    simdrive = os.path.join(bins, "simdrive")
    subprocess.run([simdrive, "insert", "bench", "--blank", "18"], check=True, env=env)
    seconds = timed_kilnwrite([os.path.join(bins, "kilnwrite"), "--source", disc_list,
                               "--target", "sim:bench"], env)
    image = os.path.join(env["LODESTACK_HOME"], "Drives", "bench", "disc.img")
    status = subprocess.run([simdrive, "status", "bench"], check=True, env=env,
                            capture_output=True, text=True).stdout
    if "blank=no" not in status:
        sys.exit("kilnwrite did not write the disc:\n" + status)
    return seconds, image


def take_disc(bins, env, work):
    subprocess.run([os.path.join(bins, "simdrive"), "take", "bench",
                    os.path.join(work, "taken.img")], check=True, env=env)


def bench_set(name, folder, bins, env, work, runs):
    paths = files_under(folder)
    size = sum(os.path.getsize(p) for p in paths)
    plain = os.path.join(work, name + "-write.txt")
    checked = os.path.join(work, name + "-verify.txt")
    write_disc_list(plain, folder, False)
    write_disc_list(checked, folder, True)
    time_cat(paths)  # warm the cache
    cat_times, null_times, write_times, verify_times, read_times = [], [], [], [], []
    for _ in range(runs):
        cat_times.append(time_cat_into(paths, os.path.join(work, "cat-target.img")))
        null_times.append(time_cat(paths))
        (seconds, _), image = kilnwrite_run(bins, env, plain)
        write_times.append(seconds)
        take_disc(bins, env, work)
        (_, verify_seconds), image = kilnwrite_run(bins, env, checked)
        if verify_seconds is None:
            sys.exit("kilnwrite did not verify the disc")
        verify_times.append(verify_seconds)
        read_times.append(time_cat([image]))
        take_disc(bins, env, work)
    cat_s, write_s = statistics.median(cat_times), statistics.median(write_times)
    null_s = statistics.median(null_times)
    verify_s, read_s = statistics.median(verify_times), statistics.median(read_times)
    write_ratio, verify_ratio = cat_s / write_s, read_s / verify_s
    print("%-6s %6d files %8.1f MiB | cat > file %6.2fs (to /dev/null %6.2fs)  kilnwrite %6.2fs"
          "  speed %5.1f%% of cat > file %s"
          % (name, len(paths), size / 1048576, cat_s, null_s, write_s, 100 * write_ratio,
             "ok" if write_ratio >= GOAL else "BELOW GOAL"))
    print("%-6s verify %6.2fs  read image %6.2fs  speed %5.1f%% of reading %s"
          % ("", verify_s, read_s, 100 * verify_ratio,
             "ok" if verify_ratio >= GOAL else "BELOW GOAL"))
    record("kilnwrite write, %s (%d files)" % (name, len(paths)), write_s,
           [("cat > file", cat_s), ("cat > /dev/null", null_s)],
           "%.0f%% of cat > file" % (100 * write_ratio), ">= %.0f%%" % (100 * GOAL),
           write_ratio >= GOAL)
    record("kilnwrite verify, %s" % name, verify_s, [("cat disc.img", read_s)],
           "%.0f%% of reading" % (100 * verify_ratio), ">= %.0f%%" % (100 * GOAL),
           verify_ratio >= GOAL)
    return write_ratio >= GOAL and verify_ratio >= GOAL


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__),
                                                      "..", "..", "build", "bin"))
    add_arguments(parser, small_files=50000, large_files=2)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep", help="generate into (and keep) this folder")
    args = parser.parse_args()
    bins = os.path.abspath(args.bin)
    sets = ("large", "mixed")
    with drive_workspace(bins, "kilnwrite-bench-", args.keep, args, sets) as (work, env, data):
        good = all([bench_set(name, os.path.join(data, name), bins, env, work, args.runs)
                    for name in sets])
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
