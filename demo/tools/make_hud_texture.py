#!/usr/bin/env python3
"""Draws the HUD atlas texture of the demo content: demo/hud/hud_atlas.png.

Every sprite of the atlas configuration (make_hud_atlas.py, whose layout this script reads) gets
pixels: the four number fonts (digits, "+", "-", "K", "M" and the dot) in white, green, orange and
red, the hit-point bar's background and fills, and the floating words. Glyphs come from a 3 x 5
pixel font drawn at three times its size with a dark outline, so they stay readable over the battle.

    make_hud_texture.py              # demo/hud/hud_atlas.png
    make_hud_texture.py --out FILE
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_hud_atlas as atlas  # noqa: E402
from rgba_canvas import RgbaCanvas  # noqa: E402

FONT = {  # 3 x 5, rows top to bottom
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
    "+": ["...", ".#.", "###", ".#.", "..."], "-": ["...", "...", "###", "...", "..."],
    "K": ["#.#", "##.", "#..", "##.", "#.#"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "_dot": ["...", "...", "...", "...", ".#."],
    "I": ["###", ".#.", ".#.", ".#.", "###"], "S": ["###", "#..", "###", "..#", "###"],
    "C": ["###", "#..", "#..", "#..", "###"], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "O": ["###", "#.#", "#.#", "#.#", "###"], "G": ["###", "#..", "#.#", "#.#", "###"],
    "E": ["###", "#..", "###", "#..", "###"], "!": [".#.", ".#.", ".#.", "...", ".#."],
}
SCALE = 3
FONT_COLOURS = {"num_w": (255, 255, 255), "num_g": (90, 230, 90), "num_o": (255, 160, 40), "num_r": (240, 50, 50)}
BAR_COLOURS = {"hp_bk": (30, 30, 30), "hp_red": (220, 40, 40), "hp_blue": (50, 120, 240)}
WORD_TEXT = {"word_miss": "MISS", "word_crit": "CRIT", "word_dodge": "DODGE", "head_crit": "!"}
OUTLINE = (20, 20, 20)


class Canvas(RgbaCanvas):
    def fill(self, x, y, w, h, rgb):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, rgb)

    def text(self, x, y, w, h, glyphs, rgb):
        """Centres the glyphs in the sprite's cell: outline first, then the glyphs over it."""
        width = len(glyphs) * 4 * SCALE - SCALE
        left, top = x + (w - width) // 2, y + (h - 5 * SCALE) // 2
        dots = []
        for k, g in enumerate(glyphs):
            for row, line in enumerate(FONT[g]):
                for col, c in enumerate(line):
                    if c == "#":
                        dots.append((left + (k * 4 + col) * SCALE, top + row * SCALE))
        for px, py in dots:
            for dy in range(-1, SCALE + 1):
                for dx in range(-1, SCALE + 1):
                    if x <= px + dx < x + w and y <= py + dy < y + h:
                        self.put(px + dx, py + dy, OUTLINE)
        for px, py in dots:
            self.fill(px, py, SCALE, SCALE, rgb)


def draw():
    canvas = Canvas(atlas.TEX_WIDTH, atlas.TEX_HEIGHT)
    for name, x, y, w, h in atlas.sprites():
        font = next((p for p in FONT_COLOURS if name.startswith(p)), None)
        if font is not None:
            canvas.text(x, y, w, h, [name[len(font):]], FONT_COLOURS[font])
        elif name in BAR_COLOURS:
            canvas.fill(x, y, w, h, BAR_COLOURS[name])
        elif name in WORD_TEXT:
            glyphs = list(WORD_TEXT[name])
            colour = (255, 220, 60) if "crit" in name else (230, 230, 230)
            canvas.text(x, y, w, h, glyphs, colour)
        else:  # a word the pixel font cannot spell: a framed plate
            canvas.fill(x, y, w, h, OUTLINE)
            canvas.fill(x + 2, y + 2, w - 4, h - 4, (255, 200, 60))
    return canvas.png()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "hud", "hud_atlas.png"))
    args = parser.parse_args()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(draw())


if __name__ == "__main__":
    main()
