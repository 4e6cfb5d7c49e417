#!/usr/bin/env python3
"""Writes the HUD atlas configuration of the demo content.

The configuration is the little-endian binary the head-up display reads at start: a version byte,
the file version (from version 3), the sprite entries and the atlas entries. This script is the
reference writer of that format outside the game, so the game's reader is tested against bytes it
did not produce itself.

    make_hud_atlas.py                      # demo/hud/hud_atlas.bytes (version 4)
    make_hud_atlas.py --version 0 --out x  # the same atlas in an older layout
    make_hud_atlas.py --corpus DIR         # seed inputs for the archive fuzzer
"""
import argparse
import os
import struct

ATLAS_NAME = "HudAtlas"
TEX_WIDTH, TEX_HEIGHT = 256, 256
FILE_VERSION = 1

# Number fonts, one per coloured kind of floating number: prefix -> glyph size.
NUMBER_FONTS = ["num_w", "num_g", "num_o", "num_r"]
GLYPHS = [str(d) for d in range(10)] + ["+", "-", "K", "M", "_dot"]
GLYPH_W, GLYPH_H = 16, 20
BARS = [("hp_bk", 64, 8), ("hp_red", 62, 6), ("hp_blue", 62, 6)]
WORDS = [("word_miss", 48, 20), ("word_crit", 48, 20), ("word_dodge", 56, 20), ("head_crit", 20, 20),
         ("word_暴击", 40, 20)]


def sprites():
    """(name, x, y, w, h) in atlas pixels, y from the top, in file order."""
    out = []
    y = 0
    for prefix in NUMBER_FONTS:
        for i, glyph in enumerate(GLYPHS):
            out.append((prefix + glyph, i * GLYPH_W, y, GLYPH_W, GLYPH_H))
        y += GLYPH_H
    x = 0
    for name, w, h in BARS:
        out.append((name, x, y, w, h))
        x += w
    y += 8
    x = 0
    for name, w, h in WORDS:
        out.append((name, x, y, w, h))
        x += w
    return out


class Writer:
    def __init__(self):
        self.parts = []

    def byte(self, v):
        self.parts.append(struct.pack("<B", v))

    def boolean(self, v):
        self.byte(1 if v else 0)

    def i32(self, v):
        self.parts.append(struct.pack("<i", v))

    def raw_i32(self, v):  # any 32-bit pattern, for malformed seeds
        self.parts.append(struct.pack("<I", v & 0xFFFFFFFF))

    def f32(self, v):
        self.parts.append(struct.pack("<f", v))

    def string(self, s):
        data = s.encode("utf-8")
        self.i32(len(data))
        self.parts.append(data)

    def rect(self, x, y, w, h):  # stored by its edges
        for v in (x, y, x + w, y + h):
            self.f32(v)

    def bytes(self):
        return b"".join(self.parts)


def sprite_entry(w, version, name, x, y, width, height, sprite_id, atlas_id=1, atlas=ATLAS_NAME, key=None):
    w.string(name if key is None else key)
    w.string(name)
    w.rect(x, y, width, height)  # outer
    w.rect(x, y, width, height)  # inner
    w.boolean(False)             # rotated
    for _ in range(4):           # padding left, right, top, bottom
        w.f32(0.0)
    w.string(atlas)
    if version >= 1:
        w.i32(sprite_id)
        w.i32(atlas_id)


def atlas_entry(w, version, atlas_id=1):
    w.string(ATLAS_NAME)
    w.string(ATLAS_NAME)
    w.string(ATLAS_NAME)   # texture name
    w.i32(0)               # coordinates: pixels
    w.i32(1)               # pixel size
    w.i32(TEX_WIDTH)
    w.i32(TEX_HEIGHT)
    if version >= 1:
        w.i32(atlas_id)
    if version >= 2:
        w.string("HUD/Sprite Premultiplied")
    if version >= 4:
        w.boolean(False)   # LOD flag


def configuration(version=4, ids=None, extra_sprites=()):
    """The atlas in the given layout; ids overrides the sprite ids (default 1, 2, 3 ...)."""
    w = Writer()
    w.byte(version)
    if version >= 3:
        w.i32(FILE_VERSION)
    entries = sprites() + list(extra_sprites)
    w.i32(len(entries))
    for i, (name, x, y, width, height) in enumerate(entries):
        sprite_entry(w, version, name, x, y, width, height, ids[i] if ids else i + 1)
    w.i32(1)
    atlas_entry(w, version)
    return w.bytes()


def corpus(directory):
    os.makedirs(directory, exist_ok=True)
    n = len(sprites())
    seeds = {f"v{v}.bin": configuration(v) for v in range(5)}
    seeds["all_id_1.bin"] = configuration(4, ids=[1] * n)
    seeds["ids_out_of_range.bin"] = configuration(4, ids=[n + 1 - i for i in range(n)][:-1] + [n + 5])
    seeds["negative_ids.bin"] = configuration(4, ids=[-i for i in range(n)])
    seeds["truncated.bin"] = configuration(4)[:200]
    seeds["empty.bin"] = b""
    w = Writer()
    w.byte(4)
    w.i32(0)
    w.raw_i32(0xFFFFFFFF)  # sprite count -1
    w.raw_i32(1_048_577)   # atlas count above the cap
    seeds["bad_counts.bin"] = w.bytes()
    w = Writer()
    w.byte(4)
    w.i32(0)
    w.i32(2)
    sprite_entry(w, 4, "twice", 0, 0, 1, 1, 1)
    sprite_entry(w, 4, "twice", 5, 5, 2, 2, 2)
    w.i32(0)
    seeds["duplicate_keys.bin"] = w.bytes()
    w = Writer()
    w.byte(4)
    w.i32(0)
    w.i32(1)
    w.string("bad")
    w.raw_i32(0x7FFFFFFF)  # a name longer than the input
    seeds["long_string.bin"] = w.bytes()
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version", type=int, default=4, choices=range(5))
    parser.add_argument("--out", default=os.path.join(here, "..", "hud", "hud_atlas.bytes"))
    parser.add_argument("--corpus", help="write fuzzer seeds into this directory instead")
    args = parser.parse_args()
    if args.corpus:
        corpus(args.corpus)
        return
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(configuration(args.version))


if __name__ == "__main__":
    main()
