"""A small raster plotter that writes PNG files with the standard library only (zlib and struct): lines,
dots, filled boxes and text in a 5 x 7 pixel font. Enough for the level checker's curve plot."""
import struct
import zlib

# 5 x 7 glyphs, one string of 7 rows per character, '#' for a set pixel.
FONT = {
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": "".join([".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"]), "3": "".join(["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."]),
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "".join(["#####", "#....", "####.", "....#", "....#", "#...#", ".###."]),
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    " ": "." * 35, ".": "." * 25 + "..#....#..", "-": "." * 15 + ".###." + "." * 15,
    "%": "##...##..#...#...#...#...#..##...##", "(": "...#...#...#....#....#.....#.....#.",
    ")": ".#.....#.....#....#....#...#...#...", ":": "".join([".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."]),
    "+": "".join([".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."]),
    "/": "....#....#...#...#...#...#....#....", "=": "..........#####.....#####..........",
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...##...#####.#...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "F": "######....#....####.#....#....#....",
    "G": ".###.#...##....#.####...##...#.####", "H": "#...##...##...#######...##...##...#",
    "I": ".###...#....#....#....#....#...###.", "K": "#...##..#.#.#..##...#.#..#..#.#...#",
    "L": "#....#....#....#....#....#....#####", "M": "#...###.###.#.##...##...##...##...#",
    "N": "#...###..##.#.##..###...##...##...#", "O": ".###.#...##...##...##...##...#.###.",
    "P": "####.#...##...#####.#....#....#....", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".####.....#.....###.....#....#####.", "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.", "V": "#...##...##...##...##...#.#.#...#..",
    "W": "#...##...##...##.#.##.#.##.#.#.#.#.", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..", "Z": "#####....#...#...#...#...#....#####",
}


class Canvas:
    def __init__(self, w, h, bg=(255, 255, 255)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(bg) * (w * h))

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = 3 * (y * self.w + x)
            self.px[i:i + 3] = bytes(c)

    def box(self, x0, y0, x1, y1, c):
        for y in range(max(0, min(y0, y1)), min(self.h, max(y0, y1) + 1)):
            for x in range(max(0, min(x0, x1)), min(self.w, max(x0, x1) + 1)):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        r = width // 2
        while True:
            if r:
                self.box(x0 - r, y0 - r, x0 + r, y0 + r, c)
            else:
                self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def dot(self, x, y, c, r=1):
        self.box(int(round(x)) - r, int(round(y)) - r, int(round(x)) + r, int(round(y)) + r, c)

    def text(self, x, y, s, c=(0, 0, 0), scale=2):
        """Text with its top-left corner at (x, y); unknown characters are drawn as spaces."""
        for ch in s.upper():
            g = FONT.get(ch, FONT[" "])
            for row in range(7):
                for col in range(5):
                    if g[row * 5 + col] == "#":
                        self.box(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                 y + row * scale + scale - 1, c)
            x += 6 * scale

    @staticmethod
    def text_width(s, scale=2):
        return len(s) * 6 * scale

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[3 * y * self.w:3 * (y + 1) * self.w]) for y in range(self.h))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as fh:
            fh.write(png)


class Panel:
    """A plot area on a canvas mapping data (x, y) to pixels, with axes, ticks and labels."""

    def __init__(self, canvas, left, top, width, height, xmin, xmax, ymin, ymax):
        self.c = canvas
        self.l, self.t, self.wd, self.ht = left, top, width, height
        self.xmin, self.xmax, self.ymin, self.ymax = xmin, xmax, ymin, ymax

    def px(self, x, y):
        return (self.l + (x - self.xmin) / (self.xmax - self.xmin) * self.wd,
                self.t + self.ht - (y - self.ymin) / (self.ymax - self.ymin) * self.ht)

    def axes(self, xticks, yticks, grid=(232, 232, 232), ink=(60, 60, 60)):
        for y in yticks:
            _, py = self.px(self.xmin, y)
            self.c.line(self.l, py, self.l + self.wd, py, grid)
            label = f"{y:g}"
            self.c.text(self.l - 8 - Canvas.text_width(label), int(py) - 7, label, ink)
        for x in xticks:
            px, _ = self.px(x, self.ymin)
            self.c.line(px, self.t, px, self.t + self.ht, grid)
            label = f"{x:g}"
            self.c.text(int(px) - Canvas.text_width(label) // 2, self.t + self.ht + 8, label, ink)
        self.c.line(self.l, self.t + self.ht, self.l + self.wd, self.t + self.ht, ink)
        self.c.line(self.l, self.t, self.l, self.t + self.ht, ink)

    def polyline(self, xs, ys, colour, width=1):
        pts = [self.px(x, y) for x, y in zip(xs, ys)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.c.line(x0, y0, x1, y1, colour, width)

    def dots(self, xs, ys, colour, r=1):
        for x, y in zip(xs, ys):
            self.c.dot(*self.px(x, y), colour, r)
