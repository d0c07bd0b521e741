#!/usr/bin/env python3
"""Serpentine's level designer: writes the 850 shipped levels, Resources/JsonLevels/lv1.json to lv850.json.

Run from the repository root:
    python3 tools/level_designer.py               # all levels, seed 1
    python3 tools/level_designer.py --levels 1-50 --seed 1 --out /tmp/levels
Then check them:  python3 tools/level_check.py --binary build/serpentine

Every level is built in reverse, so it can be cleared by construction: snakes are placed one by one, and a
new snake's head must see the border over an empty line (no snake placed before it lies ahead of it).
Its body may lie across the lines of snakes placed before it; those then have to wait for it. Taking
the snakes out in the opposite order of placing them always works, and since taking a snake out only
ever frees lines, so does any order that takes a free snake each time.

Shapes: straight, L, zigzag, stairs, hooks, spirals, diagonal stretches, long straight runs, and snakes
that follow the outline of the snakes next to them (curling round them). Colours are spread so that
snakes that touch differ.

Difficulty follows the curve in levelkit (rising smoothly in waves of ten). Grid size, fill, snake
lengths, shape mix and how eagerly new bodies block older snakes all grow with the level number; for
each level several candidates are built from its own seed and the one nearest the curve is kept. The
first ten levels teach one idea each and are laid out by hand below. Everything is seeded: the same
seed writes the same files.
"""
import argparse
import math
import os
import random
import sys
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelkit as lk  # noqa: E402

AXES = [(0, 1), (0, -1), (-1, 0), (1, 0)]
DIAGONALS = [(1, 1), (-1, 1), (1, -1), (-1, -1)]
SHAPES = ("straight", "L", "zigzag", "stairs", "hook", "spiral", "diagonal", "hug", "wander")


def perpendiculars(d):
    return [(-d[1], d[0]), (d[1], -d[0])]


def neg(d):
    return -d[0], -d[1]


class Builder:
    """One level under construction."""

    def __init__(self, w, h, rng):
        self.w, self.h, self.rng = w, h, rng
        self.occ = {}        # cell -> snake index
        self.crossings = {}  # 2 x 2 block -> snake index, for diagonal stretches
        self.snakes = []     # cells, tail first
        self.lines = []      # per snake: (cells of its exit line, blocks it crosses)

    def inside(self, c):
        return 0 <= c[0] < self.w and 0 <= c[1] < self.h

    def free(self, c):
        return self.inside(c) and c not in self.occ

    # --- bodies, grown backwards from the head ---------------------------------------------------------
    def grow(self, head, d, shape, length, forbidden):
        """Cells from the head backwards, following the shape's plan of steps, stopping early where the
        way is taken. forbidden: the new snake's own exit line."""
        body = [head]
        own = {head}
        own_cross = set()
        plan = self.plan(d, shape, length)
        for step in plan:
            if len(body) >= length:
                break
            if step == "hug":
                step = self.hug_step(body, own, own_cross, forbidden)
                if step is None:
                    break
            cur = body[-1]
            nxt = (cur[0] + step[0], cur[1] + step[1])
            if not self.free(nxt) or nxt in own or nxt in forbidden:
                break
            if step[0] and step[1]:
                k = lk.diagonal_crossing(cur, nxt)
                if k in self.crossings or k in own_cross:
                    break
                own_cross.add(k)
            body.append(nxt)
            own.add(nxt)
        body.reverse()
        return body, own_cross

    def plan(self, d, shape, length):
        """The steps from the head backwards; the first step is always against the head's facing, so
        the last stretch of the snake points where its head looks."""
        rng = self.rng
        b = neg(d)
        if d[0] and d[1]:
            # A diagonal head: a diagonal run, sometimes ending in an axis run.
            run = rng.randint(1, max(1, length - 1))
            steps = [b] * run
            side = rng.choice([(b[0], 0), (0, b[1])])
            return steps + [side] * length
        e = rng.choice(perpendiculars(d))
        steps = []
        if shape == "straight":
            steps = [b] * length
        elif shape == "L":
            a = rng.randint(1, max(1, length - 2))
            steps = [b] * a + [e] * length
        elif shape == "zigzag":
            # S-bends: back, across, back, across the other way.
            a, c = rng.randint(1, 2), rng.randint(1, 3)
            side = e
            while len(steps) < length:
                steps += [b] * a + [side] * c
                side = neg(side)
        elif shape == "stairs":
            a = rng.randint(1, 2)
            while len(steps) < length:
                steps += [b] * a + [e]
        elif shape == "hook":
            a = rng.randint(2, max(2, length // 2))
            c = rng.randint(1, 2)
            steps = [b] * a + [e] * c + [d] * length
        elif shape == "spiral":
            # Inward: each run turns the same way and is one shorter every second turn.
            runs = [rng.randint(3, 4), rng.randint(2, 3)]
            while sum(runs) < length:
                runs.append(max(1, runs[-2] - 1))
            dirs = [b, e, d, neg(e)]
            for i, r in enumerate(runs):
                steps += [dirs[i % 4]] * r
        elif shape == "diagonal":
            # An axis run at the head, then a diagonal stretch.
            a = rng.randint(1, 2)
            diag = (b[0] + e[0], b[1] + e[1])
            steps = [b] * a + [diag] * length
        elif shape == "hug":
            steps = [b] + ["hug"] * length
        else:  # wander: a random walk that keeps going straight more often than it turns
            cur = b
            steps = [b]
            for _ in range(length):
                if rng.random() < 0.35:
                    cur = rng.choice(perpendiculars(cur))
                steps.append(cur)
        return steps

    def hug_step(self, body, own, own_cross, forbidden):
        """A step to a free neighbour that touches as many other snakes' cells as possible: the body
        follows the outline of its neighbours."""
        cur = body[-1]
        best, best_score = None, -1.0
        prev = (cur[0] - body[-2][0], cur[1] - body[-2][1]) if len(body) > 1 else None
        for s in AXES:
            n = (cur[0] + s[0], cur[1] + s[1])
            if not self.free(n) or n in own or n in forbidden:
                continue
            touch = sum(1 for m in lk.neighbours8(n) if m in self.occ)
            score = touch + (0.5 if s == prev else 0) + self.rng.random() * 0.9
            if touch and score > best_score:
                best, best_score = s, score
        return best

    # --- placing snakes ---------------------------------------------------------------------------------
    def clear_heads(self):
        """Every (cell, direction) whose exit line is clear of all snakes and whose cell behind is free:
        the places a new head can go. One sweep per direction from the far border inwards."""
        w, h, occ, crossings = self.w, self.h, self.occ, self.crossings
        heads = []
        for d in AXES + DIAGONALS:
            dx, dy = d
            diagonal = dx and dy
            xs = range(w - 1, -1, -1) if dx > 0 else range(w)
            ys = range(h - 1, -1, -1) if dy > 0 else range(h)
            clear = {}
            for x in xs:
                for y in ys:
                    nx, ny = x + dx, y + dy
                    if not (0 <= nx < w and 0 <= ny < h):
                        ok = True
                    else:
                        ok = (nx, ny) not in occ and clear[(nx, ny)]
                        if ok and diagonal:
                            ok = (min(x, nx), min(y, ny)) not in crossings
                    clear[(x, y)] = ok
                    if not ok or (x, y) in occ:
                        continue
                    bx, by = x - dx, y - dy
                    if not (0 <= bx < w and 0 <= by < h) or (bx, by) in occ:
                        continue
                    if diagonal and not lk.probe_reach_ok(w, h, (x, y), d):
                        continue
                    heads.append(((x, y), d))
        return heads

    def depth(self, hd):
        """How deep inside the grid a head lies, with a little noise."""
        (x, y), _ = hd
        return min(x, self.w - 1 - x, y, self.h - 1 - y) + self.rng.random() * 2

    def candidate(self, heads, length, shapes, diagonal_share, min_length):
        rng = self.rng
        axis = [hd for hd in heads if not (hd[1][0] and hd[1][1])]
        diag = [hd for hd in heads if hd[1][0] and hd[1][1]]
        for _ in range(12):
            pool = diag if diag and (rng.random() < diagonal_share or not axis) else axis
            if not pool:
                return None
            # Inside first: of a few heads, the one farthest from the border. Snakes placed early leave
            # last, so the board fills from the middle outwards and no empty pocket gets walled in.
            head, d = max((rng.choice(pool) for _ in range(6)), key=self.depth)
            line, cross = lk.exit_line(self.w, self.h, head, d)
            shape = rng.choices(list(shapes), weights=list(shapes.values()))[0]
            body, own_cross = self.grow(head, d, shape, length, set(line))
            if len(body) < min_length:
                continue
            # A diagonal head's line must not pass through its own diagonal stretches' blocks.
            if own_cross & set(cross):
                continue
            return body, own_cross
        return None

    def blocks_count(self, body, own_cross):
        cells = set(body)
        n = 0
        for line, cross in self.lines:
            if any(c in cells for c in line) or any(k in own_cross for k in cross):
                n += 1
        return n

    def place(self, body, own_cross):
        i = len(self.snakes)
        self.snakes.append(body)
        for c in body:
            self.occ[c] = i
        for k in own_cross:
            self.crossings[k] = i
        line, cross = lk.exit_line(self.w, self.h, body[-1], lk.head_direction(body))
        self.lines.append((line, cross))


def spread_colours(level, rng):
    """Colours so that touching snakes differ: greedy over the snakes, most-touching first, each
    taking a random colour its neighbours do not have (the least used one if all are taken)."""
    occ, _ = lk.occupancy(level)
    pairs = lk.touching(level, occ)
    adj = {i: set() for i in range(len(level.snakes))}
    for a, b in pairs:
        adj[a].add(b)
        adj[b].add(a)
    colours = [0] * len(level.snakes)
    used = {c: 0 for c in lk.COLOURS}
    for i in sorted(adj, key=lambda i: (-len(adj[i]), i)):
        taken = {colours[j] for j in adj[i]}
        options = [c for c in lk.COLOURS if c not in taken] or list(lk.COLOURS)
        low = min(used[c] for c in options)
        pick = rng.choice([c for c in options if used[c] <= low + 1])
        colours[i] = pick
        used[pick] += 1
    return colours


# --- the plan of the 850 levels ---------------------------------------------------------------------------

def board_size(n):
    """Grid width and height: the area grows with the level and with its place in the wave; boards are
    about 0.62 as wide as high (portrait phones); the first zoomable board (8 x 8 or more) is level 40."""
    p = lk.progress(n)
    area = (24 + 476 * p ** 0.85) * lk.wave(n) ** 2
    if n == lk.LEVEL_COUNT:
        return 19, 30  # the largest board: the deepest pinch still shows cells of 136 px
    w = max(4, round(math.sqrt(area * 0.62)))
    if n < 40:
        w = min(w, 7)
    elif n == 40:
        w = max(w, 8)
    w = min(w, 18)
    h = max(w + 1, round(area / w))
    if n == 40:
        h = max(h, 10)
    if w <= lk.CAMERA_SMALL_GRID:
        h = min(h, 13)  # the default camera size shows 20 rows; leave room for the HUD
    h = min(h, 29)
    return w, h


def level_settings(n):
    p = lk.progress(n)
    wv = lk.wave(n)
    shapes = {"straight": 3.0, "L": 3.0, "zigzag": 1.0 + 2 * p, "stairs": 0.5 + 1.5 * p,
              "hook": 0.8 + 1.5 * p, "spiral": 0.3 + 1.2 * p, "diagonal": 0.6 + 1.0 * p,
              "hug": 0.5 + 2.0 * p, "wander": 1.0 + 1.5 * p}
    return {
        "fill": min(0.9, (0.5 + 0.36 * p ** 0.6) * (1 + 0.6 * (wv - 1))),
        "block_bias": (0.35 + 1.4 * p) * wv ** 3,
        "diagonal_share": 0.06 + 0.06 * p,
        "long_share": 0.08 + 0.04 * p,
        "shapes": shapes,
        "choices": 4,
        # The largest board: many short snakes (about 150).
        "short": n == lk.LEVEL_COUNT,
    }


def pick_length(rng, long_share, cap, short=False):
    if short:
        return rng.choices([2, 3, 4, 5], weights=[4, 5, 3, 1])[0]
    if rng.random() < long_share:
        return rng.randint(7, min(14, max(7, cap)))
    return rng.choices([2, 3, 4, 5, 6], weights=[2, 4, 4, 2, 1])[0]


def build(n, w, h, rng, s):
    b = Builder(w, h, rng)
    target = s["fill"] * w * h
    filled = 0
    misses = 0
    while filled < target and misses < 8:
        heads = b.clear_heads()
        if not heads:
            break
        length = pick_length(rng, s["long_share"], max(w, h), s.get("short", False))
        options = []
        for _ in range(s["choices"]):
            c = b.candidate(heads, length, s["shapes"], s["diagonal_share"], min(length, 2))
            if c:
                options.append(c)
        if not options:
            misses += 1
            continue
        scored = [(s["block_bias"] * b.blocks_count(body, cr) + rng.random() * 1.5, i)
                  for i, (body, cr) in enumerate(options)]
        body, cr = options[max(scored)[1]]
        b.place(body, cr)
        filled += len(body)
    return b.snakes


def make_level(n, seed):
    rng = random.Random(f"serpentine-levels-{seed}-{n}")
    if n <= lk.TEACHING_LEVELS:
        lvl = teaching_level(n)
    else:
        w, h = board_size(n)
        s = level_settings(n)
        goal = lk.target_difficulty(n)
        best = None
        # A few candidates, more while none lies well inside the curve's tolerance.
        tries = 0
        while tries < 4 or (tries < 10 and best[0] > 0.75 * lk.CURVE_TOLERANCE * goal):
            tries += 1
            snakes = build(n, w, h, rng, s)
            if not snakes:
                continue
            cand = lk.Level(w, h, snakes, [1] * len(snakes))
            f = lk.figures(cand)
            gap = abs(f["difficulty"] - goal)
            if best is None or gap < best[0]:
                best = (gap, cand)
        lvl = best[1]
        lvl.name = level_name(n, rng)
    lvl.colours = spread_colours(lvl, rng)
    lvl.time_limit = lk.time_limit(len(lvl.snakes))
    lk.figures(lvl)  # refuses a level that breaks a rule
    return lvl


# --- the first ten levels: one idea each ----------------------------------------------------------------

def line(a, b):
    return lk.expand([a, b])


def teaching_level(n):
    # (w, h, name, snakes as node lists tail first); colours come later.
    levels = {
        1: (4, 5, "One Snake", [[(1, 1), (1, 3)]]),
        2: (5, 6, "Wait Your Turn", [[(1, 4), (1, 1)], [(0, 0), (3, 0)]]),
        3: (5, 6, "Mind the Bump", [[(0, 3), (3, 3)], [(4, 1), (4, 4)], [(1, 0), (2, 0)]]),
        4: (6, 7, "The Long One", [[(1, 0), (4, 0), (4, 2), (1, 2), (1, 4), (4, 4), (4, 6)],
                                   [(0, 1), (0, 5)], [(2, 5), (3, 5)]]),
        5: (6, 7, "Slanted", [[(1, 1), (3, 3)], [(5, 0), (5, 3)], [(0, 5), (2, 5), (3, 6)],
                              [(4, 4), (4, 5)]]),
        6: (5, 7, "Side by Side", [[(0, 0), (0, 3)], [(1, 3), (3, 3)], [(4, 1), (4, 5)],
                                   [(1, 5), (1, 6), (3, 6)], [(2, 1), (2, 0), (3, 0)]]),
        7: (6, 7, "Zigzag", [[(0, 0), (0, 1), (1, 1), (1, 2), (2, 2), (2, 3)], [(3, 4), (3, 6)],
                             [(5, 0), (5, 4)], [(0, 4), (0, 6)], [(3, 0), (3, 2), (4, 2)]]),
        8: (6, 8, "Hooks", [[(1, 5), (1, 6), (3, 6), (3, 4)], [(2, 4), (2, 2)], [(0, 0), (4, 0)],
                            [(5, 1), (5, 6)], [(0, 1), (0, 3)], [(4, 1), (4, 3)]]),
        9: (6, 8, "Around the Corner", [[(2, 3), (3, 3), (3, 2), (1, 2), (1, 5)], [(2, 4), (4, 4), (4, 7)],
                                        [(0, 1), (0, 7)], [(5, 0), (5, 5)], [(2, 0), (4, 0)],
                                        [(2, 6), (3, 6)]]),
        10: (7, 8, "First Wave", [[(0, 0), (3, 0)], [(6, 0), (6, 4)], [(3, 1), (3, 3)], [(3, 5), (5, 7)],
                                  [(2, 3), (2, 2), (1, 2)], [(0, 4), (0, 7), (1, 7)], [(2, 4), (2, 6)],
                                  [(5, 1), (5, 3)], [(4, 2), (4, 1)]]),
    }
    w, h, name, arrows = levels[n]
    snakes = [lk.expand(a) for a in arrows]
    return lk.Level(w, h, snakes, [1] * len(snakes), name)


# --- names ----------------------------------------------------------------------------------------------

WORDS_A = ["Quiet", "Winding", "Sunny", "Mossy", "Hidden", "Tangled", "Sleepy", "Golden", "Narrow",
           "Crooked", "Misty", "Coiled", "Rocky", "Silver", "Twisting", "Crowded", "Lazy", "Stony",
           "Drifting", "Evening", "Morning", "Hollow", "Amber", "Velvet", "Copper", "Willow", "Cedar",
           "Marble", "Pebble", "Meadow"]
WORDS_B = ["Garden", "Burrow", "Knot", "Path", "Hollow", "Meadow", "Ridge", "Pond", "Maze", "Nest",
           "Thicket", "Orchard", "Basket", "Tangle", "Crossing", "Grove", "Terrace", "Lane", "Courtyard",
           "Bramble", "Loop", "Weave", "Puzzle", "Hedge", "Spiral", "Brook", "Field", "Quarry", "Den",
           "Trail"]


def level_name(n, rng):
    if n == lk.LEVEL_COUNT:
        return "The Grand Tangle"
    name = f"{rng.choice(WORDS_A)} {rng.choice(WORDS_B)}"
    while name.split()[0] == name.split()[1]:
        name = f"{rng.choice(WORDS_A)} {rng.choice(WORDS_B)}"
    return name


# --- command line ---------------------------------------------------------------------------------------

def parse_levels(text):
    out = []
    for part in text.split(","):
        a, _, b = part.strip().partition("-")
        lo, hi = int(a), int(b or a)
        if not (1 <= lo <= hi <= lk.LEVEL_COUNT):
            raise argparse.ArgumentTypeError(f"levels run from 1 to {lk.LEVEL_COUNT}: {part}")
        out.extend(range(lo, hi + 1))
    return out


def write_one(job):
    n, seed, out = job
    lvl = make_level(n, seed)
    with open(os.path.join(out, f"lv{n}.json"), "w", encoding="utf-8") as fh:
        fh.write(lk.format_level(lvl.to_json()))
    return n, len(lvl.snakes), lvl.w, lvl.h


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=1, help="design seed (default 1, the shipped levels)")
    ap.add_argument("--levels", type=parse_levels, default=list(range(1, lk.LEVEL_COUNT + 1)),
                    help="levels to write, e.g. 1-50,850 (default all)")
    ap.add_argument("--out", default=os.path.join(here, "..", "Resources", "JsonLevels"),
                    help="folder for the lv{N}.json files")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    jobs = [(n, args.seed, args.out) for n in args.levels]
    # Largest levels first, one at a time, so no worker is left with the slow ones at the end.
    jobs.sort(key=lambda j: -j[0])
    with Pool(max(1, min(args.jobs, 8))) as pool:
        done = list(pool.imap_unordered(write_one, jobs))
    print(f"level designer: wrote {len(done)} levels to {os.path.normpath(args.out)} (seed {args.seed})")


if __name__ == "__main__":
    main()
