#!/usr/bin/env python3
"""Draws the user-interface art: the card and the dark strips, pill and round buttons in five colours, the
close button, the icons, the home road's nodes and dotted pieces, confetti and the settings switch.

Run from the repository root:  python3 tools/ui_art.py
Writes Resources/UI/*.svg, Resources/UI/nine_slice.json (the stretch borders of the nine-slice art) and
Resources/UI/README.md (what each file is for).

    python3 tools/ui_art.py --sheet OUT.png

also rasterises every file through SDL2_image, the rasteriser the game itself uses, into one contact sheet
(each piece at 200 px and 48 px, icons on their buttons, nine-slice pieces stretched).

Sizes are pixels on the 1080 x 1920 reference canvas; the game may rasterise a file at any size. Light comes
from above: faces carry a top highlight, a darker lip below and a soft shadow made of stacked translucent
shapes (the rasteriser has no filters, masks or clip paths). Gradients are in user space so every rasteriser
reads them alike. White glyphs (icon_*) sit on coloured buttons and carry their own faint drop shadow; the
road pieces and the confetti are white so the game tints them.
"""
import ctypes
import json
import math
import os
import random
import sys

from snake_art import mix as mix_rgb, rgb, svg, to_hex

INK = "#2B2D42"      # text and glyphs on cards
CARD = "#F6F3EE"
NIGHT = "#1E2438"
SHADOW = "#0B0E1A"   # every drop shadow, at low opacity
HEART = "#FF4D5E"
GOLD = "#FFC83D"

BUTTONS = {
    "green": "#3DBB6B",   # primary
    "blue": "#3D8BFF",    # secondary
    "coral": "#FF6B5E",   # destructive and close
    "gold": "#FFC83D",    # pay with coins
    "grey": "#A9AFBF",    # disabled
}


def mix(a, b, t):
    """a blended toward b by t (0..1); both "#RRGGBB"."""
    return to_hex(mix_rgb(rgb(a), rgb(b), t))


def lighter(c, t):
    return mix(c, "#FFFFFF", t)


def darker(c, t):
    return mix(c, "#000000", t)


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def rrect(x, y, w, h, r, fill, extra=""):
    return (f'  <rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" fill="{fill}"'
            f'{extra}/>\n')


def circle(cx, cy, r, fill, extra=""):
    return f'  <circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{extra}/>\n'


def vgrad(gid, y1, y2, stops):
    """A vertical linear gradient from y1 to y2 (user space). stops: (offset %, colour[, opacity])."""
    s = "".join(f'      <stop offset="{o}%" stop-color="{c}"'
                + (f' stop-opacity="{rest[0]}"' if rest else "") + "/>\n"
                for o, c, *rest in stops)
    return (f'    <linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="0" y1="{f(y1)}" x2="0"'
            f' y2="{f(y2)}">\n{s}    </linearGradient>\n')


def rgrad(gid, cx, cy, r, stops, fx=None, fy=None):
    s = "".join(f'      <stop offset="{o}%" stop-color="{c}"'
                + (f' stop-opacity="{rest[0]}"' if rest else "") + "/>\n"
                for o, c, *rest in stops)
    focus = f' fx="{f(fx)}" fy="{f(fy)}"' if fx is not None else ""
    return (f'    <radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{f(cx)}" cy="{f(cy)}"'
            f' r="{f(r)}"{focus}>\n{s}    </radialGradient>\n')


def defs(*items):
    return "  <defs>\n" + "".join(items) + "  </defs>\n"


def soft_shadow(x, y, w, h, r, dy, spread, alpha, layers=6):
    """Stacked translucent rounded rectangles, the widest and faintest first: together they are about
    alpha dark under the shape and fall off over spread pixels."""
    out = ""
    a = 1 - (1 - alpha) ** (1 / layers)
    for i in range(layers):
        g = spread * (1 - i / layers)
        out += rrect(x - g, y - g + dy, w + 2 * g, h + 2 * g, r + g, SHADOW, f' fill-opacity="{a:.3f}"')
    return out


def soft_disc_shadow(cx, cy, r, dy, spread, alpha, layers=6):
    out = ""
    a = 1 - (1 - alpha) ** (1 / layers)
    for i in range(layers):
        g = spread * (1 - i / layers)
        out += circle(cx, cy + dy, r + g, SHADOW, f' fill-opacity="{a:.3f}"')
    return out


def place(body, cx, cy, size, box=128):
    """Puts art drawn in a box x box square centred at (cx, cy), size pixels wide."""
    s = size / box
    return (f'  <g transform="translate({f(cx - size / 2)} {f(cy - size / 2)}) scale({s:.4f})">\n'
            f'{body}  </g>\n')


# ---------------------------------------------------------------------------------------------------------
# Glyphs: drawn in a 128 x 128 box with about 12 px of room at the edges, in one colour given by a Pen so the
# same shape serves the white icon, its drop shadow and the coloured stand-alone versions.

class Pen:
    def __init__(self, colour, opacity=None):
        self.c = colour
        self.o = f' opacity="{opacity}"' if opacity is not None else ""

    def path(self, d, soft=0, evenodd=False):
        rule = ' fill-rule="evenodd"' if evenodd else ""
        stroke = (f' stroke="{self.c}" stroke-width="{soft}" stroke-linejoin="round"' if soft else "")
        return f'    <path d="{d}" fill="{self.c}"{rule}{stroke}{self.o}/>\n'

    def line(self, pts, w):
        p = " ".join(f"{f(x)},{f(y)}" for x, y in pts)
        return (f'    <polyline points="{p}" fill="none" stroke="{self.c}" stroke-width="{w}"'
                f' stroke-linecap="round" stroke-linejoin="round"{self.o}/>\n')

    def stroke(self, d, w):
        return (f'    <path d="{d}" fill="none" stroke="{self.c}" stroke-width="{w}" stroke-linecap="round"'
                f' stroke-linejoin="round"{self.o}/>\n')

    def rect(self, x, y, w, h, r):
        return f'    <rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" fill="{self.c}"{self.o}/>\n'

    def circle(self, cx, cy, r):
        return f'    <circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{self.c}"{self.o}/>\n'

    def ring(self, cx, cy, r, w):
        return (f'    <circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="none" stroke="{self.c}"'
                f' stroke-width="{w}"{self.o}/>\n')

    def ellipse(self, cx, cy, rx, ry, angle):
        return (f'    <ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{self.c}"'
                f' transform="rotate({f(angle)} {f(cx)} {f(cy)})"{self.o}/>\n')


def polar(cx, cy, r, deg):
    """Point at deg degrees clockwise from straight up."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def pts_d(pts, close=True):
    d = "M " + " L ".join(f"{f(x)},{f(y)}" for x, y in pts)
    return d + (" Z" if close else "")


def circle_d(cx, cy, r):
    return (f"M {f(cx + r)},{f(cy)} A {f(r)},{f(r)} 0 1 0 {f(cx - r)},{f(cy)}"
            f" A {f(r)},{f(r)} 0 1 0 {f(cx + r)},{f(cy)} Z")


def star_pts(cx, cy, outer, inner, n=5):
    return [polar(cx, cy, outer if i % 2 == 0 else inner, i * 180 / n) for i in range(2 * n)]


def g_pause(p):
    return p.rect(32, 26, 22, 76, 9) + p.rect(74, 26, 22, 76, 9)


def g_play(p):
    return p.path("M 46,30 L 98,64 L 46,98 Z", soft=16)


def g_home(p):
    return p.path("M 64,18 L 110,58 L 98,58 L 98,98 Q 98,106 90,106 L 76,106 L 76,84 Q 76,76 68,76"
                  " L 60,76 Q 52,76 52,84 L 52,106 L 38,106 Q 30,106 30,98 L 30,58 L 18,58 Z", soft=8)


def g_gear(p):
    pts = []
    for i in range(8):
        a = i * 45
        pts += [polar(64, 64, 36, a - 15), polar(64, 64, 50, a - 9), polar(64, 64, 50, a + 9),
                polar(64, 64, 36, a + 15)]
    return p.path(pts_d(pts) + " " + circle_d(64, 64, 15), soft=5, evenodd=True)


def g_replay(p):
    r, cx, cy = 34, 64, 66
    start, end = -22, 250
    a = polar(cx, cy, r, start)
    b = polar(cx, cy, r, end)
    t = math.radians(start)
    d = (-math.cos(t), -math.sin(t))          # the way the arrow turns (anticlockwise) at its head
    n = (-d[1], d[0])
    tip = (a[0] + d[0] * 18, a[1] + d[1] * 18)
    base = (a[0] - d[0] * 6, a[1] - d[1] * 6)
    head = [tip, (base[0] + n[0] * 19, base[1] + n[1] * 19), (base[0] - n[0] * 19, base[1] - n[1] * 19)]
    arc = f"M {f(a[0])},{f(a[1])} A {r},{r} 0 1 1 {f(b[0])},{f(b[1])}"
    return p.stroke(arc, 15) + p.path(pts_d(head), soft=6)


def g_bulb(p):
    bulb = circle_d(64, 56, 28) + " M 45,74 L 83,74 L 78,90 L 50,90 Z"
    rays = "".join(p.line([polar(64, 56, 37, a), polar(64, 56, 46, a)], 8) for a in (-62, 0, 62))
    return (p.path(bulb, soft=4) + p.rect(48, 93, 32, 9, 4.5) + p.rect(53, 105, 22, 8, 4) + rays)


def g_clock(p):
    return (p.ring(64, 64, 42, 12) + p.line([(64, 64), (64, 38)], 10) + p.line([(64, 64), (82, 75)], 10))


def g_zoom(p, plus):
    out = p.ring(54, 54, 30, 12) + p.line([(77, 77), (104, 104)], 18) + p.line([(40, 54), (68, 54)], 10)
    if plus:
        out += p.line([(54, 40), (54, 68)], 10)
    return out


def g_advert(p):
    screen = ("M 32,24 L 96,24 Q 112,24 112,40 L 112,78 Q 112,94 96,94 L 32,94 Q 16,94 16,78 L 16,40"
              " Q 16,24 32,24 Z")
    play = "M 54,41 L 82,59 L 54,77 Z"
    return (p.path(screen + " " + play, evenodd=True) + p.rect(56, 94, 16, 12, 2)
            + p.line([(40, 108), (88, 108)], 10))


def g_lock(p):
    body = "M 40,54 L 88,54 Q 100,54 100,66 L 100,96 Q 100,108 88,108 L 40,108 Q 28,108 28,96 L 28,66 Q 28,54 40,54 Z"
    hole = "M 58.5,82 A 10,10 0 1 1 69.5,82 L 71,94 Q 71.4,97 68,97 L 60,97 Q 56.6,97 57,94 Z"
    return p.stroke("M 42,58 L 42,44 A 22,22 0 0 1 86,44 L 86,58", 13) + p.path(body + " " + hole, evenodd=True)


def g_star(p):
    return p.path(pts_d(star_pts(64, 69, 50, 23)), soft=9)


def g_check(p):
    return p.line([(28, 66), (52, 90), (100, 40)], 18)


def g_music(p):
    beam = pts_d([(48, 37), (106, 22), (106, 39), (48, 54)])
    return (p.ellipse(40, 92, 15, 11.5, -22) + p.ellipse(92, 80, 15, 11.5, -22)
            + p.rect(47, 37, 8, 57, 3) + p.rect(99, 24, 8, 58, 3) + p.path(beam, soft=2))


def g_speaker(p):
    body = "M 20,50 L 40,50 L 66,28 L 66,100 L 40,78 L 20,78 Z"
    waves = ""
    for r in (18, 34):
        a, b = polar(66, 64, r, 45), polar(66, 64, r, 135)
        waves += p.stroke(f"M {f(a[0])},{f(a[1])} A {r},{r} 0 0 1 {f(b[0])},{f(b[1])}", 9)
    return p.path(body, soft=8) + waves


def g_vibration(p):
    phone = (f'    <rect x="44" y="20" width="40" height="88" rx="10" fill="none" stroke="{p.c}"'
             f' stroke-width="10"{p.o}/>\n')
    waves = ""
    for r in (33, 48):
        for a0, a1 in ((240, 300), (60, 120)):
            a, b = polar(64, 64, r, a0), polar(64, 64, r, a1)
            waves += p.stroke(f"M {f(a[0])},{f(a[1])} A {r},{r} 0 0 1 {f(b[0])},{f(b[1])}", 8)
    return phone + p.rect(58, 92, 12, 6, 3) + waves


def g_shield(p):
    shield = ("M 64,14 C 78,24 92,28 106,28 C 106,72 92,98 64,114 C 36,98 22,72 22,28 C 36,28 50,24 64,14 Z")
    tick = pts_d([(42, 63), (52, 53), (60, 62), (78, 43), (88, 53), (60, 81)])
    return p.path(shield + " " + tick, evenodd=True)


def g_thumb(p):
    hand = ("M 46,58 L 60,30 C 63,21 79,21 79,34 L 77,52 L 100,52 C 108,52 113,60 111,67 L 103,98"
            " C 101,104 96,107 90,107 L 46,107 Z")
    return p.rect(16, 56, 22, 52, 6) + p.path(hand, soft=6)


def g_plus(p):
    return p.line([(64, 28), (64, 100)], 18) + p.line([(28, 64), (100, 64)], 18)


def g_close(p):
    return p.line([(36, 36), (92, 92)], 18) + p.line([(92, 36), (36, 92)], 18)


def g_calendar(p):
    """A calendar page: rings on top, a filled header band, an open face where the game writes the day."""
    page = ("M 34,32 L 94,32 Q 106,32 106,44 L 106,98 Q 106,110 94,110 L 34,110 Q 22,110 22,98 L 22,44"
            " Q 22,32 34,32 Z")
    return (p.stroke(page, 10) + p.rect(22, 32, 84, 24, 10) + p.line([(44, 18), (44, 40)], 11)
            + p.line([(84, 18), (84, 40)], 11))


def g_person(p):
    """Accessibility: a figure with open arms."""
    return (p.circle(64, 28, 13) + p.line([(24, 50), (64, 58), (104, 50)], 12)
            + p.line([(64, 58), (64, 80)], 14) + p.line([(44, 110), (64, 80), (84, 110)], 12))


def g_motion(p):
    """Reduced motion: a ball at rest after its trail of speed lines."""
    return (p.circle(88, 64, 20) + p.line([(18, 44), (52, 44)], 10) + p.line([(10, 64), (52, 64)], 10)
            + p.line([(18, 84), (52, 84)], 10))


def g_text_size(p):
    """Larger interface: a small and a large letter A."""
    small = p.line([(14, 100), (32, 58), (50, 100)], 9) + p.line([(21, 86), (43, 86)], 8)
    large = p.line([(54, 104), (84, 24), (114, 104)], 13) + p.line([(66, 78), (102, 78)], 11)
    return small + large


def g_left_hand(p):
    """Left-handed: the thumb glyph turned to the left."""
    return f'    <g transform="translate(128 0) scale(-1 1)">\n{g_thumb(p)}    </g>\n'


def g_off(glyph):
    """The glyph struck through, for a switched-off sound or music."""
    return lambda p: glyph(p) + p.line([(22, 22), (106, 106)], 11)


GLYPHS = {
    "pause": g_pause, "settings": g_gear, "home": g_home, "replay": g_replay, "hint": g_bulb,
    "clock": g_clock, "play": g_play, "zoom_in": lambda p: g_zoom(p, True),
    "zoom_out": lambda p: g_zoom(p, False), "advert": g_advert, "lock": g_lock, "star": g_star,
    "check": g_check, "music": g_music, "sound": g_speaker, "vibration": g_vibration, "privacy": g_shield,
    "rate": g_thumb, "plus": g_plus, "close": g_close, "music_off": g_off(g_music),
    "sound_off": g_off(g_speaker), "calendar": g_calendar,
    "accessibility": g_person, "motion": g_motion, "text_size": g_text_size, "left_hand": g_left_hand,
}


def white_glyph(glyph):
    """A glyph in white over a faint shadow 4 px below, as drawn on buttons."""
    return (f'  <g transform="translate(0 4)">\n{glyph(Pen(SHADOW, 0.28))}  </g>\n'
            f'  <g>\n{glyph(Pen("#FFFFFF"))}  </g>\n')


def icon_svg(glyph):
    return svg(128, 128, white_glyph(glyph))


# ---------------------------------------------------------------------------------------------------------
# Buttons. Face 132 high (the smallest button the layout allows), a darker lip 10 below it and a soft shadow;
# the face's centre is 8 px above the picture's centre, so labels and icons sit 8 px (5 % of the height) high.

BTN_H = 160
FACE_Y, FACE_H, LIP = 6, 132, 10


def face_colours(base, name):
    top = lighter(base, 0.22)
    bottom = darker(base, 0.05)
    lip = darker(base, 0.26) if name != "gold" else mix(base, "#A85A00", 0.55)
    shine = 0.30 if name != "grey" else 0.18
    return top, bottom, lip, shine


def pill_button_svg(name, base, w=300):
    top, bottom, lip, shine = face_colours(base, name)
    x, fw, r = 8, w - 16, 60
    b = defs(vgrad("face", FACE_Y, FACE_Y + FACE_H, [(0, top), (55, base), (100, bottom)]),
             vgrad("shine", FACE_Y + 8, FACE_Y + 52, [(0, "#FFFFFF", shine), (100, "#FFFFFF", 0.04)]))
    b += soft_shadow(x, FACE_Y + LIP, fw, FACE_H, r, dy=4, spread=6, alpha=0.30)
    b += rrect(x, FACE_Y + LIP, fw, FACE_H, r, lip)
    b += rrect(x, FACE_Y, fw, FACE_H, r, "url(#face)")
    b += rrect(x + 34, FACE_Y + 8, fw - 68, 44, 22, "url(#shine)")
    rects = ([(x, FACE_Y, fw, FACE_H, r), (x, FACE_Y + LIP, fw, FACE_H, r), (x + 34, FACE_Y + 8, fw - 68, 44, 22)]
             + shadow_rects(x, FACE_Y + LIP, fw, FACE_H, r, 4, 6))
    left, _, right, _ = rrect_borders(w, BTN_H, rects)
    # The ends are round all the way, so only the width nine-slices; a taller button scales as a whole.
    return svg(w, BTN_H, b), [left, 0, right, 0], [x, FACE_Y, w - x - fw, BTN_H - FACE_Y - FACE_H]


def round_face(base, name, cx, cy, r):
    top, bottom, lip, shine = face_colours(base, name)
    b = defs(vgrad("face", cy - r, cy + r, [(0, top), (55, base), (100, bottom)]),
             vgrad("shine", cy - r + 6, cy - r * 0.1, [(0, "#FFFFFF", shine), (100, "#FFFFFF", 0.03)]))
    b += soft_disc_shadow(cx, cy + LIP, r, dy=4, spread=6, alpha=0.30)
    b += circle(cx, cy + LIP, r, lip)
    b += circle(cx, cy, r, "url(#face)")
    b += (f'  <ellipse cx="{f(cx)}" cy="{f(cy - r * 0.48)}" rx="{f(r * 0.62)}" ry="{f(r * 0.38)}"'
          f' fill="url(#shine)"/>\n')
    return b


def round_button_svg(name, base):
    return svg(160, 160, round_face(base, name, 80, 72, 66))


def close_button_svg():
    return svg(160, 160, round_face(BUTTONS["coral"], "coral", 80, 72, 66)
               + place(white_glyph(g_close), 80, 72, 68))


# ---------------------------------------------------------------------------------------------------------
# Cards and strips (nine-slice). Borders are worked out from the rounded rectangles each piece is made of.

def rrect_borders(w, h, rects, pad=2):
    """Left, top, right, bottom borders that keep every rounded corner out of the stretched middle."""
    left = max(x + r for x, y, rw, rh, r in rects)
    top = max(y + r for x, y, rw, rh, r in rects)
    right = w - min(x + rw - r for x, y, rw, rh, r in rects)
    bottom = h - min(y + rh - r for x, y, rw, rh, r in rects)
    return [math.ceil(v + pad) for v in (left, top, right, bottom)]


def shadow_rects(x, y, w, h, r, dy, spread, layers=6):
    return [(x - g, y - g + dy, w + 2 * g, h + 2 * g, r + g)
            for g in (spread * (1 - i / layers) for i in range(layers))]


def card_svg():
    w = h = 256
    x, y, fw, fh, r = 20, 14, 216, 212, 48
    b = soft_shadow(x, y, fw, fh, r, dy=8, spread=14, alpha=0.34, layers=8)
    b += rrect(x, y, fw, fh, r, CARD, f' stroke="{mix(CARD, INK, 0.08)}" stroke-width="2"')
    borders = rrect_borders(w, h, [(x, y, fw, fh, r)] + shadow_rects(x, y, fw, fh, r, 8, 14, 8))
    return svg(w, h, b), borders, [x, y, w - x - fw, h - y - fh]


def panel_dark_svg():
    w = h = 160
    x, y, fw, fh, r = 8, 8, 144, 144, 40
    b = rrect(x, y, fw, fh, r, "#0E1222", ' fill-opacity="0.62"'
              ' stroke="#FFFFFF" stroke-opacity="0.07" stroke-width="3"')
    return svg(w, h, b), rrect_borders(w, h, [(x, y, fw, fh, r)]), [x, y, w - x - fw, h - y - fh]


def panel_solid_svg():
    # The dark pill as it looks over the night background, but opaque: for a pill the board's pieces may
    # pass under (the snake counter), so nothing shows through it.
    w = h = 160
    x, y, fw, fh, r = 8, 8, 144, 144, 40
    b = rrect(x, y, fw, fh, r, "#151B2F", ' stroke="#2A3049" stroke-width="3"')
    return svg(w, h, b), rrect_borders(w, h, [(x, y, fw, fh, r)]), [x, y, w - x - fw, h - y - fh]


def strip_svg():
    # The banner strip along the bottom edge: a flat dark band with a soft lighter line along its top.
    w, h = 96, 160
    b = rrect(0, 0, w, h, 0, "#151A2C")
    b += rrect(0, 0, w, 3, 0, "#3A4264")
    b += rrect(0, 3, w, 3, 0, "#262C46")
    return svg(w, h, b), [4, 8, 4, 4], [0, 0, 0, 0]


def topbar_svg():
    # The HUD's top bar: a translucent dark band 160 high that fades out over 32 px below.
    w, h = 96, 192
    b = defs(vgrad("fade", 160, 192, [(0, "#0E1222", 0.45), (100, "#0E1222", 0)]))
    b += rrect(0, 0, w, 160, 0, "#0E1222", ' fill-opacity="0.45"')
    b += rrect(0, 160, w, 32, 0, "url(#fade)")
    return svg(w, h, b), [4, 4, 4, 40], [0, 0, 0, 32]


def bar_svg(filled):
    # The loading bar: a dark inset track and a green fill drawn on the same rect, the fill cut to the
    # progress (its width never below its two borders).
    w, h = 240, 64
    if not filled:
        x, y, fw, fh, r = 4, 4, 232, 56, 28
        b = defs(vgrad("track", y, y + fh, [(0, "#05070F", 0.75), (40, "#0B0E1A", 0.55), (100, "#0B0E1A", 0.5)]))
        b += rrect(x, y + 2, fw, fh, r, "#FFFFFF", ' fill-opacity="0.10"')
        b += rrect(x, y, fw, fh, r, "url(#track)")
        return svg(w, h, b), [r + 6, 0, r + 6, 0], [x, y, w - x - fw, h - y - fh]
    g = BUTTONS["green"]
    x, y, fw, fh, r = 8, 8, 224, 48, 24
    b = defs(vgrad("fill", y, y + fh, [(0, lighter(g, 0.25)), (60, g), (100, darker(g, 0.12))]))
    b += rrect(x, y, fw, fh, r, "url(#fill)")
    b += rrect(x + 14, y + 5, fw - 28, 13, 6.5, "#FFFFFF", ' fill-opacity="0.35"')
    return svg(w, h, b), [r + 10, 0, r + 10, 0], [x, y, w - x - fw, h - y - fh]


# ---------------------------------------------------------------------------------------------------------
# Coloured stand-alone pieces.

HEART_D = ("M 64,110 C 30,88 12,68 12,46 C 12,28 25,16 41,16 C 51,16 59,21 64,30 C 69,21 77,16 87,16"
           " C 103,16 116,28 116,46 C 116,68 98,88 64,110 Z")


def heart_svg(base, shine):
    b = defs(vgrad("face", 16, 110, [(0, lighter(base, 0.25)), (60, base), (100, darker(base, 0.08))]))
    b += f'  <path d="{HEART_D}" fill="{SHADOW}" fill-opacity="0.25" transform="translate(0 7)"/>\n'
    b += f'  <path d="{HEART_D}" fill="{darker(base, 0.28)}" transform="translate(0 4)"/>\n'
    b += f'  <path d="{HEART_D}" fill="url(#face)"/>\n'
    b += (f'  <ellipse cx="38" cy="40" rx="13" ry="8" fill="#FFFFFF" fill-opacity="{shine}"'
          f' transform="rotate(-38 38 40)"/>\n')
    return svg(128, 128, b)


def coin_body(cx=64, cy=64, r=54):
    rim_dark, rim = "#C98512", "#E5A21E"
    b = defs(vgrad("rim", cy - r, cy + r, [(0, "#FFD75E"), (45, rim), (100, rim_dark)]),
             vgrad("coinface", cy - r, cy + r, [(0, "#FFE49A"), (50, GOLD), (100, "#F2AE22")]))
    b += soft_disc_shadow(cx, cy, r, dy=4, spread=4, alpha=0.30)
    b += circle(cx, cy, r, "url(#rim)")
    b += circle(cx, cy, r * 0.8, "url(#coinface)")
    b += circle(cx, cy, r * 0.8, "none", f' stroke="{rim_dark}" stroke-opacity="0.55" stroke-width="{f(r * 0.05)}"')
    star = star_pts(cx, cy + r * 0.04, r * 0.42, r * 0.19)
    b += (f'  <path d="{pts_d(star)}" fill="#E39A12" stroke="#E39A12" stroke-width="{f(r * 0.08)}"'
          f' stroke-linejoin="round"/>\n')
    b += (f'  <path d="{pts_d(star)}" fill="#FFE7A3" fill-opacity="0.7" transform="translate(0 {f(r * 0.05)})'
          f'" stroke="#FFE7A3" stroke-opacity="0.7" stroke-width="{f(r * 0.04)}" stroke-linejoin="round"/>\n')
    b += (f'  <path d="{pts_d(star)}" fill="#EAA318" stroke="#EAA318" stroke-width="{f(r * 0.06)}"'
          f' stroke-linejoin="round"/>\n')
    a, c = polar(cx, cy, r * 0.9, -70), polar(cx, cy, r * 0.9, -15)
    b += (f'  <path d="M {f(a[0])},{f(a[1])} A {f(r * 0.9)},{f(r * 0.9)} 0 0 1 {f(c[0])},{f(c[1])}" fill="none"'
          f' stroke="#FFFFFF" stroke-opacity="0.65" stroke-width="{f(r * 0.09)}" stroke-linecap="round"/>\n')
    return b


def coin_svg():
    return svg(128, 128, coin_body())


def star_gold_svg():
    pts = pts_d(star_pts(64, 69, 50, 23))
    b = defs(vgrad("face", 19, 110, [(0, "#FFE38A"), (55, GOLD), (100, "#F4A81C")]))
    b += (f'  <path d="{pts}" fill="{SHADOW}" fill-opacity="0.25" stroke="{SHADOW}" stroke-opacity="0.25"'
          f' stroke-width="10" stroke-linejoin="round" transform="translate(0 6)"/>\n')
    b += (f'  <path d="{pts}" fill="url(#face)" stroke="#E09A16" stroke-width="8" stroke-linejoin="round"/>\n')
    b += ('  <ellipse cx="50" cy="50" rx="9" ry="5" fill="#FFFFFF" fill-opacity="0.6"'
          ' transform="rotate(-35 50 50)"/>\n')
    return svg(128, 128, b)


def clock_svg():
    # The timer's clock for light backgrounds: white face, ink ring and hands, a coral hub.
    b = soft_disc_shadow(64, 64, 46, dy=3, spread=3, alpha=0.18)
    b += circle(64, 64, 42, "#FFFFFF")
    b += Pen(INK).ring(64, 64, 42, 10)
    b += Pen(INK).line([(64, 64), (64, 38)], 9) + Pen(INK).line([(64, 64), (82, 74)], 9)
    b += circle(64, 64, 6, BUTTONS["coral"])
    return svg(128, 128, b)


def badge_svg(colour, with_plus):
    b = soft_disc_shadow(32, 32, 28, dy=2, spread=2, alpha=0.25)
    b += circle(32, 32, 29, "#FFFFFF")
    b += defs(vgrad("face", 8, 56, [(0, lighter(colour, 0.2)), (100, darker(colour, 0.06))]))
    b += circle(32, 32, 24, "url(#face)")
    if with_plus:
        b += Pen("#FFFFFF").line([(32, 21), (32, 43)], 7) + Pen("#FFFFFF").line([(21, 32), (43, 32)], 7)
    return svg(64, 64, b)


def hint_bulb_svg():
    # The hint bulb in colour, glowing, for the buy-hints popup.
    glass = "M 44,76.4 A 30,30 0 1 1 84,76.4 L 79,89 L 49,89 Z"
    b = defs(rgrad("halo", 64, 54, 60, [(0, GOLD, 0.45), (55, GOLD, 0.18), (100, GOLD, 0)]),
             vgrad("glass", 24, 90, [(0, "#FFF0B8"), (45, GOLD), (100, "#F2A91E")]),
             vgrad("base", 90, 116, [(0, "#B9BECD"), (100, "#7E8499")]))
    b += circle(64, 54, 60, "url(#halo)")
    b += f'  <path d="{glass}" fill="{SHADOW}" fill-opacity="0.25" transform="translate(0 5)"/>\n'
    b += f'  <path d="{glass}" fill="url(#glass)" stroke="#D98E0F" stroke-width="4" stroke-linejoin="round"/>\n'
    b += Pen("#E08A0C", 0.8).stroke("M 57,89 L 57,74 Q 64,63 71,74 L 71,89", 3.5)
    for y, x, w in ((89, 47, 34), (100, 51, 26)):
        b += rrect(x, y, w, 11 if y == 89 else 10, 5, "url(#base)", ' stroke="#6A7086" stroke-width="2.5"')
    b += circle(64, 114, 4.5, "#6A7086")
    b += ('  <ellipse cx="50" cy="42" rx="7" ry="11" fill="#FFFFFF" fill-opacity="0.7"'
          ' transform="rotate(30 50 42)"/>\n')
    return svg(128, 128, b)


HAND_D = ("M 48,64 L 48,20 C 48,9 66,9 66,20 L 66,58 C 66,51 82,50 82,59 C 82,53 97,53 97,62"
          " C 97,57 111,58 111,67 L 111,88 C 111,106 100,117 82,117 L 68,117 C 58,117 51,113 45,106"
          " L 26,84 C 20,76 30,66 38,72 L 48,82 Z")


def hand_svg():
    # The tutorial's pointing hand, fingertip at (57, 12): a white glove with an ink outline, the three
    # curled fingers and the thumb marked by soft creases.
    b = f'  <path d="{HAND_D}" fill="{SHADOW}" fill-opacity="0.28" transform="translate(5 7)"/>\n'
    b += defs(vgrad("glove", 12, 116, [(0, "#FFFFFF"), (100, "#E3E7EF")]))
    b += (f'  <path d="{HAND_D}" fill="url(#glove)" stroke="{INK}" stroke-width="5"'
          f' stroke-linejoin="round"/>\n')
    crease = Pen(INK, 0.5)
    for x, y in ((66, 58), (82, 59), (97, 62)):
        b += crease.stroke(f"M {x},{y} C {x},{y + 8} {x + 1},{y + 12} {x + 4},{y + 16}", 4)
    b += crease.stroke("M 48,82 C 54,88 62,90 70,88", 4)
    b += '  <ellipse cx="55" cy="24" rx="3" ry="7" fill="#FFFFFF"/>\n'
    return svg(128, 128, b)


def logo_svg():
    # The loading screen's emblem: a friendly sky-blue snake in an S, dotted like its colour type, with the
    # game's name set beside or under it in the screen's own font.
    curves = [((70, 176), (70, 96), (168, 84), (200, 132)), ((200, 132), (232, 180), (318, 200), (348, 132)),
              ((348, 132), (362, 100), (384, 84), (404, 84))]
    body = "M 70,176 " + " ".join("C " + " ".join(f"{x},{y}" for x, y in c[1:]) for c in curves)
    col = "#56B4E9"
    outline = mix(col, "#141828", 0.62)
    b = (f'  <path d="{body}" fill="none" stroke="{SHADOW}" stroke-opacity="0.3" stroke-width="60"'
         f' stroke-linecap="round" transform="translate(0 9)"/>\n')
    b += f'  <path d="{body}" fill="none" stroke="{outline}" stroke-width="60" stroke-linecap="round"/>\n'
    b += f'  <path d="{body}" fill="none" stroke="{col}" stroke-width="52" stroke-linecap="round"/>\n'
    b += (f'  <path d="{body}" fill="none" stroke="{lighter(col, 0.5)}" stroke-opacity="0.5" stroke-width="8"'
          f' stroke-linecap="round" transform="translate(-3 -13)"/>\n')
    b += "".join(circle(x, y, 8, darker(col, 0.3)) for x, y in points_along(curves, 44)[:-1])
    b += defs(rgrad("head", 420, 84, 48, [(0, lighter(col, 0.4)), (60, col), (100, darker(col, 0.2))],
                    fx=404, fy=66))
    b += (f'  <path d="M 472,84 L 492,84 M 492,84 L 502,76 M 492,84 L 502,92" fill="none" stroke="#FF6B5E"'
          f' stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>\n')
    b += f'  <ellipse cx="424" cy="84" rx="50" ry="42" fill="url(#head)" stroke="{outline}" stroke-width="4"/>\n'
    for ey in (64, 104):
        b += circle(440, ey, 13, "#FFFFFF", f' stroke="{outline}" stroke-width="3"')
        b += circle(446, ey, 7, "#1B1F33")
        b += circle(444, ey - 3, 2.5, "#FFFFFF")
    b += '  <ellipse cx="404" cy="62" rx="12" ry="6" fill="#FFFFFF" fill-opacity="0.45" transform="rotate(-20 404 62)"/>\n'
    return svg(520, 240, b)


# ---------------------------------------------------------------------------------------------------------
# The home road.

def node_disc(cx, cy, r, base, lip, top, shine):
    b = defs(vgrad("face", cy - r, cy + r, [(0, top), (60, base), (100, darker(base, 0.06))]),
             vgrad("shine", cy - r + 4, cy, [(0, "#FFFFFF", shine), (100, "#FFFFFF", 0.02)]))
    b += soft_disc_shadow(cx, cy + 8, r, dy=4, spread=6, alpha=0.32)
    b += circle(cx, cy + 8, r, lip)
    b += circle(cx, cy, r, "url(#face)")
    b += (f'  <ellipse cx="{f(cx)}" cy="{f(cy - r * 0.5)}" rx="{f(r * 0.6)}" ry="{f(r * 0.34)}"'
          f' fill="url(#shine)"/>\n')
    return b


def node_passed_svg():
    g = BUTTONS["green"]
    b = node_disc(80, 72, 60, g, darker(g, 0.26), lighter(g, 0.22), 0.30)
    # A small gold star on the lower rim; the level number goes in the middle.
    pts = pts_d(star_pts(80, 132, 21, 10))
    b += (f'  <path d="{pts}" fill="{SHADOW}" fill-opacity="0.3" stroke="{SHADOW}" stroke-opacity="0.3"'
          f' stroke-width="8" stroke-linejoin="round" transform="translate(0 3)"/>\n')
    b += f'  <path d="{pts}" fill="{GOLD}" stroke="#FFFFFF" stroke-width="5" stroke-linejoin="round"/>\n'
    return svg(160, 160, b)


def node_current_svg():
    cx, cy, r = 140, 134, 90
    b = defs(rgrad("glow", 140, 140, 138, [(0, GOLD, 0.55), (62, GOLD, 0.5), (76, GOLD, 0.22),
                                           (100, GOLD, 0)]))
    b += circle(140, 140, 138, "url(#glow)")
    b += circle(140, 140, 106, "none", ' stroke="#FFF1C2" stroke-opacity="0.9" stroke-width="7"')
    b += node_disc(cx, cy, r, GOLD, mix(GOLD, "#A85A00", 0.55), lighter(GOLD, 0.35), 0.45)
    return svg(280, 280, b)


def node_locked_svg():
    base = "#4E5675"
    b = node_disc(80, 72, 60, base, "#363C57", "#5E6787", 0.12)
    # A small lock on the lower rim; the level number (dimmed) goes in the middle.
    b += soft_disc_shadow(80, 128, 20, dy=2, spread=3, alpha=0.3)
    b += circle(80, 128, 21, "#2E3450", ' stroke="#7A819D" stroke-width="3"')
    b += place(g_lock(Pen("#C9CEDD")), 80, 127, 28)
    return svg(160, 160, b)


def road_dot_svg():
    return svg(32, 32, circle(16, 16, 12, "#FFFFFF"))


ROAD_STEP = 40   # spacing of the dots along every road piece


def road_segment_svg():
    # A straight run of dots, half a step from each end, so pieces chain end to end without a break.
    b = "".join(circle(16, ROAD_STEP * (i + 0.5), 9, "#FFFFFF") for i in range(4))
    return svg(32, ROAD_STEP * 4, b)


def points_along(curves, step):
    """Points evenly spaced about step apart along a chain of cubic curves ((p0, p1, p2, p3), ...), half a
    space in from each end."""
    samples = []
    for p0, p1, p2, p3 in curves:
        for i in range(0 if not samples else 1, 1001):
            t = i / 1000
            u = 1 - t
            samples.append(tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                                 for a, b, c, d in zip(p0, p1, p2, p3)))
    lengths = [0.0]
    for a, b in zip(samples, samples[1:]):
        lengths.append(lengths[-1] + math.dist(a, b))
    n = max(1, round(lengths[-1] / step))
    space = lengths[-1] / n
    out, j = [], 0
    for k in range(n):
        while lengths[j] < (k + 0.5) * space:
            j += 1
        out.append(samples[j])
    return out


def road_curve_svg():
    # An S bend from the bottom at x = 40 to the top at x = 120, vertical at both ends, dots evenly spaced
    # along it (half a step from each end, like the straight piece). Mirror it for a bend the other way.
    dots = points_along([((40, 240), (40, 130), (120, 110), (120, 0))], ROAD_STEP)
    return svg(160, 240, "".join(circle(x, y, 9, "#FFFFFF") for x, y in dots))


def confetti_rect_svg():
    return svg(32, 16, rrect(1, 1, 30, 14, 3, "#FFFFFF"))


def confetti_dot_svg():
    return svg(16, 16, circle(8, 8, 7.5, "#FFFFFF"))


# ---------------------------------------------------------------------------------------------------------
# The settings switch: a track 120 x 64 with a knob that sits at the right when on.

def toggle_track(on):
    base = BUTTONS["green"] if on else "#C4C9D4"
    b = defs(vgrad("track" + ("on" if on else "off"), 8, 72,
                   [(0, darker(base, 0.16)), (30, base), (100, lighter(base, 0.08))]))
    b += rrect(8, 9, 120, 64, 32, "#FFFFFF", ' fill-opacity="0.7"')   # a thin light edge below
    b += rrect(8, 8, 120, 64, 32, f"url(#track{'on' if on else 'off'})")
    return b


def toggle_knob(cx, cy):
    b = defs(vgrad("knob", cy - 27, cy + 27, [(0, "#FFFFFF"), (100, "#E9ECF2")]))
    b += soft_disc_shadow(cx, cy, 27, dy=3, spread=3, alpha=0.28, layers=4)
    b += circle(cx, cy, 27, "url(#knob)", ' stroke="#D3D8E2" stroke-width="1.5"')
    return b


def toggle_svg(on):
    return svg(136, 80, toggle_track(on) + toggle_knob(96 if on else 40, 39))


# ---------------------------------------------------------------------------------------------------------

def build():
    """file name -> (svg text, use, nine-slice borders or None, stretch, face insets or None)."""
    files = {}

    def add(name, text, use, borders=None, stretch=None, face=None):
        files[name] = (text, use, borders, stretch, face)

    for name, piece, use, stretch in (
            ("card", card_svg(), "popup and win cards, the level/timer pill, toasts", "xy"),
            ("panel_dark", panel_dark_svg(), "dark translucent pills: the coin counter, the tutorial's line", "xy"),
            ("panel_solid", panel_solid_svg(), "the dark pill, opaque: the snake counter (snakes pass under it)", "xy"),
            ("strip", strip_svg(), "the banner strip along the bottom edge", "xy"),
            ("topbar", topbar_svg(), "the HUD top bar (160 high, fades out below)", "xy"),
            ("bar_track", bar_svg(False), "loading bar, the empty track", "x"),
            ("bar_fill", bar_svg(True), "loading bar, the filled part: the track's rect, its width cut to the progress (at least 68)", "x")):
        text, borders, face = piece
        add(name, text, use, borders, stretch, face)
    for col, base in BUTTONS.items():
        text, borders, face = pill_button_svg(col, base)
        add(f"button_{col}", text,
            {"green": "primary choice (Next, Play, Resume)", "blue": "secondary choice (watch an advert)",
             "coral": "destructive choice (Quit)", "gold": "pay with coins",
             "grey": "a choice that cannot be taken now"}[col], borders, "x", face)
        add(f"round_{col}", round_button_svg(col, base), f"round icon button base, {col}")
    add("close", close_button_svg(), "round close button (coral with a white cross)")
    for name, glyph in GLYPHS.items():
        add(f"icon_{name}", icon_svg(glyph), f"white glyph: {name.replace('_', ' ')}")
    add("heart_full", heart_svg(HEART, 0.55), "life marker, filled")
    add("heart_empty", heart_svg("#6B7189", 0.18), "life marker, spent")
    add("coin", coin_svg(), "coin (counter, rewards, prices)")
    add("star", star_gold_svg(), "gold star (rewards, rate)")
    add("clock", clock_svg(), "timer clock on light backgrounds")
    add("hint_bulb", hint_bulb_svg(), "glowing hint bulb (buy-hints popup)")
    add("badge", badge_svg(BUTTONS["coral"], False), "count badge (the hint count goes on it)")
    add("badge_plus", badge_svg(BUTTONS["green"], True), "add badge (empty hint purse)")
    add("hand", hand_svg(), "tutorial pointing hand, fingertip at (57, 12)")
    add("node_passed", node_passed_svg(), "road node, level passed")
    add("node_current", node_current_svg(), "road node, current level (large, glowing)")
    add("node_locked", node_locked_svg(), "road node, level not reached yet")
    add("road_dot", road_dot_svg(), "one road dot (white, tinted by the game)")
    add("road_segment", road_segment_svg(), "straight dotted road piece, chains end to end")
    add("road_curve", road_curve_svg(), "S-bend dotted road piece (mirror for the other way)")
    add("confetti_rect", confetti_rect_svg(), "confetti strip (white, tinted by the game)")
    add("confetti_dot", confetti_dot_svg(), "confetti dot (white, tinted by the game)")
    add("logo", logo_svg(), "loading screen emblem (the name is set in text beside it)")
    add("toggle_on", toggle_svg(True), "settings switch, on")
    add("toggle_off", toggle_svg(False), "settings switch, off")
    add("toggle_track_on", svg(136, 80, toggle_track(True)), "switch track alone, on")
    add("toggle_track_off", svg(136, 80, toggle_track(False)), "switch track alone, off")
    add("toggle_knob", svg(80, 80, toggle_knob(40, 39)), "switch knob alone (slides from x 40 to 96 of the track)")
    return files


def svg_size(text):
    head = text[:text.index(">")]
    w = int(head.split('width="')[1].split('"')[0])
    h = int(head.split('height="')[1].split('"')[0])
    return w, h


README_HEAD = """# User-interface art

Drawn by `tools/ui_art.py` (run it from the repository root; do not edit these files by hand). Sizes are
pixels on the 1080 x 1920 reference canvas; rasterise at any size.

- Nine-slice borders are in pixels of the native size, in the order left, top, right, bottom (also in
  `nine_slice.json`). At another size scale them by the same factor. "xy" pieces stretch both ways; "x"
  pieces nine-slice in width only (their top and bottom borders are 0: a change of height scales the
  whole picture, so keep them near their native height) and need per-side borders. An "xy" piece also
  takes one border for every side: the largest of its four. The face inset is where the visible face
  lies inside the picture (the rest is shadow and lip): put a card's content inside it.
- Rasterise a sliced piece at its native size or a uniform scale of it: the rasteriser keeps a drawing's
  aspect, so a box of another shape leaves transparent margins that the slicing would then stretch.
- Pill and round buttons: the face is 132 high with a lip and shadow below it, so a label or icon belongs
  8 px above the picture's centre (5 % of its height). On a round button the icon is half the picture
  (80 on a 160 button); on a pill the label is white with a soft dark outline (dark amber on gold).
- Icons (`icon_*`) are white glyphs with a faint shadow, 128 x 128 with room at the edges; draw them on
  buttons. The coloured pieces (hearts, coin, star, clock, hint bulb, badges, hand) stand
  alone.
- Road pieces and confetti are white: tint them (road dots about #8E94AD, confetti in the snake colours).
- The dim overlay behind popups is a plain colour, no art.

| file | size | nine-slice (l, t, r, b) | face inset (l, t, r, b) | use |
|---|---|---|---|---|
"""


def write(root):
    out = os.path.join(root, "Resources", "UI")
    os.makedirs(out, exist_ok=True)
    files = build()
    slices = {}
    rows = ""
    for name, (text, use, borders, stretch, face) in files.items():
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as fh:
            fh.write(text)
        w, h = svg_size(text)
        if borders:
            sides = ("left", "top", "right", "bottom")
            slices[name] = {"size": [w, h], "border": dict(zip(sides, borders)), "stretch": stretch,
                            "face": dict(zip(sides, face))}
        cut = f"{', '.join(map(str, borders))} ({stretch})" if borders else ""
        inset = ", ".join(map(str, face)) if face else ""
        rows += f"| `{name}.svg` | {w} x {h} | {cut} | {inset} | {use} |\n"
    with open(os.path.join(out, "nine_slice.json"), "w", encoding="utf-8") as fh:
        json.dump(slices, fh, indent=2)
        fh.write("\n")
    with open(os.path.join(out, "README.md"), "w", encoding="utf-8") as fh:
        fh.write(README_HEAD + rows)
    print(f"wrote {len(files)} svg files, nine_slice.json and README.md")
    return out, files, slices


# ---------------------------------------------------------------------------------------------------------
# Contact sheet through SDL2_image (nanosvg), the same rasteriser as the game's texture loading.

class Surface(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p), ("w", ctypes.c_int),
                ("h", ctypes.c_int), ("pitch", ctypes.c_int), ("pixels", ctypes.c_void_p)]


class SDLRect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


class SDLColor(ctypes.Structure):
    _fields_ = [("r", ctypes.c_uint8), ("g", ctypes.c_uint8), ("b", ctypes.c_uint8), ("a", ctypes.c_uint8)]


ARGB8888 = 0x16362004
LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"       # Debian's fonts-dejavu-core
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


class Sheet:
    def __init__(self, w, h, background):
        self.sdl = ctypes.CDLL("libSDL2-2.0.so.0")
        self.img = ctypes.CDLL("libSDL2_image-2.0.so.0")
        sp = ctypes.POINTER(Surface)
        self.sdl.SDL_CreateRGBSurfaceWithFormat.restype = sp
        self.sdl.SDL_RWFromConstMem.restype = ctypes.c_void_p
        self.sdl.SDL_RWFromConstMem.argtypes = [ctypes.c_char_p, ctypes.c_int]
        self.sdl.SDL_RWclose.argtypes = [ctypes.c_void_p]
        self.img.IMG_LoadSizedSVG_RW.restype = sp
        self.img.IMG_LoadSizedSVG_RW.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.sdl.SDL_UpperBlit.argtypes = [sp, ctypes.POINTER(SDLRect), sp, ctypes.POINTER(SDLRect)]
        self.sdl.SDL_UpperBlitScaled.argtypes = self.sdl.SDL_UpperBlit.argtypes
        self.sdl.SDL_FillRect.argtypes = [sp, ctypes.POINTER(SDLRect), ctypes.c_uint32]
        self.sdl.SDL_SetSurfaceBlendMode.argtypes = [sp, ctypes.c_int]
        self.sdl.SDL_SetSurfaceColorMod.argtypes = [sp, ctypes.c_uint8, ctypes.c_uint8, ctypes.c_uint8]
        self.sdl.SDL_FreeSurface.argtypes = [sp]
        self.img.IMG_SavePNG.argtypes = [sp, ctypes.c_char_p]
        self.surface = self.sdl.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, ARGB8888)
        self.fill(0, 0, w, h, background)
        self.font = None
        self.bold = {}
        try:
            self.ttf = ctypes.CDLL("libSDL2_ttf-2.0.so.0")
            self.ttf.TTF_Init()
            self.ttf.TTF_OpenFont.restype = ctypes.c_void_p
            self.ttf.TTF_OpenFont.argtypes = [ctypes.c_char_p, ctypes.c_int]
            self.ttf.TTF_RenderUTF8_Blended.restype = sp
            self.ttf.TTF_RenderUTF8_Blended.argtypes = [ctypes.c_void_p, ctypes.c_char_p, SDLColor]
            if os.path.exists(LABEL_FONT) and os.path.exists(BOLD_FONT):
                self.font = self.ttf.TTF_OpenFont(LABEL_FONT.encode(), 13)
        except OSError:
            pass

    def fill(self, x, y, w, h, colour):
        r, g, b = rgb(colour)
        self.sdl.SDL_FillRect(self.surface, ctypes.byref(SDLRect(x, y, w, h)),
                              (255 << 24) | (r << 16) | (g << 8) | b)

    def raster(self, text, w, h):
        data = text.encode()
        rw = self.sdl.SDL_RWFromConstMem(data, len(data))
        s = self.img.IMG_LoadSizedSVG_RW(rw, w, h)
        self.sdl.SDL_RWclose(rw)
        if not s:
            raise RuntimeError("SDL2_image could not rasterise a file")
        self.sdl.SDL_SetSurfaceBlendMode(s, 1)
        return s

    def draw(self, text, x, y, w, h, tint=None):
        """Rasterise into a w x h box; like the game's loader the drawing keeps its aspect, centred."""
        s = self.raster(text, w, h)
        if tint:
            self.sdl.SDL_SetSurfaceColorMod(s, *rgb(tint))
        ox, oy = (w - s.contents.w) // 2, (h - s.contents.h) // 2
        self.sdl.SDL_UpperBlit(s, None, self.surface, ctypes.byref(SDLRect(x + ox, y + oy, w, h)))
        self.sdl.SDL_FreeSurface(s)

    def draw_nine(self, text, native, borders, x, y, w, h):
        """Rasterise at native size and stretch the middle, as the game's nine-sliced images do."""
        nw, nh = native
        l, t, r, b = borders
        s = self.raster(text, nw, nh)
        xs = [(0, l, 0, l), (l, nw - r - l, l, w - r - l), (nw - r, r, w - r, r)]
        ys = [(0, t, 0, t), (t, nh - b - t, t, h - b - t), (nh - b, b, h - b, b)]
        for sx, sw, dx, dw in xs:
            for sy, sh, dy, dh in ys:
                if sw > 0 and sh > 0 and dw > 0 and dh > 0:
                    self.sdl.SDL_UpperBlitScaled(s, ctypes.byref(SDLRect(sx, sy, sw, sh)), self.surface,
                                                 ctypes.byref(SDLRect(x + dx, y + dy, dw, dh)))
        self.sdl.SDL_FreeSurface(s)

    def label(self, text, x, y, colour="#C9CEDD"):
        self._text(self.font, text, x, y, colour, centred=False)

    def text(self, text, cx, cy, size, colour):
        """Bold text centred on (cx, cy), for the mock screens."""
        if not self.font:
            return
        if size not in self.bold:
            self.bold[size] = self.ttf.TTF_OpenFont(BOLD_FONT.encode(), size)
        self._text(self.bold[size], text, cx, cy, colour, centred=True)

    def _text(self, font, text, x, y, colour, centred):
        if not font:
            return
        r, g, b = rgb(colour)
        s = self.ttf.TTF_RenderUTF8_Blended(font, text.encode(), SDLColor(r, g, b, 255))
        if s:
            if centred:
                x, y = x - s.contents.w // 2, y - s.contents.h // 2
            self.sdl.SDL_UpperBlit(s, None, self.surface, ctypes.byref(SDLRect(x, y, 0, 0)))
            self.sdl.SDL_FreeSurface(s)

    def save(self, path):
        if self.img.IMG_SavePNG(self.surface, path.encode()) != 0:
            raise RuntimeError(f"could not write {path}")


def fit(size, long_side):
    w, h = size
    k = long_side / max(w, h)
    return max(1, round(w * k)), max(1, round(h * k))


class Mock:
    """Draws on the sheet in reference-canvas units at a scale, so a screen can be laid out as the game
    lays it out and seen at phone size."""

    def __init__(self, sheet, files, slices, x0, y0, k):
        self.s, self.files, self.slices, self.x0, self.y0, self.k = sheet, files, slices, x0, y0, k

    def _r(self, v):
        return round(v * self.k)

    def put(self, name, x, y, w, h=None, tint=None):
        size = svg_size(self.files[name][0])
        h = h if h is not None else w * size[1] / size[0]
        self.s.draw(self.files[name][0], self.x0 + self._r(x), self.y0 + self._r(y), self._r(w), self._r(h), tint)

    def nine(self, name, x, y, w, h):
        sl = self.slices[name]
        nw, nh = sl["size"]
        if sl["stretch"] == "x":   # the height scales the whole picture
            sc = h / nh
        else:
            sc = 1
        native = (max(1, self._r(nw * sc)), max(1, self._r(nh * sc)))
        borders = [self._r(v * sc) for v in sl["border"].values()]
        self.s.draw_nine(self.files[name][0], native, borders, self.x0 + self._r(x), self.y0 + self._r(y),
                         self._r(w), self._r(h))

    def button(self, colour, x, y, w, h, label, size, icon=None):
        """A pill button with its label (and an icon at the left), centred on the face as the README says."""
        self.nine(f"button_{colour}", x, y, w, h)
        cy = y + h * 0.45
        if icon:
            self.put(icon, x + h * 0.3, cy - h * 0.25, h * 0.5)
        self.text(label, x + w / 2 + (h * 0.25 if icon else 0), cy, size)

    def icon_on(self, base, icon, x, y, size=160):
        self.put(base, x, y, size)
        self.put(icon, x + size / 4, y + size / 4 - size * 0.05, size / 2)

    def text(self, t, cx, cy, size, colour="#FFFFFF"):
        self.s.text(t, self.x0 + self._r(cx), self.y0 + self._r(cy), self._r(size), colour)

    def fill(self, x, y, w, h, colour):
        self.s.fill(self.x0 + self._r(x), self.y0 + self._r(y), self._r(w), self._r(h), colour)

    def backdrop(self):
        for i in range(48):
            self.fill(0, i * 40, 1080, 41, mix(NIGHT, "#2A3150", i / 47))


def mock_hud(m):
    m.backdrop()
    m.fill(90, 420, 900, 1240, "#363D58")
    for gy in range(9):
        for gx in range(7):
            m.put("road_dot", 150 + gx * 130 - 8, 480 + gy * 140 - 8, 16, tint="#5A6180")
    m.nine("topbar", 0, 0, 1080, 192)
    m.icon_on("round_blue", "icon_pause", 30, 12)
    m.nine("card", 320, 10, 440, 150)
    m.put("clock", 370, 44, 64)
    m.text("Level 12", 580, 52, 34, INK)
    m.text("01:05", 580, 100, 44, INK)
    for i, n in enumerate(("heart_full", "heart_full", "heart_empty")):
        m.put(n, 400 + i * 96, 180, 88)
    m.nine("panel_dark", 380, 280, 320, 96)
    m.text("3 / 8 out", 540, 328, 34)
    m.icon_on("round_blue", "icon_zoom_in", 900, 760, 150)
    m.icon_on("round_blue", "icon_zoom_out", 900, 920, 150)
    m.put("hand", 500, 1000, 150)
    m.icon_on("round_blue", "icon_replay", 40, 1590)
    m.icon_on("round_green", "icon_hint", 880, 1590)
    m.put("badge", 990, 1580, 64)
    m.text("2", 1022, 1612, 34)
    m.nine("strip", 0, 1760, 1080, 160)
    m.text("banner strip", 540, 1840, 30, "#7A819D")


def mock_win(m):
    m.backdrop()
    m.fill(0, 0, 1080, 1920, "#12162A")
    tints = ["#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7"]
    scatter = random.Random(12)
    for i in range(60):
        x, y = scatter.uniform(20, 1040), scatter.uniform(40, 700)
        m.put("confetti_rect" if i % 3 else "confetti_dot", x, y, 30 if i % 3 else 16, tint=tints[i % 7])
    m.nine("card", 120, 460, 840, 900)
    m.text("Level 12", 540, 570, 80, INK)
    m.text("cleared!", 540, 650, 42, BUTTONS["green"])
    m.put("coin", 380, 700, 120)
    m.text("40", 600, 760, 64, INK)
    m.button("green", 190, 860, 700, 160, "Next +40", 50)
    m.button("blue", 190, 1050, 700, 160, "Watch x2 = 80", 50, "icon_advert")
    m.icon_on("round_coral", "icon_home", 460, 1270)


def mock_home(m):
    m.backdrop()
    m.nine("panel_dark", 20, 20, 360, 120)
    m.put("coin", 40, 34, 88)
    m.text("1,240", 250, 80, 48)
    m.icon_on("round_blue", "icon_settings", 890, 10)
    nodes = [(540, 1400, "node_passed", "10"), (700, 1180, "node_passed", "11"), (540, 900, "node_current", "12"),
             (380, 640, "node_locked", "13"), (540, 400, "node_locked", "14"), (700, 170, "node_locked", "15")]
    for (x1, y1, *_), (x2, y2, *_) in zip(nodes, nodes[1:]):
        n = max(1, round(math.dist((x1, y1), (x2, y2)) / 44))
        for j in range(1, n):
            t = j / n
            m.put("road_dot", x1 + (x2 - x1) * t - 10, y1 + (y2 - y1) * t - 10, 20, tint="#8E94AD")
    for x, y, kind, label in nodes:
        size = 280 if kind == "node_current" else 160
        m.put(kind, x - size / 2, y - size / 2, size)
        colour = {"node_current": INK, "node_locked": "#9AA0B8"}.get(kind, "#FFFFFF")
        m.text(label, x, y - size * 0.03 - (4 if kind != "node_current" else 8),
               72 if kind == "node_current" else 48, colour)
    m.button("green", 240, 1600, 600, 160, "Play Level 12", 52)


def mock_settings(m):
    m.backdrop()
    m.fill(0, 0, 1080, 1920, "#151a2c")
    m.nine("card", 120, 380, 840, 1060)
    m.text("Settings", 540, 490, 72, INK)
    m.put("close", 830, 360, 150)
    rows = (("icon_music", "Music", "toggle_on"), ("icon_sound", "Sound", "toggle_on"),
            ("icon_vibration", "Vibration", "toggle_off"))
    for i, (icon, label, state) in enumerate(rows):
        y = 580 + i * 150
        m.icon_on("round_blue", icon, 190, y, 120)
        m.text(label, 480, y + 55, 44, INK)
        m.put(state, 680, y + 16, 170)
    m.button("blue", 200, 1050, 330, 150, "Privacy", 40, "icon_privacy")
    m.button("gold", 550, 1050, 330, 150, "Rate", 40, "icon_rate")
    m.put("logo", 290, 1530, 500)
    m.nine("bar_track", 190, 1800, 700, 64)
    m.nine("bar_fill", 190, 1800, 460, 64)


def mock_rescue(m):
    m.backdrop()
    m.fill(0, 0, 1080, 1920, "#151a2c")
    m.nine("card", 120, 520, 840, 860)
    m.put("close", 830, 500, 150)
    m.text("More hints", 540, 630, 72, INK)
    m.put("hint_bulb", 430, 690, 220)
    m.text("Get 3 more hints", 540, 950, 40, INK)
    m.button("gold", 190, 1010, 700, 160, "300", 52, "coin")
    m.button("blue", 190, 1190, 700, 160, "Free", 52, "icon_advert")


def contact_sheet(files, slices, path):
    cols, tile_w, tile_h = 7, 316, 250
    names = list(files)
    rows = (len(names) + cols - 1) // cols
    k = 0.5
    mock_w, mock_h = round(1080 * k), round(1920 * k)
    mocks = (mock_hud, mock_win, mock_home, mock_settings, mock_rescue)
    width = max(cols * tile_w, len(mocks) * (mock_w + 10) + 10)
    sheet = Sheet(width, rows * tile_h + 190 + mock_h + 20, NIGHT)
    for i, name in enumerate(names):
        text = files[name][0]
        x0, y0 = (i % cols) * tile_w, (i // cols) * tile_h
        if i % 2 == (i // cols) % 2:
            sheet.fill(x0, y0, tile_w, tile_h, "#222941")
        size = svg_size(text)
        w, h = fit(size, 200)
        sheet.draw(text, x0 + 10, y0 + 10, w, h)
        w, h = fit(size, 48)
        sheet.draw(text, x0 + 240, y0 + 10, w, h)
        sheet.label(name, x0 + 10, y0 + 222)
    # Icons on their buttons at phone size (60 and 88 px).
    y = rows * tile_h + 10
    icons = [n for n in names if n.startswith("icon_")]
    colours = list(BUTTONS)
    step = (width - 20) // len(icons)
    for i, n in enumerate(icons):
        for yy, size in ((y, 60), (y + 72, 88)):
            m = Mock(sheet, files, slices, 10 + i * step, yy, size / 160)
            m.icon_on(f"round_{colours[i % 4]}", n, 0, 0)
    # The screens at half the reference canvas (about a phone's size in points).
    y += 180
    for i, mock in enumerate(mocks):
        mock(Mock(sheet, files, slices, 10 + i * (mock_w + 10), y, k))
    sheet.save(path)
    print(f"wrote {path}")


def main():
    args = sys.argv[1:]
    sheet = None
    if "--sheet" in args:
        i = args.index("--sheet")
        if i + 1 >= len(args):
            sys.exit("usage: ui_art.py [ROOT] [--sheet OUT.png]")
        sheet = args[i + 1]
        del args[i:i + 2]
    root = args[0] if args else "."
    _, files, slices = write(root)
    if sheet:
        contact_sheet(files, slices, sheet)


if __name__ == "__main__":
    main()
