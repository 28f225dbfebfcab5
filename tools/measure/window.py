#!/usr/bin/env python3
"""Measures the game window under a virtual X server: start-up to the first frame (cold and warm
sprite cache), CPU of the process and of its main thread on an idle board, during cascades and on
the end screen, and resident memory.

    tools/measure/window.py [--game build/crumble] [--level 1] [--seed 7] [--seconds 10]
                            [--warm-runs 3] [--no-cascade] [--end-screen] [--offscreen]

Build the release game first (cmake --preset release && cmake --build build). CPU is given in
percent of one core over the measured seconds (utime + stime from /proc); the machine's other load
moves it, so compare numbers taken side by side. Needs Xvfb and xdotool (not with --offscreen, which
draws without a display and measures idle only)."""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SRC = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SRC / "tools" / "levels"))
import make_golden as bot  # noqa: E402  (the golden recorder's swap picker)

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid, tid=None):
    path = f"/proc/{pid}/task/{tid}/stat" if tid else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Cpu:
    """CPU of the process and of its main thread between start() and stop(), in % of one core."""

    def __init__(self, pid):
        self.pid = pid

    def start(self):
        self.t = time.monotonic()
        self.p = cpu_ticks(self.pid)
        self.m = cpu_ticks(self.pid, self.pid)

    def stop(self):
        dt = time.monotonic() - self.t
        p = (cpu_ticks(self.pid) - self.p) / TICKS / dt * 100
        m = (cpu_ticks(self.pid, self.pid) - self.m) / TICKS / dt * 100
        return p, m


def start_xvfb(work):
    display = work / "display"
    with open(display, "w") as fd:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-screen", "0", "720x1280x24",
                                 "-nolisten", "tcp"], pass_fds=(fd.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        n = display.read_text().strip()
        if n and Path(f"/tmp/.X11-unix/X{n}").exists():
            return xvfb, f":{n}"
        time.sleep(0.05)
    xvfb.kill()
    sys.exit("Xvfb did not start")


class Game:
    def __init__(self, args, env, work, name):
        self.log = work / f"{name}.log"
        self.events = work / f"{name}.jsonl"
        cmd = [args.game, "--assets", str(SRC), "--level", str(args.level), "--seed", str(args.seed),
               "--events", str(self.events)]
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(cmd, env=env, stdout=open(self.log, "w"), stderr=subprocess.STDOUT)
        self.pid = self.proc.pid

    def wait_line(self, text, timeout=60.0, poll=0.002):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for line in self.log.read_text(errors="replace").splitlines():
                if text in line:
                    return time.monotonic(), line
            if self.proc.poll() is not None:
                sys.exit(f"the game ended early:\n{self.log.read_text()}")
            time.sleep(poll)
        sys.exit(f"no '{text}' within {timeout} s:\n{self.log.read_text()}")

    def alive(self):
        """Exits with the game's log when the game is gone (crashed, or its display went away)."""
        if self.proc.poll() is not None:
            sys.exit(f"the game ended with status {self.proc.returncode}:\n{self.log.read_text()[-2000:]}")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return self.log.read_text(errors="replace")


def start_up(args, env, work, name):
    """Launches the game and returns it with the milliseconds to its first frame."""
    g = Game(args, env, work, name)
    t, _ = g.wait_line("First frame shown")
    return g, (t - g.t0) * 1000


class Player:
    """Drags swaps that make a line, picked on the board the game's log plays back to."""

    def __init__(self, args, env, game, ready):
        parts = ready.split("cell 0,0 at ")[1].split()
        self.x0, self.y0 = (int(v) for v in parts[0].split(","))
        self.pitch = int(parts[3])
        self.args, self.env, self.game = args, env, game
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(game.pid)],
                             capture_output=True, text=True, timeout=20, env=env)
        self.wid = out.stdout.split()[0]

    def board(self):
        for _ in range(5):
            p = subprocess.run([self.args.game, "--assets", str(SRC), "replay", "--from-events",
                                str(self.game.events)], capture_output=True, text=True, timeout=60)
            if p.returncode == 0:
                return json.loads(p.stdout)["board"]
            time.sleep(0.1)
        return None

    def xdo(self, *a):
        subprocess.run(["xdotool", *map(str, a)], check=True, env=self.env)

    def drag(self):
        board = self.board()
        swaps = bot.candidates(board) if board else []
        if not swaps:
            return False
        i, j, d = swaps[0].split(",")
        i, j = int(i), int(j)
        di, dj = (0, 1) if d == "right" else (1, 0)
        x, y = self.x0 + j * self.pitch, self.y0 + i * self.pitch
        self.xdo("mousemove", "--window", self.wid, x, y)
        self.xdo("mousedown", 1)
        for k in range(1, 5):
            time.sleep(0.03)
            self.xdo("mousemove", "--window", self.wid, x + dj * self.pitch * k // 4,
                     y + di * self.pitch * k // 4)
        self.xdo("mouseup", 1)
        return True

    def ended(self):
        return '"ev":"level_end"' in self.game.events.read_text(errors="replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", default=str(SRC / "build" / "crumble"))
    ap.add_argument("--level", type=int, default=1)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--warm-runs", type=int, default=3)
    ap.add_argument("--no-cascade", action="store_true")
    ap.add_argument("--end-screen", action="store_true", help="play to the end screen and measure it too")
    ap.add_argument("--offscreen", action="store_true", help="SDL's offscreen driver, no display")
    args = ap.parse_args()
    if not Path(args.game).exists():
        sys.exit(f"no game at {args.game}; build it first")

    work = Path(tempfile.mkdtemp(prefix="crumble-measure-"))
    xvfb = None
    try:
        env = dict(os.environ, XDG_CACHE_HOME=str(work / "cache"), CRUMBLE_DATA_DIR=str(work / "data"),
                   SDL_AUDIODRIVER="dummy")
        if args.offscreen:
            env["SDL_VIDEODRIVER"] = "offscreen"
            args.no_cascade = True
            args.end_screen = False
        else:
            if not shutil.which("Xvfb") or not shutil.which("xdotool"):
                sys.exit("Xvfb and xdotool are needed (or --offscreen)")
            xvfb, display = start_xvfb(work)
            env["DISPLAY"] = display

        g, cold = start_up(args, env, work, "cold")
        g.wait_line("Board ready")
        print(f"start-up, cold sprite cache: {cold:.0f} ms to the first frame, peak "
              f"{status_kb(g.pid, 'VmHWM') / 1024:.0f} MB so far")
        g.stop()
        warm = []
        for k in range(args.warm_runs):
            g, ms = start_up(args, env, work, f"warm{k}")
            warm.append(ms)
            if k + 1 < args.warm_runs:
                g.wait_line("Board ready")
                g.stop()
        print("start-up, warm sprite cache: " + ", ".join(f"{ms:.0f}" for ms in warm) +
              f" ms (best {min(warm):.0f})")

        _, ready = g.wait_line("Board ready")
        time.sleep(3.0)  # the opening animations and the first hint timer settle
        cpu = Cpu(g.pid)
        cpu.start()
        time.sleep(args.seconds)
        g.alive()
        p, m = cpu.stop()
        print(f"idle board, {args.seconds:.0f} s: process {p:.0f}%, main thread {m:.0f}%, "
              f"resident {status_kb(g.pid, 'VmRSS') / 1024:.0f} MB")

        player = None if args.no_cascade else Player(args, env, g, ready)
        if player:
            cpu.start()
            end = time.monotonic() + args.seconds
            drags = 0
            while time.monotonic() < end and not player.ended():
                if player.drag():
                    drags += 1
                time.sleep(1.2)
            g.alive()
            p, m = cpu.stop()
            print(f"cascades ({drags} swaps in {args.seconds:.0f} s): process {p:.0f}%, main thread {m:.0f}%, "
                  f"resident {status_kb(g.pid, 'VmRSS') / 1024:.0f} MB")
        if player and args.end_screen:
            give_up = time.monotonic() + 300
            while not player.ended() and time.monotonic() < give_up:
                player.drag()
                time.sleep(1.5)
            if player.ended():
                time.sleep(4.0)  # the end screen's entrance
                cpu.start()
                time.sleep(args.seconds)
                g.alive()
                p, m = cpu.stop()
                print(f"end screen, {args.seconds:.0f} s: process {p:.0f}%, main thread {m:.0f}%, "
                      f"resident {status_kb(g.pid, 'VmRSS') / 1024:.0f} MB")
            else:
                print("end screen: the level did not end within 5 minutes")
        peak = status_kb(g.pid, "VmHWM")
        log = g.stop()
        print(f"peak resident: {peak / 1024:.0f} MB")
        for line in log.splitlines():
            if "frames in" in line or line.startswith(("First frame", "Window ", "Drew ", "Vsync")):
                print("  game: " + line)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
