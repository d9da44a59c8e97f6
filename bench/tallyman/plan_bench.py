#!/usr/bin/env python3
"""Times tallyman planning a tree of small files with the index on, against the plain
tools doing the least the same job needs: a `find` walk of the tree plus a bulk SQLite
insert of the same rows. Both run in the same invocation, on a warm cache. Then times
the same plan with every report delivered to a receiving window (`busctl listen`)
against the plan without a caller, and splitting one large file into segments against
`cat` of the same file into the target.

Usage: plan_bench.py [--program build/bin/tallyman] [--files 50000] [--tree DIR] [--runs 3]
                     [--split-mib 512] [--report-files 20000]
--tree DIR plans that folder; it is generated there first when it does not exist yet, so
a large set (1,000,000 files) is made once and reused.
"""
import argparse
import os
import resource
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from datasets import record, run_measured  # noqa: E402

GOAL = 1.5
REPORTS_GOAL = 2.0
SPLIT_GOAL = 1.1
PEAK_GOAL_MIB = 300
FILE_INFO_SCHEMA = ("CREATE TABLE FileInfo (\n\trow_num INTEGER DEFAULT 0 PRIMARY KEY,\n"
                    "\tFilePath VARCHAR(256),\n\tFileName VARCHAR(256),\n\tFileType VARCHAR(64),\n"
                    "\tFileSize INTEGER DEFAULT 0,\n\tDiscIndex INTEGER DEFAULT 0,\n"
                    "\tFileDateTime DATETIME\n)")


def generate_tree(root, files):
    """Deterministic: 100 files per folder, folders two levels deep, 1 to 4 KiB each."""
    per_folder = 100
    for n in range(files):
        folder = os.path.join(root, "set%03d" % (n // (per_folder * 20)),
                              "dir%02d" % ((n // per_folder) % 20))
        if n % per_folder == 0:
            os.makedirs(folder, exist_ok=True)
        size = 1024 + (n * 7919) % 3072
        with open(os.path.join(folder, "file%05d.dat" % n), "wb") as out:
            out.write(bytes([n % 251]) * size)


def write_job(path, tree, disc_size=4482 * 1048576):
    lines = ["DiscTitle = 20240131235959-Bench", "Label = 20240131235959-Bench", "Disc = DVD",
             "Speed = MAX", "DiscSize = %d" % disc_size, "SplitFile = YES",
             "FileLessNoSplit = 0", "DiscSpaceLessNoSplit = 0", "IndexFile = YES",
             "IndexFileName = 20240131235959-Bench.db", "AddIndexFile = YES", "FileSystem = UDF",
             "ArchivePath = " + tree]
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le"))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def time_tallyman(program, job, target, caller=None, env=None):
    """Wall seconds, CPU seconds and peak memory (MiB) of one planning run."""
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    command = [program, "--target", target, "--source", job]
    if caller:
        command += ["--caller", caller]
    cpu = children_cpu()
    elapsed, peak, status = run_measured(command, env)
    if status < 1:
        sys.exit("tallyman planned nothing (exit code %d)" % status)
    return elapsed, children_cpu() - cpu, peak


def time_find(tree):
    cpu, start = children_cpu(), time.perf_counter()
    listing = subprocess.run(["find", tree, "-type", "f", "-printf", "%h\t%f\t%s\t%T@\n"],
                             check=True, capture_output=True).stdout
    return (time.perf_counter() - start, children_cpu() - cpu), listing


def rows_from(listing):
    rows = []
    for number, line in enumerate(listing.decode("utf-8", "surrogateescape").splitlines(), 1):
        folder, name, size, mtime = line.split("\t")
        kind = name.rsplit(".", 1)[1] if "." in name else ""
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(int(float(mtime))))
        rows.append((number, folder.lstrip("/"), name, kind, int(size), 1, stamp))
    return rows


def time_insert(rows, database):
    if os.path.exists(database):
        os.remove(database)
    cpu, start = time.process_time(), time.perf_counter()
    db = sqlite3.connect(database, isolation_level=None)
    db.execute(FILE_INFO_SCHEMA)
    db.execute("BEGIN")
    db.executemany("INSERT INTO FileInfo(row_num, FilePath, FileName, FileType, FileSize, "
                   "DiscIndex, FileDateTime) VALUES (?, ?, ?, ?, ?, ?, ?)", rows)
    db.execute("COMMIT")
    db.close()
    return time.perf_counter() - start, time.process_time() - cpu


def bench_split(program, work, mib, runs):
    """Splitting streams the file once; cat of the same file is the yardstick."""
    big = os.path.join(work, "big", "big.iso")
    os.makedirs(os.path.dirname(big))
    block = os.urandom(1 << 20)
    with open(big, "wb") as out:
        for _ in range(mib):
            out.write(block)
        # On disk before timing: its write-back would otherwise land in the first runs.
        out.flush()
        os.fsync(out.fileno())
    job = os.path.join(work, "split.txt")
    write_job(job, big, disc_size=(mib // 5 + 1) * 1048576)
    target = os.path.join(work, "split-target")
    split_times, copy_times = [], []

    def split():
        split_times.append(time_tallyman(program, job, target)[0])
        shutil.rmtree(target)

    def copy():
        os.makedirs(target)
        start = time.perf_counter()
        with open(os.path.join(target, "copy"), "wb") as out:
            subprocess.run(["cat", big], stdout=out, check=True)
        copy_times.append(time.perf_counter() - start)
        shutil.rmtree(target)

    # Alternating which goes first, so neither always meets the other's leftovers.
    for run in range(runs):
        for measure in ((split, copy) if run % 2 == 0 else (copy, split)):
            measure()
    split_time, copy_time = statistics.median(split_times), statistics.median(copy_times)
    ratio = split_time / copy_time
    print("split %d MiB:        %.3f s" % (mib, split_time))
    print("cat of the same file: %.3f s" % copy_time)
    print("ratio:                %.2fx" % ratio)
    record("tallyman: split a %d MiB file" % mib, split_time, [("cat into target", copy_time)],
           "%.2fx cat" % ratio, "<= %.1fx" % SPLIT_GOAL, ratio <= SPLIT_GOAL)


def bench_reports(program, work, files, runs):
    """The same plan with every report delivered to a listening window, against no caller."""
    tree = os.path.join(work, "report-tree")
    generate_tree(tree, files)
    job = os.path.join(work, "reports.txt")
    write_job(job, tree)
    target = os.path.join(work, "report-target")
    bins = os.path.dirname(program)
    env = dict(os.environ, LODESTACK_RUNTIME_DIR=os.path.join(work, "run"))
    os.makedirs(env["LODESTACK_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    title = "Bench reports"
    listener = subprocess.Popen([os.path.join(bins, "busctl"), "listen", title],
                                env=env, stdout=subprocess.DEVNULL)
    try:
        while subprocess.run([os.path.join(bins, "busctl"), "find", title], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            time.sleep(0.05)
        # Alternating, so a change in the machine's load falls on both alike.
        alone_times, heard_times = [], []
        for run in range(runs):
            measures = ((alone_times, None), (heard_times, title))
            for times, caller in (measures if run % 2 == 0 else measures[::-1]):
                times.append(time_tallyman(program, job, target, caller, env)[0])
        alone, heard = statistics.median(alone_times), statistics.median(heard_times)
    finally:
        listener.terminate()
        listener.wait()
    ratio = heard / alone
    print("%d files with reports: %.3f s, without: %.3f s, ratio %.2fx" %
          (files, heard, alone, ratio))
    record("tallyman: %d files, every report delivered" % files, heard,
           [("same plan, no caller", alone)], "%.2fx" % ratio, "<= %.1fx" % REPORTS_GOAL,
           ratio <= REPORTS_GOAL)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(here, "..", "..", "build", "bin", "tallyman"))
    parser.add_argument("--files", type=int, default=50000)
    parser.add_argument("--tree", help="plan this folder (generated there when missing)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--split-mib", type=int, default=512, help="0 skips the split timing")
    parser.add_argument("--report-files", type=int, default=20000,
                        help="0 skips the timing with reports delivered")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tallyman-bench-")
    try:
        tree = os.path.abspath(args.tree) if args.tree else os.path.join(work, "tree")
        if not os.path.isdir(tree):
            generate_tree(tree, args.files)
        job = os.path.join(work, "20240131235959-Bench.txt")
        write_job(job, tree)
        target = os.path.join(work, "target")
        time_find(tree)  # warm the cache for both sides

        planned, walked, inserted = [], [], []
        for _ in range(args.runs):
            planned.append(time_tallyman(os.path.abspath(args.program), job, target))
            find_time, listing = time_find(tree)
            rows = rows_from(listing)
            walked.append(find_time)
            inserted.append(time_insert(rows, os.path.join(work, "baseline.db")))

        def median(samples, which):
            return statistics.median(sample[which] for sample in samples)

        print("files:                %d" % len(rows))
        print("                      wall      cpu")
        for name, samples in (("tallyman (index on)", planned), ("find walk", walked),
                              ("bulk SQLite insert", inserted)):
            print("%-21s %.3f s   %.3f s" % (name + ":", median(samples, 0), median(samples, 1)))
        ratios = [median(planned, which) / (median(walked, which) + median(inserted, which))
                  for which in (0, 1)]
        print("ratio:                %.2fx    %.2fx  (goal: within %.1fx of the sum)"
              % (ratios[0], ratios[1], GOAL))
        ratio = ratios[0]
        peak = max(sample[2] for sample in planned)
        print("tallyman peak memory: %.0f MiB" % peak)
        record("tallyman: plan %d files, index on" % len(rows), median(planned, 0),
               [("find", median(walked, 0)), ("bulk insert", median(inserted, 0))],
               "%.2fx find+insert" % ratio, "<= %.1fx, <= %d MiB" % (GOAL, PEAK_GOAL_MIB),
               ratio <= GOAL and peak <= PEAK_GOAL_MIB, peak)
        if args.report_files > 0:
            bench_reports(os.path.abspath(args.program), work, args.report_files, args.runs)
        if args.split_mib > 0:
            bench_split(os.path.abspath(args.program), work, args.split_mib, args.runs)
        return 0 if ratio <= GOAL else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
