#!/usr/bin/python3
"""A/B timing of two parlovex-cli builds on the same inputs.

Generates the benchmark's inputs once (parlovex-gen of build B), then times each run of both
programs in turn (A B A B ...) on a fresh copy of its target, and checks that both leave the same
files. Extra arguments for B (e.g. --progress) show what a feature costs. Prints the median wall,
user and system seconds and peak memory (maximum resident set) per run and program.

  bench/ab.py --a OLD_BUILD --b NEW_BUILD [--b-args=--progress] [--size 1000000] [--repeat 3]
              [--nosync] [--work DIR]
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

RUNS = ["convert-dbf-xml", "convert-dbf-qip", "merge-xml", "merge-qip", "convert-xml-qip",
        "convert-qip-xml"]


def timed(cmd, env, stderr_path):
    """Wall, user and system seconds, peak memory in MiB and exit code of one run."""
    with open(stderr_path, "wb") as err, open(os.devnull, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    return (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss / 1024.0,
            os.waitstatus_to_exitcode(status))


def same_tree(a, b):
    # The run journal records each run's own time and temporary names: no output of the run.
    cmp = filecmp.dircmp(a, b, ignore=[".parlovex"])
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--a", required=True, help="build folder of program A (before)")
    ap.add_argument("--b", required=True, help="build folder of program B (after)")
    ap.add_argument("--b-args", default="", help="extra arguments of B, blank separated")
    ap.add_argument("--size", type=int, default=1000000)
    ap.add_argument("--contacts", type=int, default=200)
    ap.add_argument("--months", type=int, default=60)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--nosync", action="store_true", help="LD_PRELOAD B's libparlovex-nosync.so")
    ap.add_argument("--work", default="/tmp/parlovex-ab")
    ap.add_argument("--runs", default=",".join(RUNS))
    args = ap.parse_args()

    progs = {"A": os.path.join(args.a, "cli", "parlovex-cli"),
             "B": os.path.join(args.b, "cli", "parlovex-cli")}
    gen = os.path.join(args.b, "bench", "parlovex-gen")
    extra = {"A": [], "B": args.b_args.split()}
    env = dict(os.environ, LC_ALL="C.UTF-8", APPDATA=os.path.join(args.work, "appdata"))
    if args.nosync:
        env["LD_PRELOAD"] = os.path.join(args.b, "bench", "libparlovex-nosync.so")
    os.makedirs(env["APPDATA"], exist_ok=True)

    base = os.path.join(args.work, str(args.size))
    if not os.path.exists(os.path.join(base, "done")):
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(base)
        common = ["--rows", str(args.size), "--contacts", str(args.contacts),
                  "--months", str(args.months)]
        subprocess.run([gen, "table"] + common + ["--out", os.path.join(base, "table")],
                       check=True, stdout=subprocess.DEVNULL)
        for kind in ("xml", "qip"):
            subprocess.run([gen, kind] + common +
                           ["--source", os.path.join(base, kind + "-source"),
                            "--target", os.path.join(base, kind + "-target")],
                           check=True, stdout=subprocess.DEVNULL)
        open(os.path.join(base, "done"), "w").close()
    table = os.path.join(base, "table", "Messages12345678.dbf")

    results = {}
    for run in args.runs.split(","):
        for rep in range(args.repeat):
            for who in ("A", "B"):
                target = os.path.join(base, f"out-{run}-{who}")
                shutil.rmtree(target, ignore_errors=True)
                if run.startswith("merge"):
                    kind = run.split("-")[1]
                    shutil.copytree(os.path.join(base, kind + "-target"), target)
                    cmd = [progs[who], run, "--source", os.path.join(base, kind + "-source"),
                           "--target", target]
                elif run in ("convert-xml-qip", "convert-qip-xml"):
                    os.makedirs(target)
                    cmd = [progs[who], run, "--source",
                           os.path.join(base, run.split("-")[1] + "-source"), "--target", target]
                else:
                    os.makedirs(target)
                    cmd = [progs[who], run, "--dbf", table, "--target", target]
                if run.endswith("qip"):
                    cmd += ["--user-name", "Me"]
                cmd += extra[who]
                wall, user, system, rss, code = timed(cmd, env,
                                                      os.path.join(base, f"err-{who}.txt"))
                if code != 0:
                    sys.exit(f"{who} {run} exit {code}")
                results.setdefault((run, who), []).append((wall, user, system, rss))
                print(f"{run:16} {who} #{rep}: {wall:7.2f} s wall {user:7.2f} user "
                      f"{system:6.2f} sys {rss:8.1f} MiB", flush=True)
        a = os.path.join(base, f"out-{run}-A")
        b = os.path.join(base, f"out-{run}-B")
        print(f"{run:16} same files: {same_tree(a, b)}", flush=True)
        shutil.rmtree(a, ignore_errors=True)
        shutil.rmtree(b, ignore_errors=True)

    print()
    print(f"| run (N = {args.size:,}) | A wall s | B wall s | A user+sys s | B user+sys s "
          f"| B/A user+sys | A peak MiB | B peak MiB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for run in args.runs.split(","):
        med = {}
        for who in ("A", "B"):
            r = results[(run, who)]
            med[who] = (statistics.median(x[0] for x in r),
                        statistics.median(x[1] + x[2] for x in r),
                        statistics.median(x[3] for x in r))
        print(f"| {run} | {med['A'][0]:.2f} | {med['B'][0]:.2f} | {med['A'][1]:.2f} | "
              f"{med['B'][1]:.2f} | {med['B'][1] / med['A'][1]:.3f} | {med['A'][2]:.1f} | "
              f"{med['B'][2]:.1f} |")


if __name__ == "__main__":
    main()
