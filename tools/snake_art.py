#!/usr/bin/env python3
"""Draws the snake sprites: head, body, tail and the tail tip for every colour type, the hint marker and
the spark of the head's hit effect. All art faces +y (the top of the picture) at rotation 0.

Run from the repository root:  python3 tools/snake_art.py
Writes Resources/Sprites/Snakes/*.svg and Resources/Sprites/hint_marker.svg.

Every snake sprite is a square of 1 x 1 world unit (one node spacing; segments follow 0.3 apart) with
the segment's position at its centre. The art is drawn on a 0.6-unit layout (head and body in a
100 x 100 box, tail and tip in a 100 x 150 box that reaches forward to meet a body segment up to 0.6
ahead and tapers behind) and placed on the square canvas by one group transform. The body is a disc
0.42 wide; the head is 0.49 wide, a little wider than the body. The hint marker is its own 0.8 x 0.8
sprite.
"""
import math
import os
import sys

# ColorID -> (colour, pattern). Okabe-Ito colours, plus a light grey and white; every type also has its
# own pattern so no snake depends on colour alone.
TYPES = {
    1: ("#E69F00", "stripes"),
    2: ("#56B4E9", "dots"),
    3: ("#009E73", "chevrons"),
    4: ("#F0E442", "rings"),
    5: ("#0072B2", "plain"),
    6: ("#D55E00", "diamonds"),
    7: ("#CC79A7", "twin-dots"),
    8: ("#D9D9D9", "double-stripes"),
    9: ("#FFFFFF", "cross"),
}


def rgb(hexcol):
    h = hexcol.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def to_hex(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, round(v))) for v in c)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shades(hexcol):
    """Light, base, dark, outline and pattern colours for one colour type."""
    base = rgb(hexcol)
    white, black = (255, 255, 255), (0, 0, 0)
    light = mix(base, white, 0.45)
    dark = mix(base, black, 0.30)
    outline = mix(base, (20, 24, 40), 0.62)
    lum = (0.2126 * base[0] + 0.7152 * base[1] + 0.0722 * base[2]) / 255
    pattern = mix(base, black, 0.38) if lum > 0.55 else mix(base, white, 0.55)
    return {k: to_hex(v) for k, v in
            dict(light=light, base=base, dark=dark, outline=outline, pattern=pattern).items()}


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'{body}</svg>\n')


# Layout box -> the 100 x 100 square canvas (1 world unit): 0.6 of the canvas per 100 layout units,
# centred on the segment's position.
SCALE = 0.6


def on_canvas(layout_height, body):
    dx = 50 - 50 * SCALE
    dy = 50 - layout_height / 2 * SCALE
    return svg(100, 100, f'<g transform="translate({dx:g} {dy:g}) scale({SCALE})">\n{body}</g>\n')


def shading(gid, s, cx, cy, r):
    # Light from the upper left; gradients in user space so every rasteriser reads them alike.
    return (f'  <defs>\n'
            f'    <radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{cx}" cy="{cy}" r="{r}"'
            f' fx="{cx - r * 0.35:.1f}" fy="{cy - r * 0.4:.1f}">\n'
            f'      <stop offset="0%" stop-color="{s["light"]}"/>\n'
            f'      <stop offset="55%" stop-color="{s["base"]}"/>\n'
            f'      <stop offset="100%" stop-color="{s["dark"]}"/>\n'
            f'    </radialGradient>\n'
            f'  </defs>\n')


def band(colour, ccx, ccy, r, y1, y2):
    """A band across a disc between two heights, its ends following the disc's edge (our rasteriser
    has no clip paths, so the edge is drawn as arcs)."""
    def half(y):
        return math.sqrt(max(0.0, r * r - (y - ccy) ** 2))
    a, b = half(y1), half(y2)
    return (f'  <path d="M {ccx - a:.2f},{y1} L {ccx + a:.2f},{y1} A {r},{r} 0 0 1 {ccx + b:.2f},{y2}'
            f' L {ccx - b:.2f},{y2} A {r},{r} 0 0 1 {ccx - a:.2f},{y1} Z" fill="{colour}"/>\n')


def pattern_marks(kind, colour, cy, ccy=50, r=33):
    """Marks on the rear half of a segment (the part the next segment does not cover), inside the disc
    of radius r centred at (50, ccy)."""
    p = colour
    if kind == "stripes":
        return band(p, 50, ccy, r, cy - 6, cy + 6)
    if kind == "double-stripes":
        return band(p, 50, ccy, r, cy - 10, cy - 4) + band(p, 50, ccy, r, cy + 3, cy + 9)
    if kind == "dots":
        return f'  <circle cx="50" cy="{cy}" r="9" fill="{p}"/>\n'
    if kind == "twin-dots":
        return (f'  <circle cx="36" cy="{cy}" r="7" fill="{p}"/>\n'
                f'  <circle cx="64" cy="{cy}" r="7" fill="{p}"/>\n')
    if kind == "chevrons":
        return (f'  <polyline points="28,{cy + 9} 50,{cy - 7} 72,{cy + 9}" fill="none" stroke="{p}"'
                f' stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>\n')
    if kind == "rings":
        return f'  <circle cx="50" cy="{cy}" r="10" fill="none" stroke="{p}" stroke-width="5"/>\n'
    if kind == "diamonds":
        return f'  <polygon points="50,{cy - 11} 61,{cy} 50,{cy + 11} 39,{cy}" fill="{p}"/>\n'
    if kind == "cross":
        return (f'  <rect x="46" y="{cy - 11}" width="8" height="22" rx="2" fill="{p}"/>\n'
                f'  <rect x="39" y="{cy - 4}" width="22" height="8" rx="2" fill="{p}"/>\n')
    return ""  # plain


def body_svg(hexcol, kind):
    s = shades(hexcol)
    b = shading("g", s, 50, 50, 36)
    b += f'  <circle cx="50" cy="50" r="33.5" fill="url(#g)" stroke="{s["outline"]}" stroke-width="3"/>\n'
    b += pattern_marks(kind, s["pattern"], 62)
    # A soft sheen along the upper left keeps the tube looking round.
    b += '  <path d="M 27,44 A 24,24 0 0 1 46,25" fill="none" stroke="#FFFFFF" stroke-opacity="0.35"' \
         ' stroke-width="5" stroke-linecap="round"/>\n'
    return on_canvas(100, b)


def head_svg(hexcol, kind):
    s = shades(hexcol)
    b = shading("g", s, 50, 48, 44)
    # Rounded head, a little wider than the body and pushed forward (+y is up in the picture).
    b += (f'  <path d="M 50,6 C 74,6 91,22 91,46 C 91,70 74,86 50,86 C 26,86 9,70 9,46 C 9,22 26,6 50,6 Z"'
          f' fill="url(#g)" stroke="{s["outline"]}" stroke-width="3"/>\n')
    b += pattern_marks(kind, s["pattern"], 70, ccy=46, r=38)
    # Eyes with pupils looking ahead.
    for ex in (31, 69):
        b += f'  <circle cx="{ex}" cy="34" r="11.5" fill="#FFFFFF" stroke="{s["outline"]}" stroke-width="2.5"/>\n'
        b += f'  <circle cx="{ex}" cy="29" r="6" fill="#1B1F33"/>\n'
        b += f'  <circle cx="{ex - 2}" cy="27" r="2" fill="#FFFFFF"/>\n'
    # Nostrils and a small highlight on the crown.
    b += f'  <circle cx="44" cy="13" r="1.8" fill="{s["outline"]}"/>\n'
    b += f'  <circle cx="56" cy="13" r="1.8" fill="{s["outline"]}"/>\n'
    b += '  <ellipse cx="22" cy="52" rx="4.5" ry="10" fill="#FFFFFF" fill-opacity="0.4"' \
         ' transform="rotate(12 22 52)"/>\n'
    return on_canvas(100, b)


def tail_svg(hexcol, kind):
    s = shades(hexcol)
    b = shading("g", s, 50, 42, 40)
    # Round front (toward the body, +y) tapering to a soft point behind.
    b += (f'  <path d="M 50,7 C 69,7 83,21 83,40 C 83,66 64,94 50,118 C 36,94 17,66 17,40'
          f' C 17,21 31,7 50,7 Z" fill="url(#g)" stroke="{s["outline"]}" stroke-width="3"/>\n')
    b += pattern_marks(kind, s["pattern"], 50, ccy=40, r=31)
    b += '  <path d="M 30,38 A 21,21 0 0 1 45,20" fill="none" stroke="#FFFFFF" stroke-opacity="0.35"' \
         ' stroke-width="5" stroke-linecap="round"/>\n'
    return on_canvas(150, b)


def tail_tip_svg(hexcol):
    s = shades(hexcol)
    # The dark tip that pokes out behind the main tail sprite (drawn just below it).
    b = (f'  <path d="M 50,70 C 60,70 66,80 64,96 C 62,112 56,128 50,144 C 44,128 38,112 36,96'
         f' C 34,80 40,70 50,70 Z" fill="{s["dark"]}" stroke="{s["outline"]}" stroke-width="3"/>\n')
    return on_canvas(150, b)


def hint_svg():
    # A bright ring with a soft glow, drawn below the snake so it outlines the whole body.
    b = ('  <defs>\n'
         '    <radialGradient id="glow" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="50">\n'
         '      <stop offset="0%" stop-color="#FFFFFF" stop-opacity="0.3"/>\n'
         '      <stop offset="45%" stop-color="#FFFFFF" stop-opacity="0.3"/>\n'
         '      <stop offset="62%" stop-color="#FFFFFF" stop-opacity="0.95"/>\n'
         '      <stop offset="78%" stop-color="#FFFFFF" stop-opacity="0.55"/>\n'
         '      <stop offset="100%" stop-color="#FFFFFF" stop-opacity="0"/>\n'
         '    </radialGradient>\n'
         '  </defs>\n'
         '  <circle cx="50" cy="50" r="50" fill="url(#glow)"/>\n')
    return svg(100, 100, b)


def spark_svg():
    b = ('  <path d="M 50,4 L 60,38 L 96,50 L 60,62 L 50,96 L 40,62 L 4,50 L 40,38 Z" fill="#FFFFFF"/>\n')
    return svg(100, 100, b)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    snakes = os.path.join(root, "Resources", "Sprites", "Snakes")
    os.makedirs(snakes, exist_ok=True)
    files = {}
    for cid, (col, kind) in TYPES.items():
        files[os.path.join(snakes, f"head_{cid}.svg")] = head_svg(col, kind)
        files[os.path.join(snakes, f"body_{cid}.svg")] = body_svg(col, kind)
        files[os.path.join(snakes, f"tail_{cid}.svg")] = tail_svg(col, kind)
        files[os.path.join(snakes, f"tail2_{cid}.svg")] = tail_tip_svg(col)
    files[os.path.join(snakes, "spark.svg")] = spark_svg()
    files[os.path.join(root, "Resources", "Sprites", "hint_marker.svg")] = hint_svg()
    for path, text in files.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"wrote {len(files)} files")


if __name__ == "__main__":
    main()
