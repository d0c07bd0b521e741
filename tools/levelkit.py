"""Shared model of Serpentine's level files for the level designer and the level checker.

A level is a grid of W x H nodes and a list of arrows; each arrow's nodes run from the tail to the head,
and consecutive nodes are joined by a straight stretch that runs along an axis or at 45 degrees (a
stretch four cells long may be given by its two ends). Expanded, a snake is the list of cells it covers.

When tapped, a snake runs head first out along the straight line ahead of its head; its body only ever
passes cells its head has just left, so only that line matters. The line is blocked by every other
snake that has a cell on it, and a diagonal line also by another snake whose diagonal stretch crosses it
between two cells (the two stretches cross in the middle of a 2 x 2 block of cells).

Peeling: round after round, remove every snake whose line is clear of the snakes still there. A level
is clearable one snake at a time exactly when peeling removes every snake; the number of rounds is its
peel depth.

Also here: the difficulty score computed from a level's figures and the curve the 850 levels follow.
"""
import json
import math

LEVEL_COUNT = 850
MAX_GRID = 30  # the largest grid the game builds in either direction

# The colour types the levels use: the seven Okabe-Ito colours and white. Grey (8) is left out: it is
# the snake template's own look.
COLOURS = (1, 2, 3, 4, 5, 6, 7, 9)

# The phone the boards are sized for and the camera's framing (class defaults of the camera
# controller, which the game scene keeps): grids up to 8 nodes wide get the default orthographic size
# 10; wider ones are fitted with 10 % padding; zoom is offered when both sides have at least 8 nodes,
# and a pinch reaches 2.5x.
SCREEN_W, SCREEN_H = 1080, 1920
CAMERA_PADDING = 0.1
CAMERA_DEFAULT_SIZE = 10.0
CAMERA_SMALL_GRID = 8
CAMERA_MIN_ZOOM_GRID = 8
CAMERA_MAX_ZOOM = 2.5
MIN_CELL_PX = 132  # about 48 dp on a 1080 x 1920 phone

DIRECTION_NAMES = {
    (0, 1): "UP", (0, -1): "DOWN", (-1, 0): "LEFT", (1, 0): "RIGHT",
    (1, 1): "UP_RIGHT", (-1, 1): "UP_LEFT", (1, -1): "DOWN_RIGHT", (-1, -1): "DOWN_LEFT",
}


def sign(v):
    return (v > 0) - (v < 0)


class LevelError(ValueError):
    """A level that breaks a rule; the message says which and where."""


def expand(nodes):
    """Cells of a snake from its nodes [(x, y), ...], tail first. Raises LevelError for a stretch of
    length 0 or one that is neither along an axis nor at 45 degrees."""
    cells = [tuple(nodes[0])]
    for i in range(1, len(nodes)):
        (ax, ay), (bx, by) = nodes[i - 1], nodes[i]
        dx, dy = bx - ax, by - ay
        if dx == 0 and dy == 0:
            raise LevelError(f"nodes {i - 1} and {i} are the same cell ({ax}, {ay})")
        if dx != 0 and dy != 0 and abs(dx) != abs(dy):
            raise LevelError(f"the stretch from node {i - 1} ({ax}, {ay}) to node {i} ({bx}, {by}) "
                             "is neither straight nor at 45 degrees")
        sx, sy = sign(dx), sign(dy)
        for k in range(1, max(abs(dx), abs(dy)) + 1):
            cells.append((ax + sx * k, ay + sy * k))
    return cells


def compress(cells):
    """Nodes of a snake from its cells: the ends and every cell where the direction changes, so a long
    straight stretch is written as its two ends."""
    nodes = [cells[0]]
    for i in range(1, len(cells) - 1):
        d0 = (cells[i][0] - cells[i - 1][0], cells[i][1] - cells[i - 1][1])
        d1 = (cells[i + 1][0] - cells[i][0], cells[i + 1][1] - cells[i][1])
        if d0 != d1:
            nodes.append(cells[i])
    nodes.append(cells[-1])
    return nodes


def head_direction(cells):
    (ax, ay), (bx, by) = cells[-2], cells[-1]
    return sign(bx - ax), sign(by - ay)


def turns(cells):
    """Number of direction changes along a snake."""
    n = 0
    for i in range(1, len(cells) - 1):
        d0 = (cells[i][0] - cells[i - 1][0], cells[i][1] - cells[i - 1][1])
        d1 = (cells[i + 1][0] - cells[i][0], cells[i + 1][1] - cells[i][1])
        n += d0 != d1
    return n


def diagonal_crossing(a, b):
    """The 2 x 2 block a diagonal step from cell a to cell b crosses, by its lower-left cell."""
    return min(a[0], b[0]), min(a[1], b[1])


def exit_line(w, h, head, d):
    """The cells ahead of a head in direction d up to the grid's border, and the 2 x 2 blocks a
    diagonal line crosses between them (including the one between the head and the first cell)."""
    cells, crossings = [], []
    x, y = head
    while True:
        nx, ny = x + d[0], y + d[1]
        inside = 0 <= nx < w and 0 <= ny < h
        if d[0] and d[1] and inside:
            crossings.append(diagonal_crossing((x, y), (nx, ny)))
        if not inside:
            break
        cells.append((nx, ny))
        x, y = nx, ny
    return cells, crossings


def probe_reach_ok(w, h, head, d):
    """Whether a ray of max(w, h) node spacings from the head covers the whole exit line. The designer
    keeps diagonal ways out this short, so even a hint probe only as long as the grid's larger side
    sees every snake on them; axis lines always pass."""
    dx, dy = d
    if not (dx and dy):
        return True
    x, y = head
    n = min(w - 1 - x if dx > 0 else x, h - 1 - y if dy > 0 else y)  # cells up to the border
    return n * math.sqrt(2) + 0.5 <= max(w, h)


class Level:
    """A level read into cells: w, h, snakes (cell lists), colours, name, time limit."""

    def __init__(self, w, h, snakes, colours, name="", time_limit=0):
        self.w, self.h = w, h
        self.snakes = snakes
        self.colours = colours
        self.name = name
        self.time_limit = time_limit

    @staticmethod
    def from_json(data):
        """Reads a level file's JSON object; raises LevelError when it breaks the format."""
        if not isinstance(data, dict):
            raise LevelError("the file is not a JSON object")
        size = data.get("size")
        if not isinstance(size, dict) or not all(isinstance(size.get(k), int) for k in ("x", "y")):
            raise LevelError("'size' with integer x and y is missing")
        w, h = size["x"], size["y"]
        if not (1 <= w <= MAX_GRID and 1 <= h <= MAX_GRID):
            raise LevelError(f"grid size {w}x{h} is out of range 1..{MAX_GRID}")
        name = data.get("name")
        if not isinstance(name, str) or not name.strip():
            raise LevelError("'name' is missing or empty")
        limit = data.get("timeLimit")
        if not isinstance(limit, int) or limit <= 0:
            raise LevelError("'timeLimit' is missing or not a positive integer")
        arrows = data.get("arrows")
        if not isinstance(arrows, list) or not arrows:
            raise LevelError("'arrows' is missing or empty")
        snakes, colours = [], []
        for i, arrow in enumerate(arrows):
            nodes = arrow.get("nodes") if isinstance(arrow, dict) else None
            if not isinstance(nodes, list) or len(nodes) < 2:
                raise LevelError(f"arrow {i} has fewer than 2 nodes")
            pts = []
            for j, n in enumerate(nodes):
                if not isinstance(n, dict) or not isinstance(n.get("x"), int) or not isinstance(n.get("y"), int):
                    raise LevelError(f"arrow {i} node {j} is not an integer x, y pair")
                if not (0 <= n["x"] < w and 0 <= n["y"] < h):
                    raise LevelError(f"arrow {i} node {j} ({n['x']}, {n['y']}) is outside the {w}x{h} grid")
                pts.append((n["x"], n["y"]))
            try:
                snakes.append(expand(pts))
            except LevelError as e:
                raise LevelError(f"arrow {i}: {e}") from None
            colour = arrow.get("color")
            if not isinstance(colour, int):
                raise LevelError(f"arrow {i} has no integer colour")
            colours.append(colour)
        return Level(w, h, snakes, colours, name, limit)

    def to_json(self):
        arrows = [{"nodes": [{"x": x, "y": y} for x, y in compress(s)], "color": c}
                  for s, c in zip(self.snakes, self.colours)]
        return {"size": {"x": self.w, "y": self.h}, "timeLimit": self.time_limit, "name": self.name,
                "arrows": arrows, "wayBlockers": [], "blackHoles": [], "portals": []}


def format_level(data):
    """A level file's text: one arrow per line, so files diff well."""
    lines = ["{",
             f'  "size": {{ "x": {data["size"]["x"]}, "y": {data["size"]["y"]} }},',
             f'  "timeLimit": {data["timeLimit"]},',
             f'  "name": {json.dumps(data["name"])},',
             '  "arrows": [']
    for i, a in enumerate(data["arrows"]):
        nodes = ", ".join(f'{{ "x": {n["x"]}, "y": {n["y"]} }}' for n in a["nodes"])
        comma = "," if i + 1 < len(data["arrows"]) else ""
        lines.append(f'    {{ "nodes": [ {nodes} ], "color": {a["color"]} }}{comma}')
    lines += ["  ],", '  "wayBlockers": [],', '  "blackHoles": [],', '  "portals": []', "}"]
    return "\n".join(lines) + "\n"


def occupancy(level):
    """Cell -> snake index and 2 x 2 block -> snake index for diagonal stretches. Raises LevelError
    when two snakes share a cell, a snake covers a cell twice, or two diagonal stretches cross."""
    occ, crossings = {}, {}
    for i, cells in enumerate(level.snakes):
        for c in cells:
            if c in occ:
                other = occ[c]
                what = "covers the cell twice" if other == i else f"lies on arrow {other}'s cells"
                raise LevelError(f"arrow {i} {what} at {c}")
            occ[c] = i
        for a, b in zip(cells, cells[1:]):
            if a[0] != b[0] and a[1] != b[1]:
                k = diagonal_crossing(a, b)
                if k in crossings:
                    raise LevelError(f"arrow {i}'s diagonal stretch crosses arrow {crossings[k]}'s "
                                     f"in the block at {k}")
                crossings[k] = i
    return occ, crossings


def blockers(level, occ=None, crossings=None):
    """For each snake, the set of other snakes on its exit line. Raises LevelError for a snake whose
    line runs over its own body."""
    if occ is None:
        occ, crossings = occupancy(level)
    result = []
    for i, cells in enumerate(level.snakes):
        d = head_direction(cells)
        line, cross = exit_line(level.w, level.h, cells[-1], d)
        hit = {occ[c] for c in line if c in occ} | {crossings[k] for k in cross if k in crossings}
        if i in hit:
            raise LevelError(f"arrow {i}'s way out runs over its own body")
        result.append(hit)
    return result


def peel(block):
    """Peel rounds: lists of snake indices removed together. Raises LevelError when a round finds no
    free snake (the level cannot be cleared one snake at a time)."""
    remaining = set(range(len(block)))
    rounds = []
    while remaining:
        free = sorted(i for i in remaining if not (block[i] & remaining))
        if not free:
            raise LevelError(f"no snake is free after {len(rounds)} rounds ({len(remaining)} left: "
                             f"arrows {sorted(remaining)[:8]})")
        rounds.append(free)
        remaining.difference_update(free)
    return rounds


def camera_size(w, h):
    aspect = SCREEN_W / SCREEN_H
    if w > CAMERA_SMALL_GRID:
        return max((h - 1) * (1 + CAMERA_PADDING) * 0.5, (w - 1) * (1 + CAMERA_PADDING) / (2 * aspect))
    return CAMERA_DEFAULT_SIZE


def cell_pixels(w, h):
    """(cell size in pixels in the fitted view, at the deepest reachable zoom, whether zoom is offered)."""
    fitted = SCREEN_H / (2 * camera_size(w, h))
    zoomable = w >= CAMERA_MIN_ZOOM_GRID and h >= CAMERA_MIN_ZOOM_GRID
    return fitted, fitted * (CAMERA_MAX_ZOOM if zoomable else 1.0), zoomable


def neighbours8(c):
    x, y = c
    return [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy]


def touching(level, occ):
    """Pairs of snakes that touch (cells side by side or corner to corner)."""
    pairs = set()
    for i, cells in enumerate(level.snakes):
        for c in cells:
            for n in neighbours8(c):
                j = occ.get(n)
                if j is not None and j != i:
                    pairs.add((min(i, j), max(i, j)))
    return pairs


def figures(level):
    """Every per-level figure: raises LevelError when the level breaks a rule."""
    occ, crossings = occupancy(level)
    block = blockers(level, occ, crossings)
    rounds = peel(block)
    n = len(level.snakes)
    lengths = [len(s) for s in level.snakes]
    remaining, shares = n, []
    for r in rounds:
        shares.append(len(r) / remaining)
        remaining -= len(r)
    total_turns = sum(turns(s) for s in level.snakes)
    fitted_px, zoom_px, zoomable = cell_pixels(level.w, level.h)
    f = {
        "width": level.w, "height": level.h, "snakes": n,
        "fill": sum(lengths) / (level.w * level.h),
        "mean_length": sum(lengths) / n, "max_length": max(lengths),
        "turns_per_snake": total_turns / n,
        "diagonal_snakes": sum(any(a[0] != b[0] and a[1] != b[1] for a, b in zip(s, s[1:]))
                               for s in level.snakes),
        "peel_depth": len(rounds),
        "first_free_share": shares[0],
        "mean_free_share": sum(shares) / len(shares),
        "blocked_snakes": sum(1 for b in block if b),
        "time_limit": level.time_limit,
        "cell_px": fitted_px, "zoom_cell_px": zoom_px, "zoomable": zoomable,
    }
    f["difficulty"] = difficulty(f)
    return f


def difficulty(f):
    """One number for how hard a level is: more snakes to send, deeper peeling, fewer free snakes to
    find in each round, and more winding bodies to read."""
    return (12.0 * math.log(1 + f["snakes"]) + 2.5 * (f["peel_depth"] - 1)
            + 25.0 * (1 - f["mean_free_share"]) + 2.0 * f["turns_per_snake"])


# --- the curve --------------------------------------------------------------------------------------
# Levels rise smoothly in waves of ten: inside a wave each level is a little harder than the one
# before, the tenth is the hard one, and the first of the next wave is gentle again.

def wave(n):
    k = n % 10
    if k == 0:
        return 1.12
    if k == 1:
        return 0.9
    return 0.94 + 0.015 * (k - 2)  # 0.94 .. 1.045


def progress(n):
    return (n - 1) / (LEVEL_COUNT - 1)


def base_difficulty(n):
    """The smooth trend under the waves."""
    p = progress(n)
    return 24.0 + 75.0 * p ** 0.45


def target_difficulty(n):
    return base_difficulty(n) * wave(n)


# How far a level may lie from the curve, as a share of the target.
CURVE_TOLERANCE = 0.12
# Levels 1 to 10 teach one idea each and sit below the curve's start; they are checked for rising only.
TEACHING_LEVELS = 10


def time_limit(snakes):
    """Seconds on the countdown: a minute to look, then five seconds per snake, in tens."""
    return 10 * math.ceil((60 + 5 * snakes) / 10)
