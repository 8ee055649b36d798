#!/usr/bin/env python3
"""Draws the game's application icon (the desktop's launcher and software
centre show it) at the sizes a Linux desktop looks for, into
platform/os/linux/icons/hicolor/NxN/apps/org.forwardline.game.png, the
folders `cmake --install` copies as they stand.

Standard library only, with the menu pictures' rasteriser. Run from anywhere:

    python3 tools/make_icon.py

The output is deterministic: re-running it changes nothing unless the
drawing here changes.
"""
import os

import make_menu_images as art

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "os", "linux", "icons", "hicolor")
NAME = "org.forwardline.game"
SIZES = (48, 128, 256)

EDGE = art.hex_rgba("#1b2214")
FACE = art.hex_rgba("#4a5a2c")
FACE_LIGHT = art.hex_rgba("#5f7238")
SIGHT = art.hex_rgba("#efe6c8")
GOLD = art.hex_rgba("#e0a526")


def icon(size):
    # Drawn on a 256 grid and scaled, so every size is the same picture.
    k = size / 256.0
    p = art.Picture(size, size)
    p.rrect(8 * k, 8 * k, 248 * k, 248 * k, 44 * k, EDGE)
    p.rrect(16 * k, 16 * k, 240 * k, 240 * k, 38 * k, FACE)
    p.rrect(16 * k, 16 * k, 240 * k, 128 * k, 38 * k, FACE_LIGHT)
    p.rect(16 * k, 100 * k, 240 * k, 128 * k, FACE_LIGHT)
    # The sight: a ring with four ticks and a centre dot.
    p.ring(128 * k, 128 * k, 86 * k, 74 * k, SIGHT)
    for x0, y0, x1, y1 in ((128, 26, 128, 64), (128, 192, 128, 230), (26, 128, 64, 128), (192, 128, 230, 128)):
        p.thick_line(x0 * k, y0 * k, x1 * k, y1 * k, 10 * k, SIGHT)
    # Forward: a chevron pointing up the line, under the centre dot.
    p.poly([(128 * k, 84 * k), (176 * k, 150 * k), (152 * k, 150 * k), (128 * k, 117 * k),
            (104 * k, 150 * k), (80 * k, 150 * k)], GOLD)
    p.poly([(128 * k, 130 * k), (176 * k, 196 * k), (152 * k, 196 * k), (128 * k, 163 * k),
            (104 * k, 196 * k), (80 * k, 196 * k)], GOLD)
    p.circle(128 * k, 128 * k, 7 * k, SIGHT)
    art.OUT = os.path.join(ICONS, "%dx%d" % (size, size), "apps")
    os.makedirs(art.OUT, exist_ok=True)
    p.save(NAME)


def main():
    for size in SIZES:
        icon(size)


if __name__ == "__main__":
    main()
