#!/usr/bin/env python3
"""A job of 1,000,000 files end to end on one virtual BD: tallyman plans it (index and
checksum list on), kilnwrite writes it, unspool restores it. Each step's wall time and
peak memory, against the same bytes moved by plain tools: `cat` of every source into one
file for the write, `cp -r` of the sources followed by a sync for the restore (unspool
makes its files durable). The restored tree must hold every file with its bytes' total.

What this holds the programs to is scale, not speed: against its yardstick, a step at a
million files may stand at most SCALE_GOAL times where it stands at a twentieth of that,
so no step grows faster than the plain tools do (the small run goes first and sets the
pace; on a machine whose page cache slows down as it fills, the tools slow down too).

Usage: job_bench.py [--bin build/bin] [--tree DIR] [--files 1000000] [--work DIR]
The tree is generated once (as plan_bench.py generates it) and reused.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "tallyman"))
from datasets import record, run_measured  # noqa: E402
from plan_bench import generate_tree  # noqa: E402

TITLE = "20240131235959-Million"
BD_SIZE = 25025314816
SCALE_GOAL = 1.5
FILES_PER_SET = 2000  # generate_tree's top folders


def write_utf16(path, lines):
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le"))


def sources(tree, files):
    """The top folders holding the first `files` files."""
    return [os.path.join(tree, "set%03d" % n) for n in range(-(-files // FILES_PER_SET))]


def run_step(name, command, env):
    seconds, peak, status = run_measured(command, env)
    print("%-8s %8.2f s  %7.0f MiB" % (name, seconds, peak or 0), flush=True)
    return seconds, peak, status


def run_job(bins, folders, work):
    """(seconds, peak MiB) of plan, write and restore, and the restored folder."""
    shutil.rmtree(work, ignore_errors=True)
    plan, home, run = (os.path.join(work, name) for name in ("plan", "home", "run"))
    os.makedirs(plan)
    os.makedirs(run, mode=0o700)
    env = dict(os.environ, LODESTACK_HOME=home, LODESTACK_RUNTIME_DIR=run)
    job = os.path.join(plan, TITLE + ".txt")
    write_utf16(job, ["DiscTitle = " + TITLE, "Label = " + TITLE, "Disc = BD", "Speed = MAX",
                      "DiscSize = %d" % BD_SIZE, "SplitFile = YES", "IndexFile = YES",
                      "IndexFileName = %s.db" % TITLE, "AddIndexFile = YES",
                      "FileSystem = UDF", "Checksums = YES"]
                + ["ArchivePath = " + folder for folder in folders])
    steps = {}
    seconds, peak, discs = run_step("plan", [os.path.join(bins, "tallyman"), "--target", plan,
                                             "--source", job], env)
    if discs != 1:
        sys.exit("tallyman planned %d discs, expected one" % discs)
    steps["plan"] = (seconds, peak)
    simdrive = os.path.join(bins, "simdrive")
    for command in (["create", "bench"], ["speed", "bench", "fast"],
                    ["insert", "bench", "--blank", "18"]):
        subprocess.run([simdrive, *command], check=True, env=env, stdout=subprocess.DEVNULL)
    steps["write"] = run_step("write", [os.path.join(bins, "kilnwrite"), "--source",
                                        os.path.join(plan, TITLE + "001.txt"),
                                        "--target", "sim:bench"], env)[:2]
    restored = os.path.join(work, "restored")
    description = os.path.join(work, "Restore.txt")
    write_utf16(description, ["RestoreItem = SpecialPath", "RestorePath = " + restored,
                              "Combine = Yes", "TempPath = " + os.path.join(work, "segments"),
                              "RestoreOption = OverWrite"])
    os.sync()
    steps["restore"] = run_step("restore", [os.path.join(bins, "unspool"), "--source",
                                            description, "--target", "sim:bench"], env)[:2]
    return steps, restored


def tree_totals(folders):
    """Number of files and their bytes under the folders."""
    count = size = 0
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                count += 1
                size += os.lstat(os.path.join(base, name)).st_size
    return count, size


def timed(run):
    os.sync()
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def yardsticks(folders, work):
    """Seconds of the plain tools doing each step's reading and writing over the same
    sources: a find that stats every file, cat into one file, cp -r and a sync."""
    target = os.path.join(work, "yardstick")
    os.makedirs(target, exist_ok=True)
    find = ["find", *folders, "-type", "f"]

    def cat_into_one_file():
        listing = subprocess.run([*find, "-print0"], check=True, capture_output=True).stdout
        with open(os.path.join(target, "all.bin"), "wb") as out:
            subprocess.run(["xargs", "-0", "cat"], input=listing, check=True, stdout=out)

    def copy_and_sync():
        subprocess.run(["cp", "-r", *folders, target], check=True)
        subprocess.run(["sync", "--file-system", target], check=True)

    sticks = {"plan": ("find -printf %s", timed(lambda: subprocess.run(
        [*find, "-printf", "%s\\n"], check=True, stdout=subprocess.DEVNULL)))}
    sticks["write"] = ("cat into one file", timed(cat_into_one_file))
    shutil.rmtree(target)
    os.makedirs(target)
    sticks["restore"] = ("cp -r + sync", timed(copy_and_sync))
    shutil.rmtree(target)
    return sticks


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--tree", default="/tmp/lodestack-bench/plan-1m")
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--work", default="/tmp/lodestack-bench/million-job")
    args = parser.parse_args()
    if args.files < 2 * FILES_PER_SET:
        parser.error("--files must be at least %d: the smaller job takes whole top folders"
                     % (2 * FILES_PER_SET))
    bins = os.path.abspath(args.bin)
    if not os.path.isdir(args.tree):
        print("generating %d files into %s" % (args.files, args.tree), flush=True)
        generate_tree(args.tree, args.files)
    scales, whole = {}, True
    for files in (args.files // 20, args.files):
        folders = sources(args.tree, files)
        expected = tree_totals(folders)  # whole top folders: at least `files`
        files = expected[0]
        print("%d files" % files, flush=True)
        steps, restored = run_job(bins, folders, args.work)
        got = tree_totals([restored])
        # The index database goes onto the disc with the files and comes back too.
        index = os.path.join(args.work, "plan", TITLE + ".db")
        if got != (expected[0] + 1, expected[1] + os.path.getsize(index)):
            whole = False
            print("restored %d files, %d bytes; expected %d, %d and the index" % (*got, *expected))
        shutil.rmtree(args.work, ignore_errors=True)
        sticks = yardsticks(folders, args.work)
        for step, (name, seconds) in sticks.items():
            print("%-8s %8.2f s  (%s)" % ("", seconds, name))
        scales[files] = {step: (*steps[step], *sticks[step]) for step in steps}
    small, large = sorted(scales)
    for step in ("plan", "write", "restore"):
        seconds, peak, stick, stick_seconds = scales[large][step]
        ratio = seconds / stick_seconds
        small_ratio = scales[small][step][0] / scales[small][step][3]
        record("%s of a %d-file job" % (step, large), seconds, [(stick, stick_seconds)],
               "%.2fx %s (%.2fx at %d files)" % (ratio, stick.split()[0], small_ratio, small)
               + ("" if whole else ", files missing"),
               "<= %.1fx its ratio at %d" % (SCALE_GOAL, small),
               whole and ratio <= SCALE_GOAL * small_ratio, peak)


if __name__ == "__main__":
    main()
