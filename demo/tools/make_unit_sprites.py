#!/usr/bin/env python3
"""Draws the battle sprites of the demo content from simple shapes (no outside art):

    demo/Assets/GameAsset/Sprite/Units/*.png              bullets, the warning marker, the death
                                                          fragments, the sword, the arrow
    demo/Assets/GameAsset/Sprite/Scene/Background/*.png   the ground the level names (levelGround)

Sprites face up (+y) where they have a direction: a bullet's object is turned toward its flight.
Every colour and shape is fixed, so the files are the same on every run.

    make_unit_sprites.py            # writes all of them
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_canvas import RgbaCanvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
UNITS = os.path.join(HERE, "..", "Assets", "GameAsset", "Sprite", "Units")
GROUND = os.path.join(HERE, "..", "Assets", "GameAsset", "Sprite", "Scene", "Background")
OUTLINE = (25, 20, 30)


class Canvas(RgbaCanvas):
    def shape(self, inside, rgb, outline=True):
        """Fills the pixels whose centre `inside(x, y)` accepts (y up, 0..1 of the canvas), with a
        one-pixel dark edge so the shape reads against the ground."""
        w, h = self.width, self.height
        mask = [[inside((x + 0.5) / w, 1 - (y + 0.5) / h) for x in range(w)] for y in range(h)]
        for y in range(h):
            for x in range(w):
                if not mask[y][x]:
                    continue
                edge = outline and any(
                    not (0 <= x + dx < w and 0 <= y + dy < h and mask[y + dy][x + dx])
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                self.put(x, y, OUTLINE if edge else rgb)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*parts):
    return lambda x, y: any(p(x, y) for p in parts)


def knife():
    c = Canvas(16, 48)
    c.shape(polygon([(0.5, 1.0), (0.85, 0.4), (0.15, 0.4)]), (220, 225, 235))
    c.shape(rect(0.1, 0.3, 0.9, 0.4), (140, 110, 60))
    c.shape(rect(0.35, 0.0, 0.65, 0.3), (110, 70, 40))
    return c


def knife_storm():
    c = Canvas(16, 48)
    c.shape(polygon([(0.5, 1.0), (0.9, 0.35), (0.5, 0.0), (0.1, 0.35)]), (90, 220, 255))
    return c


def orb(rgb, core):
    c = Canvas(32, 32)
    c.shape(ellipse(0.5, 0.5, 0.45, 0.45), rgb)
    c.shape(ellipse(0.42, 0.58, 0.18, 0.18), core, outline=False)
    return c


def chest():
    c = Canvas(32, 32)
    c.shape(rect(0.1, 0.2, 0.9, 0.8), (150, 95, 40))
    c.shape(rect(0.1, 0.48, 0.9, 0.56), (90, 55, 20), outline=False)
    c.shape(rect(0.44, 0.42, 0.56, 0.62), (240, 200, 60), outline=False)
    return c


def heart():
    c = Canvas(32, 32)
    c.shape(union(ellipse(0.33, 0.62, 0.2, 0.2), ellipse(0.67, 0.62, 0.2, 0.2),
                  polygon([(0.14, 0.58), (0.86, 0.58), (0.5, 0.12)])), (220, 50, 60))
    return c


def fire():
    c = Canvas(32, 48)
    c.shape(union(ellipse(0.5, 0.35, 0.4, 0.3), polygon([(0.12, 0.4), (0.5, 1.0), (0.88, 0.4)])), (250, 120, 20))
    c.shape(union(ellipse(0.5, 0.33, 0.22, 0.18), polygon([(0.3, 0.38), (0.5, 0.75), (0.7, 0.38)])), (255, 220, 80),
            outline=False)
    return c


def axe():
    c = Canvas(48, 48)
    c.shape(rect(0.44, 0.05, 0.56, 0.95), (120, 80, 40))
    c.shape(union(ellipse(0.75, 0.75, 0.22, 0.2), ellipse(0.25, 0.75, 0.22, 0.2)), (200, 205, 215))
    return c


def sword():
    c = Canvas(16, 64)
    c.shape(polygon([(0.5, 1.0), (0.8, 0.85), (0.8, 0.3), (0.2, 0.3), (0.2, 0.85)]), (230, 230, 240))
    c.shape(rect(0.0, 0.22, 1.0, 0.3), (200, 170, 60))
    c.shape(rect(0.35, 0.0, 0.65, 0.22), (110, 70, 40))
    return c


def arrow():
    c = Canvas(32, 32)
    c.shape(polygon([(0.5, 1.0), (0.95, 0.45), (0.65, 0.45), (0.65, 0.0), (0.35, 0.0), (0.35, 0.45), (0.05, 0.45)]),
            (255, 230, 90))
    return c


def warning():
    c = Canvas(64, 64)
    c.shape(lambda x, y: 0.36 <= math.hypot(x - 0.5, y - 0.5) <= 0.48, (230, 40, 40))
    c.shape(union(rect(0.45, 0.38, 0.55, 0.78), ellipse(0.5, 0.27, 0.06, 0.06)), (255, 230, 60))
    return c


def fragments():
    """Four frames side by side: the pieces of a monster flying apart and fading."""
    frames = 4
    c = Canvas(64 * frames, 64)
    pieces = [(math.cos(a), math.sin(a)) for a in (0.3, 1.4, 2.3, 3.3, 4.2, 5.2)]
    for f in range(frames):
        spread = 0.1 + 0.1 * f
        size = 0.07 - 0.012 * f
        shade = (240 - 40 * f, 200 - 40 * f, 90)
        for dx, dy in pieces:
            cx, cy = 0.5 + dx * spread, 0.5 + dy * spread
            c.shape(lambda x, y, cx=cx, cy=cy, f=f, s=size: abs(x * frames - f - cx) <= s and abs(y - cy) <= s,
                    shade, outline=False)
    return c


def ground():
    """A grass tile that repeats without seams: two muted greens and a few tufts, dull enough that
    the bright monsters stand out on it."""
    c = Canvas(64, 64)
    seed = 12345
    for y in range(64):
        for x in range(64):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            n = (seed >> 16) % 100
            base = (74, 96, 58) if ((x // 32) + (y // 32)) % 2 == 0 else (80, 102, 62)
            if n < 6:
                base = (62, 82, 48)
            elif n < 9:
                base = (100, 120, 76)
            c.put(x, y, base)
    return c


def main():
    os.makedirs(UNITS, exist_ok=True)
    os.makedirs(GROUND, exist_ok=True)
    sprites = {
        "knife": knife, "knife_storm": knife_storm,
        "monster_ball": lambda: orb((150, 60, 200), (220, 170, 255)), "dragon_fire": fire, "orbit_axe": axe,
        "gem_green": lambda: orb((60, 200, 90), (190, 255, 200)), "gem_blue": lambda: orb((60, 120, 230), (180, 210, 255)),
        "coin": lambda: orb((235, 190, 40), (255, 240, 150)), "coin_bag": lambda: orb((160, 110, 50), (235, 190, 40)),
        "chest": chest, "heart": heart,
        "sword": sword, "guide_arrow": arrow, "boss_warning": warning, "death_fragments": fragments,
    }
    for name, make in sprites.items():
        with open(os.path.join(UNITS, name + ".png"), "wb") as f:
            f.write(make().png())
    with open(os.path.join(GROUND, "Ground_Grass.png"), "wb") as f:
        f.write(ground().png())


if __name__ == "__main__":
    main()
