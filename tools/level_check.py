#!/usr/bin/env python3
"""Serpentine's level checker: proves the shipped levels, Resources/JsonLevels/lv1.json to lv850.json.

Run from the repository root after a build:
    python3 tools/level_check.py --binary build/serpentine --csv docs/level_curve.csv --png docs/level_curve.png

It checks, for every level:
  - the file is there and parses; size, name, a positive time limit and at least one arrow;
  - every node lies inside the grid; every stretch runs along an axis or at 45 degrees; no snake lies on
    another's cells (or its own twice) and no two diagonal stretches cross;
  - the level can be cleared one snake at a time: peeling (remove every snake whose way out is clear)
    finds a free snake in every round and removes them all; no snake's way out runs over its own body;
  - colours are shipped colour types, and snakes that touch have different colours;
  - the board is playable on a 1080 x 1920 phone: a cell is at least 132 px across at the deepest zoom
    the camera offers, or the board is not zoomable (it is shown at the camera's default size);
  - the time limit is generous: at least a minute plus five seconds per snake;
  - the figures follow the difficulty curve: each level within the tolerance of its target (the
    teaching levels 1 to 10 only below its upper edge), every tenth level harder than the one after it,
    and the trend rising from one fifty-level stretch to the next;
and with --binary, every level is played by the game's auto-player through the real game, headless
(`serpentine --headless --autoplay --levels ...`, several processes at once, at 15 frames a second by
default so the whole set plays in well under a minute; --step 0.016667 plays it at 60): each must be cleared,
with no bump, no group of snakes sent together, every snake spawned, and in less than half its time
limit of simulated time.

--csv and --png write the per-level figures and a plot of the curve. Exit code 0 when every check
passed, 1 otherwise (every failure is listed), 2 for bad arguments.
"""
import argparse
import csv
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelkit as lk  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CSV_FIELDS = ["level", "name", "width", "height", "snakes", "fill", "mean_length", "max_length",
              "turns_per_snake", "diagonal_snakes", "peel_depth", "first_free_share", "mean_free_share",
              "blocked_snakes", "difficulty", "target", "time_limit", "cell_px", "zoom_cell_px"]
AUTOPLAY_LINE = re.compile(r"^level (\d+): (cleared|stuck \((.*)\)), (\d+) snakes, (\d+) taps, (\d+) bumps, "
                           r"(\d+) group runs, ([\d.]+) s$")


def shipped_colours(resources):
    with open(os.path.join(resources, "SnakeTypes.json"), encoding="utf-8") as fh:
        return {t["ColorID"] for t in json.load(fh)["snakeTypes"]}


def check_level(n, path, colour_ids):
    """(figures or None, list of problems) for one level file."""
    try:
        with open(path, encoding="utf-8") as fh:
            data = json.load(fh)
    except OSError as e:
        return None, [f"level {n}: cannot read {os.path.basename(path)}: {e.strerror}"]
    except ValueError as e:
        return None, [f"level {n}: {os.path.basename(path)} is not valid JSON: {e}"]
    try:
        level = lk.Level.from_json(data)
        f = lk.figures(level)
    except lk.LevelError as e:
        return None, [f"level {n}: {e}"]
    problems = []
    bad = sorted({c for c in level.colours if c not in colour_ids})
    if bad:
        problems.append(f"level {n}: colours {bad} are not shipped colour types")
    occ, _ = lk.occupancy(level)
    same = sorted((a, b) for a, b in lk.touching(level, occ) if level.colours[a] == level.colours[b])
    if same:
        problems.append(f"level {n}: touching snakes share a colour: arrows {same[:4]}")
    if f["zoomable"] and f["zoom_cell_px"] < lk.MIN_CELL_PX:
        problems.append(f"level {n}: {level.w}x{level.h} shows cells of {f['zoom_cell_px']:.0f} px at the deepest "
                        f"zoom, less than {lk.MIN_CELL_PX}")
    if level.time_limit < lk.time_limit(len(level.snakes)):
        problems.append(f"level {n}: time limit {level.time_limit} s is less than the "
                        f"{lk.time_limit(len(level.snakes))} s its {len(level.snakes)} snakes are given")
    f["level"], f["name"], f["target"] = n, level.name, lk.target_difficulty(n)
    return f, problems


def check_curve(rows):
    """Problems with the difficulty curve over the levels' figures (a dict level -> figures)."""
    problems = []
    tol = lk.CURVE_TOLERANCE
    for n, f in sorted(rows.items()):
        t = f["target"]
        if f["difficulty"] > t * (1 + tol):
            problems.append(f"level {n}: difficulty {f['difficulty']:.1f} is above the curve ({t:.1f} + {tol:.0%})")
        elif n > lk.TEACHING_LEVELS and f["difficulty"] < t * (1 - tol):
            problems.append(f"level {n}: difficulty {f['difficulty']:.1f} is below the curve ({t:.1f} - {tol:.0%})")
    for n in range(10, lk.LEVEL_COUNT, 10):
        if n in rows and n + 1 in rows and rows[n]["difficulty"] <= rows[n + 1]["difficulty"]:
            problems.append(f"level {n} (a tenth level) is not harder than level {n + 1}")
    stretch = 50
    means = []
    for start in range(1, lk.LEVEL_COUNT + 1, stretch):
        vals = [rows[n]["difficulty"] for n in range(start, start + stretch) if n in rows]
        if len(vals) == stretch:
            means.append((start, sum(vals) / stretch))
    for (a, ma), (b, mb) in zip(means, means[1:]):
        if mb <= ma:
            problems.append(f"levels {b}-{b + stretch - 1} average {mb:.1f}, not above {ma:.1f} of levels "
                            f"{a}-{a + stretch - 1}")
    return problems


def run_autoplay(binary, resources, step, first, last):
    """Output lines of one auto-player run over levels first..last, and its exit code."""
    with tempfile.TemporaryDirectory(prefix="serpentine-levels-") as data:
        proc = subprocess.run([binary, "--headless", "--autoplay", "--levels", f"{first}-{last}",
                               "--autoplay-step", f"{step:.6f}",
                               "--data-dir", data, "--resources", resources],
                              capture_output=True, text=True,
                              env=dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen"))
    return proc.stdout.splitlines(), proc.returncode, proc.stderr


def check_autoplay(binary, resources, step, levels, rows, jobs):
    """Plays the levels through the game; returns problems and per-level simulated seconds."""
    levels = sorted(levels)
    # Chunks of neighbouring levels, more chunks than jobs so slow stretches share out.
    # Each run starts the game once (a fraction of a second), so not too many: two per job.
    size = max(1, -(-len(levels) // (jobs * 2)))
    runs, chunks = [], []
    for n in levels:  # runs of consecutive levels, then cut into chunks
        if runs and runs[-1][-1] == n - 1:
            runs[-1].append(n)
        else:
            runs.append([n])
    for run in runs:
        chunks += [run[i:i + size] for i in range(0, len(run), size)]
    problems, seconds = [], {}
    chunks.sort(key=lambda c: -c[-1])  # the large boards first, so no worker is left with them at the end
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda c: (c, run_autoplay(binary, resources, step, c[0], c[-1])), chunks))
    for chunk, (lines, code, err) in results:
        seen = set()
        for line in lines:
            m = AUTOPLAY_LINE.match(line)
            if not m:
                continue
            n = int(m.group(1))
            seen.add(n)
            snakes, bumps, groups, secs = int(m.group(4)), int(m.group(6)), int(m.group(7)), float(m.group(8))
            seconds[n] = secs
            if m.group(2) != "cleared":
                problems.append(f"level {n}: the auto-player got stuck: {m.group(3)}")
                continue
            if bumps:
                problems.append(f"level {n}: cleared with {bumps} bumps")
            if groups:
                problems.append(f"level {n}: cleared only by sending {groups} groups of snakes together")
            f = rows.get(n)
            if f and snakes != f["snakes"]:
                problems.append(f"level {n}: the game spawned {snakes} snakes, the file has {f['snakes']}")
            if f and secs > f["time_limit"] / 2:
                problems.append(f"level {n}: took {secs:.0f} s of its {f['time_limit']} s time limit")
        stuck = any(f"level {n}: the auto-player got stuck" in p for p in problems for n in chunk)
        if code != 0 and not stuck:
            last = err.strip().splitlines()[-1] if err.strip() else "no message"
            problems.append(f"levels {chunk[0]}-{chunk[-1]}: the game exited with code {code} ({last})")
        missing = [n for n in chunk if n not in seen]
        if missing:
            problems.append(f"levels {missing[0]}-{missing[-1]}: no auto-player result for {len(missing)} levels "
                            f"(exit code {code}; {err.strip().splitlines()[-1] if err.strip() else 'no message'})")
    return problems, seconds


def write_csv(path, rows):
    with open(path, "w", newline="", encoding="utf-8") as fh:
        w = csv.writer(fh)
        w.writerow(CSV_FIELDS)
        for n in sorted(rows):
            f = rows[n]
            w.writerow([f"{f[k]:.3f}" if isinstance(f[k], float) else f[k] for k in CSV_FIELDS])


def write_png(path, rows):
    import pngplot as pp
    c = pp.Canvas(1400, 900)
    levels = sorted(rows)
    xs = levels
    ink, blue, orange, grey, green = (40, 40, 40), (0, 114, 178), (213, 94, 0), (150, 150, 150), (0, 158, 115)
    c.text(90, 20, "SERPENTINE: DIFFICULTY OF THE 850 SHIPPED LEVELS", ink, 3)
    top = pp.Panel(c, 90, 80, 1270, 440, 0, lk.LEVEL_COUNT, 0, 140)
    top.axes(range(0, lk.LEVEL_COUNT + 1, 50), range(0, 141, 20))
    top.polyline(xs, [lk.base_difficulty(n) for n in xs], grey, 2)
    top.dots(xs, [lk.target_difficulty(n) for n in xs], (190, 190, 190), 1)
    top.dots(xs, [rows[n]["difficulty"] for n in xs], blue, 1)
    tenth = [n for n in xs if n % 10 == 0]
    top.dots(tenth, [rows[n]["difficulty"] for n in tenth], orange, 2)
    c.text(110, 90, "DIFFICULTY PER LEVEL", blue)
    c.text(110, 112, "TENTH LEVELS", orange)
    c.text(110, 134, f"TARGET OF EACH LEVEL (+/- {lk.CURVE_TOLERANCE:.0%} ALLOWED)", (170, 170, 170))
    c.text(110, 156, "TREND UNDER THE WAVES", grey)
    bottom = pp.Panel(c, 90, 590, 1270, 250, 0, lk.LEVEL_COUNT, 0, 160)
    bottom.axes(range(0, lk.LEVEL_COUNT + 1, 50), range(0, 161, 40))
    bottom.polyline(xs, [rows[n]["snakes"] for n in xs], blue)
    bottom.polyline(xs, [rows[n]["peel_depth"] * 5 for n in xs], orange)
    bottom.polyline(xs, [rows[n]["mean_free_share"] * 100 for n in xs], green)
    c.text(110, 600, "SNAKES", blue)
    c.text(110, 622, "PEEL DEPTH X5", orange)
    c.text(110, 644, "FREE SNAKES PER ROUND %", green)
    c.text(90 + 1270 // 2 - pp.Canvas.text_width("LEVEL") // 2, 872, "LEVEL", ink)
    c.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--resources", default=os.path.join(ROOT, "Resources"),
                    help="the game's Resources folder (default: the repository's)")
    ap.add_argument("--binary", help="the serpentine executable: also play every level through the game")
    ap.add_argument("--autoplay", metavar="LIST",
                    help="only check and play these levels, e.g. 1-100 or 1-40,850 (needs --binary)")
    ap.add_argument("--step", type=float, default=1 / 15,
                    help="game seconds per frame for the auto-player (default 1/15: a slow phone's frame rate, "
                         "the same game in a quarter of the frames of 60 per second)")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1), help="auto-player processes")
    ap.add_argument("--csv", help="write the per-level figures here")
    ap.add_argument("--png", help="write the plot of the curve here")
    args = ap.parse_args()
    levels_dir = os.path.join(args.resources, "JsonLevels")

    colour_ids = shipped_colours(args.resources)
    rows, problems = {}, []
    if args.autoplay:
        if not args.binary:
            ap.error("--autoplay needs --binary")
        wanted = []
        for part in args.autoplay.split(","):
            a, _, b = part.partition("-")
            try:
                lo, hi = int(a), int(b or a)
            except ValueError:
                ap.error(f"--autoplay takes levels like 1-100 or 1-40,850, not {args.autoplay}")
            if not 1 <= lo <= hi <= lk.LEVEL_COUNT:
                ap.error(f"--autoplay: levels run from 1 to {lk.LEVEL_COUNT}, not {part}")
            wanted += range(lo, hi + 1)
    else:
        wanted = range(1, lk.LEVEL_COUNT + 1)
    for n in wanted:
        f, p = check_level(n, os.path.join(levels_dir, f"lv{n}.json"), colour_ids)
        problems += p
        if f:
            rows[n] = f
    if not args.autoplay:
        extra = sorted(e for e in os.listdir(levels_dir)
                       if e.endswith(".json") and not re.fullmatch(r"lv([1-9]\d*)\.json", e)
                       or (re.fullmatch(r"lv([1-9]\d*)\.json", e) and int(e[2:-5]) > lk.LEVEL_COUNT))
        if extra:
            problems.append(f"files that are no shipped level: {extra[:5]}")
        if len(rows) == lk.LEVEL_COUNT:
            problems += check_curve(rows)
    if args.binary:
        p, _ = check_autoplay(args.binary, args.resources, args.step, list(rows), rows, max(1, args.jobs))
        problems += p
    if args.csv:
        write_csv(args.csv, rows)
    if args.png:
        write_png(args.png, rows)

    for p in problems:
        print(p)
    played = " and played through the game" if args.binary else ""
    if rows:
        d = [rows[n]["difficulty"] for n in sorted(rows)]
        print(f"level check: {len(rows)} levels read{played}; snakes {min(r['snakes'] for r in rows.values())}-"
              f"{max(r['snakes'] for r in rows.values())}, peel depth up to "
              f"{max(r['peel_depth'] for r in rows.values())}, difficulty {min(d):.1f}-{max(d):.1f}; "
              f"{len(problems)} problems")
    else:
        print(f"level check: no level could be read; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
