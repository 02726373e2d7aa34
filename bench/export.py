#!/usr/bin/python3
"""Benchmark of `parlovex-cli export`: for every size N it generates an ICQ 2003b table, an XML
tree and a QIP folder of N messages (C contacts over M months) with parlovex-gen, exports each
into each format (html, text, json) on a fresh target, and prints seconds, messages per second,
peak memory (beside the runs' limit: twice the table's size + 64 MiB) and the files and bytes
written; then the cost per message at the largest size against the smallest.

  bench/export.py --build BUILD_DIR [--sizes 100000,1000000] [--contacts 200] [--months 60]
                  [--sources table,xml,qip] [--formats html,text,json] [--work DIR]

bench/bench.sh builds a Release tree; the same tree serves here (targets parlovex-cli and
parlovex-gen).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time


def timed(cmd, env):
    """Runs cmd under /usr/bin/time -v; returns (wall seconds, peak RSS in KiB, exit code, err)."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + cmd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return seconds, int(match.group(1)) if match else 0, proc.returncode, proc.stderr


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
    args = ap.parse_args()

    cli = os.path.join(args.build, "cli", "parlovex-cli")
    gen = os.path.join(args.build, "bench", "parlovex-gen")
    for tool in (cli, gen):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build targets parlovex-cli parlovex-gen")
    env = dict(os.environ, LC_ALL="C.UTF-8", APPDATA=os.path.join(args.work, "appdata"))
    os.makedirs(env["APPDATA"], exist_ok=True)

    rows = []
    sizes = [int(s) for s in args.sizes.split(",")]
    for n in sizes:
        base = os.path.join(args.work, str(n))
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(base)
        common = ["--rows", str(n), "--contacts", str(args.contacts), "--months", str(args.months)]
        sources = {}
        wanted = args.sources.split(",")
        if "table" in wanted:
            subprocess.run([gen, "table"] + common + ["--out", os.path.join(base, "table")],
                           check=True)
            sources["table"] = os.path.join(base, "table", "Messages12345678.dbf")
        for kind in ("xml", "qip"):
            if kind in wanted:
                subprocess.run([gen, kind] + common + [
                    "--source", os.path.join(base, kind), "--target",
                    os.path.join(base, kind + "-unused")], check=True)
                shutil.rmtree(os.path.join(base, kind + "-unused"), ignore_errors=True)
                sources[kind] = os.path.join(base, kind)
        table = sources.get("table")
        limit = (2 * (os.path.getsize(table) + os.path.getsize(table[:-4] + ".fpt")) / 2**20 + 64
                 if table else float("nan"))
        for kind, source in sources.items():
            for fmt in args.formats.split(","):
                target = os.path.join(base, f"out-{kind}-{fmt}")
                shutil.rmtree(target, ignore_errors=True)
                seconds, rss, code, err = timed(
                    [cli, "export", "--source", source, "--target", target, "--format", fmt], env)
                if code not in (0, 1):
                    sys.exit(f"export {kind} {fmt} at {n} failed with {code}:\n{err}")
                files, size = written(target)
                rows.append((kind, fmt, n, seconds, rss / 1024.0, limit, files, size / 2**20, code))
                print(f"{kind:5} {fmt:4} N={n:>8} {seconds:8.2f} s {n / seconds:12.0f} msg/s "
                      f"{rss / 1024.0:8.1f} MiB (limit {limit:.0f})  {files} files "
                      f"{size / 2**20:.1f} MiB  exit {code}", flush=True)
                shutil.rmtree(target, ignore_errors=True)

    print()
    print("| source | format | N | seconds | messages/s | peak MiB | memory limit MiB "
          "| files | MiB written | exit |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r[0]} | {r[1]} | {r[2]:,} | {r[3]:.2f} | {r[2] / r[3]:,.0f} | {r[4]:.1f} | "
              f"{r[5]:.0f} | {r[6]:,} | {r[7]:.1f} | {r[8]} |")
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
