#!/usr/bin/python3
"""Rebuilds the board from an event log alone and compares it with the game's summary.

    tools/levels/rebuild_log.py LOG [SUMMARY]

The lines apply one after another, each to the board the line before left: `create` puts a piece in
an empty cell, `destroy` empties a cell (its `type` must be the piece there), `change` changes the type
of the piece in a cell, `move` takes the piece of `from` to the empty cell `to`, and a `move` with
`"swap":true` trades what the two cells hold. A `recolour` line's board must be the board rebuilt so
far, lines must come in time order, and at the end the board must be the summary's: the one in the
SUMMARY file (what `crumble replay` prints) or the log's own `session_end` line (a window's log).

Prints the rebuilt board as JSON rows; exits 1 with the first line that does not fit.
"""
import json
import sys

# Event times are rounded to single precision where the window's own lines are exact: a later line
# may read that much earlier.
TIME_SLACK = 2.0 ** -23


class LogError(Exception):
    pass


class Rebuilt:
    def __init__(self):
        self.cells = {}  # (i, j) -> item type
        self.summary = None
        self.lines = 0

    def grid(self, rows, columns):
        return [[self.cells.get((i, j)) for j in range(columns)] for i in range(rows)]

    def size(self):
        if not self.cells:
            return 0, 0
        return max(i for i, _ in self.cells) + 1, max(j for _, j in self.cells) + 1


def cell_of(event, key):
    value = event.get(key)
    if not (isinstance(value, list) and len(value) == 2 and all(isinstance(v, int) for v in value)):
        raise LogError(f"{key} is not a cell: {value!r}")
    return tuple(value)


def apply(board, event):
    ev = event.get("ev")
    cells = board.cells
    if ev == "create":
        cell = cell_of(event, "cell")
        if cell in cells:
            raise LogError(f"create in {list(cell)}, which holds {cells[cell]}")
        cells[cell] = event["type"]
    elif ev == "destroy":
        cell = cell_of(event, "cell")
        if cells.get(cell) != event["type"]:
            raise LogError(f"destroy of {event['type']} in {list(cell)}, which holds {cells.get(cell)}")
        del cells[cell]
    elif ev == "change":
        cell = cell_of(event, "cell")
        if cell not in cells:
            raise LogError(f"change in {list(cell)}, which is empty")
        cells[cell] = event["type"]
    elif ev == "move":
        a, b = cell_of(event, "from"), cell_of(event, "to")
        if event.get("swap") is True:
            if a not in cells and b not in cells:
                raise LogError(f"swap of {list(a)} and {list(b)}, which are both empty")
            pa, pb = cells.pop(a, None), cells.pop(b, None)
            if pa is not None:
                cells[b] = pa
            if pb is not None:
                cells[a] = pb
        else:
            if a not in cells:
                raise LogError(f"move from {list(a)}, which is empty")
            if b in cells:
                raise LogError(f"move to {list(b)}, which holds {cells[b]}")
            cells[b] = cells.pop(a)
    elif ev == "recolour":
        expect = event["board"]
        got = board.grid(len(expect), len(expect[0]) if expect else 0)
        if got != expect:
            raise LogError(f"recolour says {expect}, the log has {got}")
    elif ev == "session_end":
        board.summary = event.get("summary")


def rebuild(lines):
    board = Rebuilt()
    last = None
    for n, text in enumerate(lines, 1):
        if not text.strip():
            continue
        try:
            event = json.loads(text)
            t = event["t"]
            if last is not None and t < last - TIME_SLACK * max(1.0, abs(last)):
                raise LogError(f"t = {t} comes after t = {last}")
            last = t if last is None else max(last, t)
            apply(board, event)
        except LogError as e:
            raise LogError(f"line {n}: {e}") from None
        except (KeyError, TypeError, ValueError) as e:
            raise LogError(f"line {n}: not an event line ({e})") from None
        board.lines = n
    return board


def compare(board, summary):
    want = summary.get("board")
    rows, columns = summary.get("rows", len(want)), summary.get("columns", len(want[0]) if want else 0)
    got = board.grid(rows, columns)
    if got != want:
        diff = [f"[{i},{j}] log {got[i][j]} summary {want[i][j]}"
                for i in range(rows) for j in range(columns) if got[i][j] != want[i][j]]
        raise LogError(f"the rebuilt board differs from the summary in {len(diff)} cells: " +
                       ", ".join(diff[:8]))
    outside = [list(c) for c in board.cells if not (0 <= c[0] < rows and 0 <= c[1] < columns)]
    if outside:
        raise LogError(f"the log has pieces outside the {rows} x {columns} board: {outside[:4]}")


def check(log_text, summary=None):
    """The rebuilt board of a log, compared with `summary` (or the log's own); LogError if they differ."""
    board = rebuild(log_text.splitlines())
    summary = summary if summary is not None else board.summary
    if summary is not None:
        compare(board, summary)
    return board


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        log_text = open(sys.argv[1], encoding="utf-8").read()
        summary = None
        if len(sys.argv) == 3:
            text = open(sys.argv[2], encoding="utf-8").read().strip()
            summary = json.loads(text.splitlines()[-1]) if text else None
    except (OSError, ValueError) as e:
        print(f"rebuild_log: {e}", file=sys.stderr)
        return 2
    try:
        board = check(log_text, summary)
    except LogError as e:
        print(f"rebuild_log: {sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    rows, columns = (summary["rows"], summary["columns"]) if summary else board.size()
    print(json.dumps(board.grid(rows, columns)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
