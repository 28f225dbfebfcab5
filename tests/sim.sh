#!/usr/bin/env bash
# `crumble sim` end to end: a dumped play is the replay of that play, results do not hang on threads or
# shards, merge refuses what is not one run, compare flags a changed level, bad arguments are refused.
set -euo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CRUMBLE_DATA_DIR="$tmp/never-used"   # a sim writes no save and reads no profile

python3 - "$bin" "$tmp" "$src" <<'PY'
import concurrent.futures, json, os, shlex, shutil, subprocess, sys
bin, tmp, src = sys.argv[1:4]

def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)

def run(*args, ok=True):
    p = subprocess.run([bin, *args], capture_output=True, text=True, timeout=300)
    if ok and p.returncode != 0:
        fail("%s exited %d: %s" % (" ".join(args), p.returncode, p.stderr))
    return p

def before_timing(path):
    # Byte for byte up to the timing member, which is the last.
    text = open(path, "rb").read()
    cut = text.find(b'\n "timing":')
    if cut < 0:
        fail(path + " has no timing member")
    return text[:cut]

# A dumped play is a replay command line that plays exactly the play the sim counted.
def check_dumps(bot, levels, plays, extra=()):
    out = os.path.join(tmp, "dump-%s.json" % bot)
    run("sim", "--level", *levels, "--plays", str(plays), "--bot", bot, "--jobs", "4", "--json", out, *extra)
    result = json.load(open(out))
    jobs = []
    for level in result["levels"]:
        for row in level["results"]:
            jobs.append((level["level"], row))
    def one(job):
        name, row = job
        k, won, stars, moves_left, score = row[:5]
        dump = run("sim", "--dump-play", "%s,%d" % (name, k), "--bot", bot, *extra).stdout.strip().splitlines()
        if len(dump) != 1 or not dump[0].startswith("crumble replay --level %s --seed " % name):
            return "%s %s,%d: dump is %r" % (bot, name, k, dump)
        events = os.path.join(tmp, "ev-%s-%s-%d" % (bot, name, k))
        replay = run(*shlex.split(dump[0])[1:], "--events", events)
        summary = json.loads(replay.stdout)
        ends = [json.loads(l) for l in open(events) if '"ev":"level_end"' in l]
        where = "%s level %s play %d" % (bot, name, k)
        if summary["score"] != score or summary["stars"] != stars or summary["targets_left"] != row[5:9]:
            return "%s: replay gives %s, the sim counted %s" % (where, summary, row)
        if bool(won) != (len(ends) == 1 and ends[0]["result"] == "win"):
            return "%s: the sim counted won=%d, the replay's level_end is %s" % (where, won, ends)
        if not won and summary["moves_left"] != moves_left:
            return "%s: moves left %d, the sim counted %d" % (where, summary["moves_left"], moves_left)
        return None
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for problem in pool.map(one, jobs):
            if problem:
                fail(problem)
    return len(jobs)

checked = 0
for bot in ("random", "greedy", "targets"):
    checked += check_dumps(bot, ["1-5"], 2)
checked += check_dumps("mcts", ["1", "4"], 1, ("--rollouts", "4"))
print("dumped plays replayed:", checked)

# The same results on one thread or four, and from three shards merged.
one = os.path.join(tmp, "one.json")
p = run("sim", "--level", "1-3", "--plays", "9", "--jobs", "1", "--json", one)
if p.stderr:
    fail("a run off a terminal wrote to stderr (a progress bar?): %r" % p.stderr)
four = os.path.join(tmp, "four.json")
run("sim", "--level", "1-3", "--plays", "9", "--jobs", "4", "--json", four)
if before_timing(one) != before_timing(four):
    fail("--jobs 4 gives another result than --jobs 1")
shards = []
for i in range(3):
    shards.append(os.path.join(tmp, "shard%d.json" % i))
    run("sim", "--level", "1-3", "--plays", "9", "--jobs", "2", "--shard", "%d/3" % i, "--json", shards[i])
merged = os.path.join(tmp, "merged.json")
run("sim", "merge", *reversed(shards), "--json", merged)
if before_timing(merged) != before_timing(one):
    fail("three shards merged differ from the one-process run")
csv = os.path.join(tmp, "one.csv")
run("sim", "merge", one, "--csv", csv)
lines = open(csv).read().splitlines()
if len(lines) != 4 or not lines[0].startswith("level,bot,plays,wins,win_rate") or not lines[1].startswith("1,greedy,9,"):
    fail("csv is %r" % lines)

# merge refuses a missing shard, a shard twice, and another run.
other = os.path.join(tmp, "other.json")
run("sim", "--level", "1-3", "--plays", "9", "--seed", "2", "--shard", "1/3", "--json", other)
for files, says in ((shards[:2], "2 of 3 shards given; the missing: 2"),
                    ([shards[0], shards[0], shards[1]], "given twice"),
                    ([shards[0], other, shards[2]], "another run")):
    p = run("sim", "merge", *files, ok=False)
    if p.returncode != 2 or says not in p.stderr:
        fail("merge of %s: status %d, %r" % (files, p.returncode, p.stderr))

# A file that parses but is not a run's, member by member, is refused and nothing is written.
damaged = os.path.join(tmp, "damaged.json")
good = json.load(open(shards[0]))
good["levels"][0]["results"][0] = "x"
json.dump(good, open(damaged, "w"))
wrongType = os.path.join(tmp, "wrong-type.json")
good = json.load(open(shards[1]))
good["shard"] = "one"
json.dump(good, open(wrongType, "w"))
for files in ([damaged, shards[1], shards[2]], [shards[0], wrongType, shards[2]]):
    p = run("sim", "merge", *files, "--json", os.path.join(tmp, "never.json"), ok=False)
    if p.returncode != 2 or len(p.stderr.splitlines()) != 1 or os.path.exists(os.path.join(tmp, "never.json")):
        fail("merge of a damaged file: status %d, %r" % (p.returncode, p.stderr))

# compare: a level made harder is flagged, the same run is not.
levels = os.path.join(tmp, "levels")
os.makedirs(levels)
mine = os.path.join(levels, "1.json")
shutil.copy(os.path.join(src, "data", "levels", "1.json"), mine)
a, b = os.path.join(tmp, "a.json"), os.path.join(tmp, "b.json")
run("sim", "--level", mine, "--plays", "40", "--bot", "random", "--jobs", "6", "--json", a)
level = json.load(open(mine))
level["properties"]["moves"] = 8
json.dump(level, open(mine, "w"))
run("sim", "--level", mine, "--plays", "40", "--bot", "random", "--jobs", "6", "--json", b)
p = run("sim", "compare", a, b, ok=False)
if p.returncode != 1 or "harder beyond chance" not in p.stdout:
    fail("compare of a level with 8 moves in place of 25: status %d, %r" % (p.returncode, p.stdout))
# merge needs no level file: the targets are in the result (a cluster's results merge anywhere).
os.rename(mine, mine + ".moved")
run("sim", "merge", a, "--json", os.path.join(tmp, "a-again.json"))
if before_timing(os.path.join(tmp, "a-again.json")) != before_timing(a):
    fail("a run merged alone is not the run")
p = run("sim", "compare", a, a, ok=False)
if p.returncode != 0 or "no change beyond chance" not in p.stdout:
    fail("compare of a run with itself: status %d, %r" % (p.returncode, p.stdout))

# Bad arguments: status 2, one line, no result.
for args, says in ((["--level", "1", "--bot", "clever"], "--bot clever"),
                   (["--level", "1", "--plays", "0"], "--plays 0"),
                   (["--level", "1", "--jobs", "-2"], "--jobs -2"),
                   (["--level", "1", "--shard", "3/3"], "--shard 3/3"),
                   (["--level", "1", "--shard", "1"], "--shard 1"),
                   (["--level", "4-2"], "--level 4-2"),
                   (["--level", "4242"], "no such level"),
                   (["--level", os.path.join(tmp, "missing.json")], "cannot be read"),
                   (["--level", "1", "--seed", "-3"], "--seed"),
                   (["--dump-play", "1"], "--dump-play 1"),
                   (["--dump-play", "1-3,2"], "one level"),
                   (["--level", "1", "--bot", "mcts", "--rollouts", "0"], "--rollouts 0"),
                   (["--level", "1", "--chart", os.path.join(tmp, "c.txt")], "the name says the format"),
                   (["--level", "1", "--json", os.path.join(tmp, "no", "such", "r.json")], "no folder"),
                   (["--level", "1", "--csv", tmp], "it is a folder"),
                   (["--level", "1", "--chart", "c.svg", "--planned", "70-40"], "--planned 70-40"),
                   ([], "needs --level")):
    p = run("sim", *args, ok=False)
    if p.returncode != 2 or says not in p.stderr or len(p.stderr.splitlines()) != 1 or p.stdout:
        fail("sim %s: status %d, stderr %r, stdout %r" % (" ".join(args), p.returncode, p.stderr, p.stdout))
p = run("sim", "compare", a, os.path.join(tmp, "missing.json"), ok=False)
if p.returncode != 2 or "cannot be read" not in p.stderr:
    fail("compare with a missing file: %d %r" % (p.returncode, p.stderr))
if os.path.exists(os.path.join(tmp, "never-used")):
    fail("a sim touched the profile")
print("ok")
PY

# The progress bar shows on a terminal only (above: none on a pipe).
if command -v script >/dev/null; then
  out=$(script -qec "$bin sim --level 1 --plays 4 --jobs 2" /dev/null | tr '\r' '\n')
  grep -q 'ETA' <<<"$out" || { echo "FAIL: no progress bar on a terminal: $out"; exit 1; }
fi
