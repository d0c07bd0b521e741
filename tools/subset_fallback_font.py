#!/usr/bin/python3
"""Writes the browser build's copy of a fallback face: only the glyphs the game can draw with it.

The interface draws a character with the fallback face only where its own face (Quicksand) has no glyph
for it (engine/ui/Text.cpp), so the copy keeps the characters of the ranges below that the main face
lacks: Latin (Latin-1, Extended-A and -B, Extended Additional, combining marks), general punctuation,
super- and subscripts, currency, letterlike symbols, number forms, arrows, mathematical operators,
technical symbols, enclosed numbers, geometric shapes, and the common signs of the miscellaneous symbols
and dingbats (stars, card suits, notes, check and cross marks, warning sign). Outlines, advances,
kerning and hinting of the kept glyphs stay as they are, so what the page draws looks the same as the
full face; the desktop build reads the system's full face.

    subset_fallback_font.py MAIN_FACE FALLBACK_FACE OUTPUT

Needs Debian's fonttools (tools/install-deps.sh --web).
"""
import sys

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("subset_fallback_font: no fontTools for this python (Debian's fonttools package: "
             "tools/install-deps.sh --web)")

RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x024F), (0x02B0, 0x036F), (0x1E00, 0x1EFF),
    (0x2000, 0x206F), (0x2070, 0x209F), (0x20A0, 0x20CF), (0x2100, 0x214F), (0x2150, 0x218F),
    (0x2190, 0x21FF), (0x2200, 0x22FF), (0x2300, 0x23FF), (0x2460, 0x24FF), (0x25A0, 0x25FF),
    # Miscellaneous symbols: weather, stars, telephone, ballot boxes, pointing hands, faces, gender
    # signs, card suits, notes, flags, warning and high voltage.
    (0x2600, 0x2613), (0x261A, 0x261F), (0x2639, 0x263B), (0x2640, 0x2642), (0x2660, 0x266F),
    (0x2690, 0x2691), (0x26A0, 0x26A1),
    # Dingbats: check marks, crosses, heavy plus and minus, stars, sparkles, heart.
    (0x2713, 0x271A), (0x2726, 0x272A), (0x2733, 0x2734), (0x2764, 0x2764), (0x2795, 0x2797),
    (0xFFFD, 0xFFFD),
]


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    main_face, fallback, output = sys.argv[1:]
    drawn_by_main = set(TTFont(main_face).getBestCmap())
    wanted = [cp for lo, hi in RANGES for cp in range(lo, hi + 1) if cp not in drawn_by_main]
    options = subset.Options()
    options.layout_features = ["*"]
    options.legacy_kern = True  # SDL_ttf kerns from the 'kern' table, not from GPOS
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.drop_tables += ["FFTM"]  # the font editor's time stamps; fontTools cannot subset it
    font = subset.load_font(fallback, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)
    subset.save_font(font, output, options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
