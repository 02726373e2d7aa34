#!/usr/bin/python3
"""Benchmark of `parlovex-cli export`: for every size N it generates an ICQ 2003b table, an XML
tree and a QIP folder of N messages (C contacts over M months) with parlovex-gen, exports each
into each format (html, text, json) on a fresh target, and prints seconds, CPU seconds, messages
per second, peak memory and the files and bytes written; then the cost per message at the largest
size against the smallest. With --compare BUILD_DIR the program of that build exports the same
sources too (in turn with the other, --repeat times each) and both archive trees are compared
byte for byte.

  bench/export.py --build BUILD_DIR [--compare OLD_BUILD_DIR] [--repeat 1]
                  [--sizes 100000,1000000] [--contacts 200] [--months 60]
                  [--sources table,xml,qip] [--formats html,text,json] [--work DIR]

bench/bench.sh builds a Release tree; the same tree serves here (targets parlovex-cli and
parlovex-gen). The export's goal: peak memory <= 300 MiB for every source and format.
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, env):
    """Runs cmd; returns (wall seconds, peak RSS in KiB, exit code, standard error, CPU seconds)."""
    with tempfile.TemporaryFile() as err, open(os.devnull, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        err.seek(0)
        text = err.read().decode(errors="replace")
    return (seconds, usage.ru_maxrss, os.waitstatus_to_exitcode(status), text,
            usage.ru_utime + usage.ru_stime)


def same_tree(a, b):
    """True when both folders hold the same files with the same bytes (the run journal aside)."""
    cmp = filecmp.dircmp(a, b, ignore=[".parlovex"])
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def written(folder):
    count, size = 0, 0
    for root, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if d != ".parlovex"]
        for name in names:
            count += 1
            size += os.path.getsize(os.path.join(root, name))
    return count, size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="a Release build folder")
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--contacts", type=int, default=200)
    ap.add_argument("--months", type=int, default=60)
    ap.add_argument("--sources", default="table,xml,qip")
    ap.add_argument("--formats", default="html,text,json")
    ap.add_argument("--work", default="/tmp/parlovex-bench-export")
    ap.add_argument("--compare", help="a build folder of another program to compare with")
    ap.add_argument("--repeat", type=int, default=1)
    args = ap.parse_args()

    cli = os.path.join(args.build, "cli", "parlovex-cli")
    gen = os.path.join(args.build, "bench", "parlovex-gen")
    old = os.path.join(args.compare, "cli", "parlovex-cli") if args.compare else None
    for tool in (cli, gen) + ((old,) if old else ()):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build targets parlovex-cli parlovex-gen")
    env = dict(os.environ, LC_ALL="C.UTF-8", APPDATA=os.path.join(args.work, "appdata"))
    os.makedirs(env["APPDATA"], exist_ok=True)

    rows = []
    sizes = [int(s) for s in args.sizes.split(",")]
    for n in sizes:
        # The inputs are generated once per size and shape, and kept for the next call.
        base = os.path.join(args.work, f"{n}-{args.contacts}-{args.months}")
        os.makedirs(base, exist_ok=True)
        common = ["--rows", str(n), "--contacts", str(args.contacts), "--months", str(args.months)]
        sources = {}
        wanted = args.sources.split(",")
        if "table" in wanted:
            if not os.path.exists(os.path.join(base, "table.done")):
                shutil.rmtree(os.path.join(base, "table"), ignore_errors=True)
                subprocess.run([gen, "table"] + common + ["--out", os.path.join(base, "table")],
                               check=True, stdout=subprocess.DEVNULL)
                open(os.path.join(base, "table.done"), "w").close()
            sources["table"] = os.path.join(base, "table", "Messages12345678.dbf")
        for kind in ("xml", "qip"):
            if kind in wanted:
                if not os.path.exists(os.path.join(base, kind + ".done")):
                    shutil.rmtree(os.path.join(base, kind), ignore_errors=True)
                    subprocess.run([gen, kind] + common + [
                        "--source", os.path.join(base, kind), "--target",
                        os.path.join(base, kind + "-unused")], check=True,
                        stdout=subprocess.DEVNULL)
                    shutil.rmtree(os.path.join(base, kind + "-unused"), ignore_errors=True)
                    open(os.path.join(base, kind + ".done"), "w").close()
                sources[kind] = os.path.join(base, kind)
        for kind, source in sources.items():
            for fmt in args.formats.split(","):
                programs = [("new", cli)] + ([("old", old)] if old else [])
                runs = {who: [] for who, _ in programs}
                for _ in range(args.repeat):
                    for who, program in programs:
                        target = os.path.join(base, f"out-{kind}-{fmt}-{who}")
                        shutil.rmtree(target, ignore_errors=True)
                        seconds, rss, code, err, cpu = timed(
                            [program, "export", "--source", source, "--target", target,
                             "--format", fmt], env)
                        if code not in (0, 1):
                            sys.exit(f"{who} export {kind} {fmt} at {n} failed with {code}:\n{err}")
                        runs[who].append((seconds, cpu, rss / 1024.0, code))
                        print(f"{who} {kind:5} {fmt:4} N={n:>8} {seconds:8.2f} s CPU {cpu:6.2f} s "
                              f"{rss / 1024.0:8.1f} MiB exit {code}", flush=True)
                target = os.path.join(base, f"out-{kind}-{fmt}-new")
                files, size = written(target)
                same = None
                if old:
                    same = same_tree(target, os.path.join(base, f"out-{kind}-{fmt}-old"))
                    print(f"{kind:5} {fmt:4} N={n:>8} same files: {same}", flush=True)
                med = {who: tuple(statistics.median(r[i] for r in runs[who]) for i in range(3))
                       for who in runs}
                rows.append((kind, fmt, n, med["new"][0], med["new"][2], med["new"][1], files,
                             size / 2**20, runs["new"][-1][3], med.get("old"), same))
                for who, _ in programs:
                    shutil.rmtree(os.path.join(base, f"out-{kind}-{fmt}-{who}"),
                                  ignore_errors=True)

    print()
    if old:
        print("| source | format | N | old s | new s | old CPU s | new CPU s | old peak MiB "
              "| new peak MiB | files | MiB written | same files |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
        for r in rows:
            print(f"| {r[0]} | {r[1]} | {r[2]:,} | {r[9][0]:.2f} | {r[3]:.2f} | {r[9][1]:.2f} | "
                  f"{r[5]:.2f} | {r[9][2]:.1f} | {r[4]:.1f} | {r[6]:,} | {r[7]:.1f} | {r[10]} |")
    else:
        print("| source | format | N | seconds | CPU s | messages/s | peak MiB | files "
              "| MiB written | exit |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for r in rows:
            print(f"| {r[0]} | {r[1]} | {r[2]:,} | {r[3]:.2f} | {r[5]:.2f} | {r[2] / r[3]:,.0f} | "
                  f"{r[4]:.1f} | {r[6]:,} | {r[7]:.1f} | {r[8]} |")
    if len(sizes) > 1:
        by = {(r[0], r[1], r[2]): r for r in rows}
        small, large = sizes[0], sizes[-1]
        print()
        for kind in sources:
            for fmt in args.formats.split(","):
                if (kind, fmt, small) in by and (kind, fmt, large) in by:
                    ratio = (by[(kind, fmt, large)][3] / large) / (by[(kind, fmt, small)][3] / small)
                    print(f"{kind} {fmt}: cost per message at {large:,} / at {small:,} = {ratio:.2f}")


if __name__ == "__main__":
    main()
