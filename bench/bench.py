#!/usr/bin/python3
"""Benchmark of the runs of parlovex-cli against two I/O floors and pgdbf.

For every size N it generates an ICQ 2003b table of N rows and XML and QIP trees of N messages
(C contacts over M months), times each run on a fresh copy of its target, and times the I/O floor:
reading the same input files and writing the same number of output files with the same byte
counts through plain buffered I/O. Prints seconds, messages per second, peak memory and the
ratio to the floor per run and size. Each run is repeated once on a fresh copy of its target with
fsync/fdatasync turned off (LD_PRELOAD of libparlovex-nosync.so), which separates the program's
own work from the disk waits of its protected writes; the floor never syncs. And once more with
--no-journal, against the disk space the run journal holds after the first run.

Two floors per run: the plain one (every output a new file, no charset work) and the honest one,
which does what no program can skip: outputs that replace existing files are written beside
them and renamed over them (on a copy of the target as it was before the run), and the QIP runs
pass as many bytes as they write once through glibc's iconv (windows-1250 to UTF-8). The file
system and its mount options are printed first (with "discard", every rename over an old file
waits for the freed blocks to be trimmed).

pgdbf (Debian's C converter of dBase tables to SQL text; bench/install-deps.sh installs it) reads
the same table once per size (`pgdbf -m TABLE.fpt TABLE.dbf > /dev/null`; the .dbf given a
zero-filled backlink area in its header, which pgdbf expects of such a table, see pgdbf_table):
the table runs' CPU time is printed against its CPU time. Where pgdbf is not installed the
benchmark says so.

The runs: convert-dbf-xml, convert-dbf-qip, merge-xml, merge-qip (into copies of generated
targets), convert-xml-qip and convert-qip-xml (the generated sources into empty targets).

  bench/bench.py --build BUILD_DIR [--sizes 10000,100000,1000000] [--contacts 200] [--months 60]
                 [--work DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time


def files_below(folder):
    out = {}
    for root, dirs, names in os.walk(folder):
        # The run journal is no output of the run's own.
        if ".parlovex" in dirs:
            dirs.remove(".parlovex")
        for name in names:
            path = os.path.join(root, name)
            st = os.stat(path)
            out[path] = (st.st_size, st.st_mtime_ns)
    return out


def timed(cmd, env=None, stdout=subprocess.DEVNULL):
    """Runs cmd under /usr/bin/time -v; returns (wall seconds, peak RSS in KiB, exit code,
    standard error, CPU seconds: user + system)."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + cmd, env=env, stdout=stdout,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    rss = int(match.group(1)) if match else 0
    cpu = sum(float(m) for m in
              re.findall(r"(?:User|System) time \(seconds\): ([0-9.]+)", proc.stderr))
    return seconds, rss, proc.returncode, proc.stderr, cpu


def file_system(folder):
    """The file system holding folder and its mount options, as findmnt tells them."""
    try:
        out = subprocess.run(["findmnt", "-T", folder, "-no", "SOURCE,FSTYPE,OPTIONS"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return out or "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown (findmnt failed)"


def pgdbf_table(table, folder):
    """A copy of the table that pgdbf reads: pgdbf takes a table of version 0x30 (Visual FoxPro)
    to have the 263-byte backlink area after its field list, which ICQ's tables (and the
    generated ones) lack. The copy has that area, zero-filled, and otherwise the same header and
    records; the memo file is read where it is. Returns the copy's name."""
    copy = os.path.join(folder, "pgdbf-" + os.path.basename(table))
    with open(table, "rb") as src:
        head = bytearray(src.read(32))
        if head[0] != 0x30:
            return table
        length = int.from_bytes(head[8:10], "little")
        src.seek(0)
        header = bytearray(src.read(length))
        header[8:10] = (length + 263).to_bytes(2, "little")
        with open(copy, "wb") as out:
            out.write(header)
            out.write(bytes(263))
            shutil.copyfileobj(src, out, 1 << 20)
    return copy


def journal_bytes(target):
    """Disk space the run journal of a target holds (blocks of every file in it)."""
    total = 0
    for root, _, names in os.walk(os.path.join(target, ".parlovex")):
        for name in names:
            total += os.lstat(os.path.join(root, name)).st_blocks * 512
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="a Release build folder")
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--contacts", type=int, default=200)
    ap.add_argument("--months", type=int, default=60)
    ap.add_argument("--work", default="/tmp/parlovex-bench")
    ap.add_argument("--runs", default="convert-dbf-xml,convert-dbf-qip,merge-xml,merge-qip,"
                    "convert-xml-qip,convert-qip-xml")
    ap.add_argument("--pgdbf", default=shutil.which("pgdbf") or "/usr/bin/pgdbf")
    args = ap.parse_args()

    cli = os.path.join(args.build, "cli", "parlovex-cli")
    gen = os.path.join(args.build, "bench", "parlovex-gen")
    floor = os.path.join(args.build, "bench", "parlovex-iofloor")
    nosync = os.path.join(args.build, "bench", "libparlovex-nosync.so")
    for tool in (cli, gen, floor):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build targets parlovex-cli parlovex-gen parlovex-iofloor")

    env = dict(os.environ, LC_ALL="C.UTF-8", APPDATA=os.path.join(args.work, "appdata"))
    os.makedirs(env["APPDATA"], exist_ok=True)
    print(f"file system of {args.work}: {file_system(args.work)}", flush=True)
    have_pgdbf = os.access(args.pgdbf, os.X_OK)
    if not have_pgdbf:
        print(f"pgdbf is missing ({args.pgdbf}): bench/install-deps.sh installs it; the table "
              "runs are not compared with it", flush=True)
    rows = []
    journals = []
    pgdbf = {}
    for n in [int(s) for s in args.sizes.split(",")]:
        base = os.path.join(args.work, str(n))
        shutil.rmtree(base, ignore_errors=True)
        os.makedirs(base)
        common = ["--rows", str(n), "--contacts", str(args.contacts), "--months", str(args.months)]
        subprocess.run([gen, "table"] + common + ["--out", os.path.join(base, "table")], check=True)
        subprocess.run([gen, "xml"] + common + ["--source", os.path.join(base, "xml-source"),
                                                "--target", os.path.join(base, "xml-target")],
                       check=True)
        subprocess.run([gen, "qip"] + common + ["--source", os.path.join(base, "qip-source"),
                                                "--target", os.path.join(base, "qip-target")],
                       check=True)
        table = os.path.join(base, "table", "Messages12345678.dbf")
        table_bytes = os.path.getsize(table) + os.path.getsize(table[:-4] + ".fpt")
        if have_pgdbf:
            pg_table = pgdbf_table(table, base)
            with open(os.devnull, "w") as null:
                p_seconds, p_rss, p_code, p_err, p_cpu = timed(
                    [args.pgdbf, "-m", table[:-4] + ".fpt", pg_table], stdout=null)
            if pg_table != table:
                os.remove(pg_table)
            if p_code != 0:
                print(f"pgdbf failed at {n} ({p_code}): {p_err.strip()[-300:]}", flush=True)
            else:
                pgdbf[n] = (p_seconds, p_cpu, p_rss / 1024.0)
                print(f"{'pgdbf':16} N={n:>8} {p_seconds:8.2f} s (CPU {p_cpu:6.2f} s) "
                      f"{p_rss / 1024.0:8.1f} MiB", flush=True)

        for run in args.runs.split(","):
            target = os.path.join(base, "out-" + run)
            shutil.rmtree(target, ignore_errors=True)
            if run == "merge-xml":
                shutil.copytree(os.path.join(base, "xml-target"), target)
                source = os.path.join(base, "xml-source")
                inputs = list(files_below(source)) + list(files_below(target))
                cmd = [cli, run, "--source", source, "--target", target]
            elif run == "merge-qip":
                shutil.copytree(os.path.join(base, "qip-target"), target)
                source = os.path.join(base, "qip-source")
                inputs = list(files_below(source)) + list(files_below(target))
                cmd = [cli, run, "--source", source, "--target", target, "--user-name", "Me"]
            elif run in ("convert-xml-qip", "convert-qip-xml"):
                os.makedirs(target)
                source = os.path.join(base, run.split("-")[1] + "-source")
                inputs = list(files_below(source))
                cmd = [cli, run, "--source", source, "--target", target]
                if run == "convert-xml-qip":
                    cmd += ["--user-name", "Me"]
            else:
                os.makedirs(target)
                inputs = [table, table[:-4] + ".fpt"]
                cmd = [cli, run, "--dbf", table, "--target", target]
                if run == "convert-dbf-qip":
                    cmd += ["--user-name", "Me"]
            pristine = os.path.join(base, "pristine-" + run)
            shutil.rmtree(pristine, ignore_errors=True)
            shutil.copytree(target, pristine)
            before = files_below(target)
            with open(os.path.join(base, run + ".log"), "w") as log:
                seconds, rss, code, err, cpu = timed(cmd, env, stdout=log)
            if code not in (0, 1):
                sys.exit(f"{run} at {n} failed with {code}:\n{err}")
            after = files_below(target)
            # The same run once more on the same target, with fsync/fdatasync turned off: the
            # program's own work without the disk waits that the floor does not have.
            nosync_seconds = float("nan")
            if os.path.exists(nosync):
                shutil.rmtree(target)
                shutil.copytree(pristine, target)
                fast_env = dict(env, LD_PRELOAD=nosync)
                nosync_seconds = timed(cmd, fast_env)[0]
            # The journal's cost: what it holds on disk after the run above, and the same run
            # on a fresh copy with --no-journal.
            kept = journal_bytes(target)
            shutil.rmtree(target)
            shutil.copytree(pristine, target)
            nojournal_seconds = timed(cmd + ["--no-journal"], env)[0]
            journals.append((run, n, seconds, nojournal_seconds, kept))
            changed = [(path, size) for path, (size, mtime) in after.items()
                       if before.get(path, (None, None))[1] != mtime]
            written = [size for _, size in changed]

            scratch = os.path.join(base, "floor")
            shutil.rmtree(scratch, ignore_errors=True)
            os.makedirs(scratch)
            with open(os.path.join(base, "read.lst"), "w") as f:
                f.write("\n".join(inputs) + "\n")
            with open(os.path.join(base, "sizes.lst"), "w") as f:
                f.write("\n".join(str(s) for s in written) + "\n")
            floor_seconds = timed([floor, os.path.join(base, "read.lst"),
                                   os.path.join(base, "sizes.lst"), scratch])[0]
            shutil.rmtree(scratch, ignore_errors=True)
            # The honest floor: replaced files renamed over their old copies (in a copy of the
            # target as it was), new files created, and one iconv pass for the QIP runs.
            os.makedirs(scratch)
            replaced_root = os.path.join(base, "floor-target")
            shutil.rmtree(replaced_root, ignore_errors=True)
            shutil.copytree(pristine, replaced_root)
            with open(os.path.join(base, "honest.lst"), "w") as f:
                for path, size in changed:
                    if path in before:
                        f.write(f"{size} {replaced_root + path[len(target):]}\n")
                    else:
                        f.write(f"{size}\n")
            honest_cmd = [floor] + (["--iconv"] if "qip" in run else [])
            honest = timed(honest_cmd + [os.path.join(base, "read.lst"),
                                         os.path.join(base, "honest.lst"), scratch])
            honest_seconds, honest_cpu = honest[0], honest[4]
            shutil.rmtree(scratch, ignore_errors=True)
            shutil.rmtree(replaced_root, ignore_errors=True)
            shutil.rmtree(pristine, ignore_errors=True)
            honest_ratio = seconds / honest_seconds if honest_seconds > 0 else float("inf")
            ratio = seconds / floor_seconds if floor_seconds > 0 else float("inf")
            nosync_ratio = nosync_seconds / floor_seconds if floor_seconds > 0 else float("inf")
            # The table runs' CPU against pgdbf's reading the same table.
            pgdbf_ratio = (cpu / pgdbf[n][1] if run.startswith("convert-dbf") and n in pgdbf
                           and pgdbf[n][1] > 0 else float("nan"))
            rows.append((run, n, seconds, n / seconds, rss / 1024.0, floor_seconds, ratio,
                         len(written), sum(written) / 2**20, table_bytes / 2**20, code,
                         nosync_seconds, nosync_ratio, cpu, honest_seconds, honest_ratio,
                         pgdbf_ratio, honest_cpu))
            print(f"{run:16} N={n:>8} {seconds:8.2f} s (CPU {cpu:6.2f} s) "
                  f"{n / seconds:12.0f} msg/s {rss / 1024.0:8.1f} MiB  "
                  f"honest floor {honest_seconds:6.2f} s x{honest_ratio:6.2f} "
                  f"(CPU {honest_cpu:5.2f} s)  "
                  f"floor {floor_seconds:6.2f} s x{ratio:6.2f}  "
                  + (f"CPU x{pgdbf_ratio:5.2f} pgdbf's  " if pgdbf_ratio == pgdbf_ratio else "")
                  + f"no sync {nosync_seconds:7.2f} s x{nosync_ratio:6.2f}  "
                  f"{len(written)} files {sum(written) / 2**20:.1f} MiB  exit {code}",
                  flush=True)

    print()
    print("| run | N | seconds | CPU s | peak MiB | honest floor s | x honest floor "
          "| honest floor CPU s | floor s | x floor | CPU / pgdbf CPU | seconds without sync "
          "| messages/s | files written | MiB written | exit |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n, (p_seconds, p_cpu, p_rss) in pgdbf.items():
        print(f"| pgdbf (table) | {n:,} | {p_seconds:.2f} | {p_cpu:.2f} | {p_rss:.1f} | | | | | "
              "| 1.00 | | | | | |")
    for r in rows:
        vs_pgdbf = f"{r[16]:.2f}" if r[16] == r[16] else ""
        print(f"| {r[0]} | {r[1]:,} | {r[2]:.2f} | {r[13]:.2f} | {r[4]:.1f} | {r[14]:.2f} | "
              f"{r[15]:.2f} | {r[17]:.2f} | {r[5]:.2f} | {r[6]:.2f} | {vs_pgdbf} | {r[11]:.2f} | "
              f"{r[3]:,.0f} | {r[7]:,} | {r[8]:.1f} | {r[10]} |")
    if not have_pgdbf:
        print()
        print("pgdbf is missing: no CPU comparison of the table runs.")
    print()
    print("| run | N | seconds with journal | seconds with --no-journal | journal MiB |")
    print("|---|---:|---:|---:|---:|")
    for run, n, with_journal, without, kept in journals:
        print(f"| {run} | {n:,} | {with_journal:.2f} | {without:.2f} | {kept / 2**20:.2f} |")
    by = {(r[0], r[1]): r for r in rows}
    print()
    for run in args.runs.split(","):
        if (run, 100000) in by and (run, 1000000) in by:
            small, large = by[(run, 100000)], by[(run, 1000000)]
            print(f"{run}: cost per message at 1M / at 100k = "
                  f"{(large[2] / 1e6) / (small[2] / 1e5):.2f} "
                  f"(without sync {(large[11] / 1e6) / (small[11] / 1e5):.2f})")


if __name__ == "__main__":
    main()
