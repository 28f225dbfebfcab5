#!/usr/bin/python3
"""Runs one `crumble sim` job as N shards on a Dask distributed cluster and merges them.

    /usr/bin/python3 tools/sim_dask.py --shards 8 --json merged.json \\
        [--scheduler tcp://host:8786 | --workers 2] [--crumble build/crumble] \\
        -- --level 1-5 --plays 2000 --bot greedy --jobs 1

Each shard is `crumble sim ARGS --shard I/N --json ...` on a worker; the client gathers the shards'
JSON and runs `crumble sim merge` on them, which gives exactly the one-process result (timing aside).
Without --scheduler a local cluster of --workers processes on 127.0.0.1 runs them. On a real cluster
every worker must find the crumble program (and its data) at the --crumble path.

Debian's python3-distributed, imported by Debian's /usr/bin/python3.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("sim_dask: " + message, file=sys.stderr)
    sys.exit(2)


def default_crumble():
    built = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "crumble")
    return built if os.access(built, os.X_OK) else (shutil.which("crumble") or built)


def run_shard(crumble, args, index, count):
    """One shard on a worker: its JSON text, or an exception with crumble's own message."""
    with tempfile.TemporaryDirectory(prefix="crumble-sim-shard-") as tmp:
        out = os.path.join(tmp, "shard.json")
        cmd = [crumble, "sim", *args, "--shard", "%d/%d" % (index, count), "--json", out]
        p = subprocess.run(cmd, capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError("shard %d/%d: exit %d: %s" % (index, count, p.returncode, p.stderr.strip()))
        with open(out, encoding="utf-8") as f:
            return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--crumble", default=default_crumble(),
                        help="the crumble program (default: build/crumble of this tree, else crumble on the PATH)")
    parser.add_argument("--shards", type=int, default=8, help="shards of the job")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster")
    parser.add_argument("--json", required=True, help="the merged result")
    parser.add_argument("--csv", help="the merged table as CSV")
    parser.add_argument("--chart", help="the merged difficulty curve, .svg or .png")
    parser.add_argument("sim_args", nargs=argparse.REMAINDER, help="-- then the arguments of `crumble sim`")
    args = parser.parse_args()
    sim_args = args.sim_args[1:] if args.sim_args[:1] == ["--"] else args.sim_args
    if not sim_args:
        fail("give the arguments of `crumble sim` after --")
    for taken in ("--shard", "--json", "--csv", "--chart", "--dump-play"):
        if any(a == taken or a.startswith(taken + "=") for a in sim_args):
            fail("%s is the driver's to set, not the job's" % taken)
    if args.shards < 1 or args.workers < 1:
        fail("--shards and --workers must be at least 1")
    crumble = os.path.abspath(args.crumble)
    if not os.access(crumble, os.X_OK):
        fail("--crumble %s: not a program" % crumble)

    from distributed import Client, LocalCluster

    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=None)
        client = Client(cluster)
    try:
        futures = [client.submit(run_shard, crumble, sim_args, i, args.shards, pure=False) for i in range(args.shards)]
        try:
            shards = client.gather(futures)
        except RuntimeError as e:
            fail(str(e))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    with tempfile.TemporaryDirectory(prefix="crumble-sim-merge-") as tmp:
        files = []
        for i, text in enumerate(shards):
            path = os.path.join(tmp, "shard%d.json" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            files.append(path)
        cmd = [crumble, "sim", "merge", *files, "--json", args.json]
        if args.csv:
            cmd += ["--csv", args.csv]
        if args.chart:
            cmd += ["--chart", args.chart]
        sys.exit(subprocess.run(cmd).returncode)


if __name__ == "__main__":
    main()
