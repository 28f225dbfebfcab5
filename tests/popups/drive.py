"""Drives the game window through its popups with real X input: a level won in one move and one lost
in one move, every button of the win, lose, settings and shop popups, the back key. Keeps a
screenshot of each popup. Reads the game's event log to know when a popup is up.

    drive.py SCENARIO WORK WINDOW_ID WIDTH HEIGHT     (SCENARIO: win or lose)
"""
import json
import math
import os
import re
import subprocess
import sys
import time

scenario, work, wid = sys.argv[1:4]
W, H = int(sys.argv[4]), int(sys.argv[5])
log = os.path.join(work, "events.jsonl")
shots = os.path.join(work, "shots")
os.makedirs(shots, exist_ok=True)

# Panel sizes of the popups on the 720 x 1280 reference screen (the game's popup faces).
PANELS = {"TargetPopup": 480, "WinPopup": 860, "LosePopup": 820, "SettingsPopup": 760,
          "ShopPopupPlay": 560, "SingleBoosterPopup": 640}


def events():
    out = []
    with open(log) as f:
        for line in f:
            if line.endswith("\n"):
                out.append(json.loads(line))
    return out


def wait_for(what, pred, after=0, timeout=30.0):
    """The index of the first event past `after` that `pred` accepts."""
    end = time.time() + timeout
    while time.time() < end:
        evs = events()
        for k in range(after, len(evs)):
            if pred(evs[k]):
                return k
        time.sleep(0.05)
    sys.exit("waited in vain for " + what)


def popup(name, is_open, after=0):
    k = wait_for(("open " if is_open else "close ") + name,
                 lambda e: e["ev"] == "popup" and e["name"] == name and e["open"] == is_open, after)
    # A closed popup stays 0.5 s on its way out, and an open one takes presses once it has grown in.
    time.sleep(0.4 if is_open else 0.6)
    return k


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def ready(count):
    """The board of the count-th play is waiting for a swap: where its cells are on the screen."""
    end = time.time() + 60
    while time.time() < end:
        found = re.findall(r"cell 0,0 at (-?\d+),(-?\d+) px, pitch (\d+) px",
                           open(os.path.join(work, "game.log")).read())
        if len(found) >= count:
            return tuple(int(v) for v in found[count - 1])
        time.sleep(0.1)
    sys.exit("play %d did not become ready" % count)


def swap(cells, i, j, di, dj):
    x0, y0, pitch = cells
    fx, fy = x0 + j * pitch, y0 + i * pitch
    xdo("mousemove", "--window", wid, fx, fy)
    xdo("mousedown", 1)
    for k in range(1, 5):
        xdo("mousemove", "--window", wid, fx + dj * pitch * k // 4, fy + di * pitch * k // 4)
        time.sleep(0.03)
    xdo("mouseup", 1)


def press(name, x, y):
    """A button at (x, y) of popup `name`'s panel, y up from the panel's centre."""
    s = math.exp(0.5 * math.log(W / 720.0) + 0.5 * math.log(H / 1280.0))
    cw, ch = W / s, H / s
    f = min(1.0, 0.94 * cw / 600.0, 0.9 * ch / (PANELS[name] + 80.0))
    sx, sy = round(W / 2 + x * f * s), round(H / 2 - y * f * s)
    xdo("mousemove", "--window", wid, sx, sy)
    xdo("click", 1)


def shot(name):
    subprocess.run(["import", "-window", wid, os.path.join(shots, name + ".png")], check=True)


def back():
    xdo("key", "--window", wid, "Escape")


def settings_round(n):
    """Every way in and out of the settings popup, on the n-th play."""
    start = len(events())
    back()
    k = popup("SettingsPopup", True, start)
    if n == 1:
        shot("settings")
    back()
    popup("SettingsPopup", False, k)
    if W < H:
        # The settings button of the top bar, right of the score bar.
        s = min(W, H) / 720.0
        xdo("mousemove", "--window", wid, round(672 * s), round(94 * s))
        xdo("click", 1)
    else:
        back()
    k = popup("SettingsPopup", True, k)
    press("SettingsPopup", 262, 350)  # the corner close button
    popup("SettingsPopup", False, k)
    back()
    k = popup("SettingsPopup", True, k)
    press("SettingsPopup", 0, -50)  # resume
    popup("SettingsPopup", False, k)
    return k


def restarted(button, after):
    return wait_for("a restart by " + button, lambda e: e["ev"] == "restart" and e["button"] == button, after)


if scenario == "win":
    k = popup("TargetPopup", True)
    shot("target")
    cells = ready(1)
    swap(cells, 2, 2, 0, 1)
    k = popup("CompletedPopup", True, k)
    shot("completed")
    # A touch on the board while the moves left play themselves out speeds the finish up.
    xdo("mousemove", "--window", wid, cells[0] + 2 * cells[2], cells[1] + 2 * cells[2])
    xdo("click", 1)
    k = popup("WinPopup", True, k)
    time.sleep(3.2)  # the stars come in, then the continue button
    shot("win")
    press("WinPopup", 0, -300)
    k = restarted("continue", k)
    ready(2)
    k = settings_round(1)
    back()
    k = popup("SettingsPopup", True, k)
    press("SettingsPopup", 0, -180)  # replay
    k = restarted("replay", k)
    ready(3)
    back()
    k = popup("SettingsPopup", True, k)
    press("SettingsPopup", 0, -310)  # map
    restarted("map", k)
    ready(4)
else:
    cells = ready(1)
    swap(cells, 2, 2, 0, 1)
    k = popup("LosePopup", True)
    shot("lose")
    press("LosePopup", 0, 40)  # five more moves: 100 coins pay for them
    k = wait_for("keep playing", lambda e: e["ev"] == "command" and e["kind"] == "keep_playing", k)
    if events()[k]["result"] != "taken":
        sys.exit("keep playing was refused: %s" % events()[k])
    popup("LosePopup", False, k)
    # The back key and the settings work in the extra moves; then the level starts again.
    settings_round(2)
    back()
    k = popup("SettingsPopup", True, k)
    press("SettingsPopup", 0, -180)
    k = restarted("replay", k)
    cells = ready(2)
    swap(cells, 2, 2, 0, 1)
    k = popup("LosePopup", True, k)
    press("LosePopup", 0, 40)  # 10 coins left: the shop opens instead
    k = popup("ShopPopupPlay", True, k)
    shot("shop")
    press("ShopPopupPlay", 262, 250)  # its close button
    k = popup("ShopPopupPlay", False, k)
    press("LosePopup", 0, -100)  # skip: too few coins as well
    k = popup("ShopPopupPlay", True, k)
    back()
    k = popup("ShopPopupPlay", False, k)
    time.sleep(0.6)
    press("LosePopup", -125, -260)  # replay
    k = restarted("replay", k)
    cells = ready(3)
    swap(cells, 2, 2, 0, 1)
    k = popup("LosePopup", True, k)
    press("LosePopup", 125, -260)  # map
    restarted("map", k)
    ready(4)
print("driven: " + scenario)
