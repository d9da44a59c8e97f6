#!/usr/bin/env python3
"""Runs the C++ benchmark programs and turns what they print into rows of the
bench/run-all table: the bus burst into a Qt window (time per report, the event
loop's longest gap), opening a large job's details against the sqlite3 shell, the
quarry search over many jobs, and an archive job receiving planner reports. A program
that was not built is named and skipped.

Usage: programs_bench.py [--bin build/bin] [--bench-bin build/bench] [--keep DIR] [--quick]
"""
import argparse
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from datasets import record  # noqa: E402

# The window must stay responsive while the reports pour in: a gap a person would
# notice as a frozen window misses the goal.
GAP_GOAL_MS = 100.0


def run(program, arguments, env=None):
    """The program's standard output, or None when it is missing or failed to run."""
    if not os.path.exists(program):
        print("%s: not built, skipped" % os.path.basename(program), file=sys.stderr)
        return None
    result = subprocess.run([program, *arguments], env=env, capture_output=True, text=True)
    sys.stderr.write(result.stdout)
    if result.returncode not in (0, 1):  # 1: ran, goal missed
        print("%s failed (%d): %s" % (program, result.returncode, result.stderr[-500:]),
              file=sys.stderr)
        return None
    return result.stdout


def number(pattern, text):
    found = re.search(pattern, text)
    return float(found.group(1)) if found else None


def bus_burst(args, env):
    reports = 10000 if args.quick else 100000
    out = run(os.path.join(args.bin, "bus_burst_bench"), [str(reports)], env)
    if out is None:
        return
    total = number(r"total ([\d.]+) s", out)
    per_report = number(r"([\d.]+) us per report", out)
    gap = number(r"longest event-loop gap ([\d.]+) ms", out)
    if None in (total, per_report, gap):
        return
    record("bus burst of %d reports into a Qt window" % reports, total, [],
           "%.1f us per report, longest gap %.1f ms" % (per_report, gap),
           "gap <= %.0f ms" % GAP_GOAL_MS, gap <= GAP_GOAL_MS)


def catalogue_details(args, env):
    files = 100000 if args.quick else 1000000
    keep = os.path.join(args.keep, "catalogue-%d" % files)
    out = run(os.path.join(args.bin, "catalogue_details_bench"),
              ["--files", str(files), "--runs", "1" if args.quick else "3", "--keep", keep], env)
    if out is None:
        return
    sqlite = number(r"sqlite3 select \* from FileInfo: ([\d.]+) s", out)
    details = number(r"job details ready \(\d+ folders\): ([\d.]+) s", out)
    ratio = number(r"ratio ([\d.]+)", out)
    if None in (sqlite, details, ratio):
        return
    record("catalogue: details of a %d-file job" % files, details, [("sqlite3 select", sqlite)],
           "%.2fx sqlite3" % ratio, "<= 1.5x", ratio <= 1.5)


def quarry_search(args, env):
    jobs, per_job = (10, 50000) if args.quick else (100, 50000)
    keep = os.path.join(args.keep, "quarry-%dx%d" % (jobs, per_job))
    out = run(os.path.join(args.bin, "quarry_search_bench"),
              ["--jobs", str(jobs), "--files-per-job", str(per_job), "--runs",
               "1" if args.quick else "3", "--keep", keep], env)
    if out is None:
        return
    for label, hits, seconds, goal in re.findall(
            r"^(.+): (\d+) files found in ([\d.]+) s \(goal < ([\d.]+) s\)", out, re.M):
        record("quarry search of %d files, %s" % (jobs * per_job, label), float(seconds), [],
               "%s found" % hits, "< %s s" % goal, float(seconds) < float(goal))


def archive_reports(args, env):
    files = 20000 if args.quick else 1000000
    program = os.path.join(args.bench_bin, "archive_job_report_rate_bench")
    out = run(program, ["--benchmark_format=json"],
              dict(env, ARCHIVE_BENCH_FILES=str(files)))
    if out is None:
        return
    try:
        result = json.loads(out[out.index("{"):])["benchmarks"][0]
    except (ValueError, KeyError, IndexError):
        return
    gap, idle = result["longest_gap_ms"], result["idle_longest_gap_ms"]
    record("archive job receiving %d planner reports" % files,
           result["real_time"] / {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1}[result["time_unit"]],
           [], "%.0f reports/s, longest gap %.1f ms (idle %.1f ms)"
           % (result["reports_per_s"], gap, idle),
           "gap <= %.0f ms" % GAP_GOAL_MS, gap <= GAP_GOAL_MS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    parser.add_argument("--bench-bin", default=os.path.join(here, "..", "build", "bench"))
    parser.add_argument("--keep", default="/tmp/lodestack-bench")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.keep, exist_ok=True)
    runtime = os.path.join(args.keep, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LODESTACK_RUNTIME_DIR=runtime,
               LODESTACK_HOME=os.path.join(args.keep, "home"))
    for bench in (bus_burst, catalogue_details, quarry_search, archive_reports):
        bench(args, env)
    return 0


if __name__ == "__main__":
    sys.exit(main())
