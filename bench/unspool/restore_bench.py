#!/usr/bin/env python3
"""Times unspool restoring each data set from a virtual disc against `7z x` of the same
disc image and against `cp -r` of the source tree, in the same invocation and on a warm
cache. Each set is planned by tallyman onto one BD and written by kilnwrite first.
unspool makes every file durable before it reports it and 7z does not, so `7z x` followed
by a sync of the target's file system stands beside it as the like-for-like yardstick.
Every run starts with nothing left to write from the run before, and the programs take
turns, each round starting with the next one; each figure is the best of its runs.

Usage: restore_bench.py [--bin build/bin] [--small-files 50000] [--large-files 3]
                        [--large-mib 512] [--runs 3] [--keep DIR]
Goal: no slower than 7z x, within 1.3x of cp -r.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from datasets import add_arguments, drive_workspace, record, timed  # noqa: E402

CP_GOAL = 1.3
BD_SIZE = 23841 * 1048576
TITLE = "20240131235959-Bench"


def write_utf16(path, lines):
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le"))


def burn(bins, env, folder, work):
    """Plans the folder onto one disc, writes it into the virtual drive, returns its image."""
    plan = os.path.join(work, "plan")
    shutil.rmtree(plan, ignore_errors=True)
    os.makedirs(plan)
    job = os.path.join(plan, TITLE + ".txt")
    write_utf16(job, ["DiscTitle = " + TITLE, "Label = " + TITLE, "Disc = BD", "Speed = MAX",
                      "DiscSize = %d" % BD_SIZE, "SplitFile = NO", "IndexFile = YES",
                      "IndexFileName = %s.db" % TITLE, "AddIndexFile = YES",
                      "FileSystem = UDF", "ArchivePath = " + folder])
    discs = subprocess.run([os.path.join(bins, "tallyman"), "--target", plan, "--source", job],
                           env=env).returncode
    if discs != 1:
        sys.exit("tallyman planned %d discs, expected one" % discs)
    simdrive = os.path.join(bins, "simdrive")
    subprocess.run([simdrive, "insert", "bench", "--blank", "18"], check=True, env=env)
    subprocess.run([os.path.join(bins, "kilnwrite"), "--source",
                    os.path.join(plan, TITLE + "001.txt"), "--target", "sim:bench"],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    return os.path.join(env["LODESTACK_HOME"], "Drives", "bench", "disc.img")


def fresh(folder):
    """Removes what a previous run left in folder and writes out everything pending, so
    no run pays for the one before it."""
    shutil.rmtree(folder, ignore_errors=True)
    os.sync()


def time_unspool(bins, env, work):
    restored = os.path.join(work, "restored")
    fresh(restored)
    description = os.path.join(work, "Restore.txt")
    write_utf16(description, ["RestoreItem = SpecialPath", "RestorePath = " + restored,
                              "Combine = Yes", "TempPath = " + os.path.join(work, "segments"),
                              "RestoreOption = OverWrite"])
    return timed([os.path.join(bins, "unspool"), "--source", description,
                  "--target", "sim:bench"], env)


def time_7z(image, work, durable=False):
    out = os.path.join(work, "7z")
    fresh(out)
    start = time.perf_counter()
    timed(["7z", "x", "-y", "-o" + out, image])
    if durable:
        subprocess.run(["sync", "--file-system", out], check=True)
    return time.perf_counter() - start


def time_cp(folder, work):
    out = os.path.join(work, "cp")
    fresh(out)
    return timed(["cp", "-r", folder, out])


def bench_set(name, folder, bins, env, work, runs):
    image = burn(bins, env, folder, work)
    measures = [lambda: time_unspool(bins, env, work), lambda: time_7z(image, work),
                lambda: time_7z(image, work, durable=True), lambda: time_cp(folder, work)]
    # In rounds, each starting one later, so a drift in the machine's state (the page
    # cache filling, another program's writeback) falls on every program alike.
    times = [[] for _ in measures]
    for run in range(runs):
        for turn in range(len(measures)):
            which = (run + turn) % len(measures)
            times[which].append(measures[which]())
    ours, seven, seven_synced, cp = (min(each) for each in times)
    good = ours <= seven and ours <= CP_GOAL * cp
    print("%-6s unspool %6.2fs  7z x %6.2fs  7z x + sync %6.2fs  cp -r %6.2fs  "
          "| %4.2fx 7z  %4.2fx 7z+sync  %4.2fx cp  %s"
          % (name, ours, seven, seven_synced, cp, ours / seven, ours / seven_synced, ours / cp,
             "ok" if good else "BELOW GOAL"))
    record("unspool restore, %s" % name, ours,
           [("7z x", seven), ("7z x + sync", seven_synced), ("cp -r", cp)],
           "%.2fx 7z, %.2fx 7z+sync, %.2fx cp" % (ours / seven, ours / seven_synced, ours / cp),
           "<= 1.0x 7z, <= %.1fx cp" % CP_GOAL, good)
    subprocess.run([os.path.join(bins, "simdrive"), "take", "bench",
                    os.path.join(work, "taken.img")], check=True, env=env)
    return good


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__),
                                                      "..", "..", "build", "bin"))
    add_arguments(parser)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep", help="generate into (and keep) this folder")
    args = parser.parse_args()
    bins = os.path.abspath(args.bin)
    sets = ("small", "large", "mixed")
    with drive_workspace(bins, "unspool-bench-", args.keep, args, sets) as (work, env, data):
        good = all([bench_set(name, os.path.join(data, name), bins, env, work, args.runs)
                    for name in sets])
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
