#!/usr/bin/env python3
"""Draws the front end's pictures (menu backdrop, level tiles, weapon
silhouettes, small icons) into assets/images/ as PNG files.

Standard library only: shapes are rasterised with 4x4 supersampling and the
files are written with zlib. Run from anywhere:

    python3 tools/make_menu_images.py

The output is deterministic, so re-running it changes nothing unless the
drawings here change.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "images")
SS = 4  # samples per pixel side


def hex_rgba(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


class Picture:
    """An RGBA picture with the origin at the top left, drawn by coverage."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, color, cover):
        if cover <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = color
        a *= cover
        d = self.px[y * self.w + x]
        out_a = a + d[3] * (1 - a)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            d[i] = (c * a + d[i] * d[3] * (1 - a)) / out_a
        d[3] = out_a

    def shape(self, inside, bbox, color):
        """Fills the points for which inside(x, y) holds, within bbox."""
        x0, y0, x1, y1 = bbox
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        step = 1.0 / SS
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SS):
                    py = y + (sy + 0.5) * step
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) * step, py):
                            hits += 1
                if hits:
                    self.blend(x, y, color, hits / (SS * SS))

    def poly(self, pts, color):
        n = len(pts)

        def inside(px, py):
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def rect(self, x0, y0, x1, y1, color):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color)

    def rrect(self, x0, y0, x1, y1, r, color):
        def inside(px, py):
            if not (x0 <= px <= x1 and y0 <= py <= y1):
                return False
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

        self.shape(inside, (x0, y0, x1, y1), color)

    def circle(self, cx, cy, r, color):
        self.shape(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), color)

    def ring(self, cx, cy, r_out, r_in, color):
        def inside(px, py):
            d = (px - cx) ** 2 + (py - cy) ** 2
            return r_in * r_in <= d <= r_out * r_out

        self.shape(inside, (cx - r_out, cy - r_out, cx + r_out, cy + r_out), color)

    def thick_line(self, x0, y0, x1, y1, width, color):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)
        self.circle(x0, y0, width / 2, color)
        self.circle(x1, y1, width / 2, color)

    def vertical_gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(4)]
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def save(self, name):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                for c in self.px[y * self.w + x]:
                    raw.append(max(0, min(255, int(round(c * 255)))))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        path = os.path.join(OUT, name + ".png")
        with open(path, "wb") as f:
            f.write(png)
        print("wrote", os.path.relpath(path))


# ---- the menu backdrop ----

def menu_background():
    w, h = 640, 360
    p = Picture(w, h)
    p.vertical_gradient(hex_rgba("#1b2430"), hex_rgba("#3b3a30"))
    # A low glow over the horizon, as of a distant fire.
    for y in range(h):
        for x in range(w):
            dx, dy = (x - w * 0.7) / (w * 0.55), (y - h * 0.70) / (h * 0.22)
            glow = math.exp(-(dx * dx + dy * dy))
            if glow > 0.01:
                p.blend(x, y, hex_rgba("#c8642a"), 0.45 * glow)
    # Far hills, then a ruined skyline, then the near ground.
    hills = [(0, 250)] + [(x, 236 + 14 * math.sin(x / 55.0) + 8 * math.sin(x / 23.0)) for x in range(0, w + 1, 16)]
    p.poly(hills + [(w, h), (0, h)], hex_rgba("#262a26"))
    skyline = [(0, 280), (40, 280), (40, 256), (70, 256), (70, 268), (110, 268), (110, 240), (124, 232), (138, 240),
               (138, 270), (200, 270), (200, 250), (214, 250), (222, 236), (230, 250), (260, 250), (260, 276),
               (330, 276), (330, 262), (372, 262), (372, 244), (390, 244), (396, 226), (402, 244), (420, 244),
               (420, 272), (470, 272), (470, 254), (500, 254), (506, 262), (540, 262), (540, 246), (560, 238),
               (580, 246), (580, 274), (640, 274), (640, 360), (0, 360)]
    p.poly(skyline, hex_rgba("#15181a"))
    p.poly([(0, 318), (180, 306), (420, 312), (640, 300), (640, 360), (0, 360)], hex_rgba("#0e1012"))
    # Barbed wire posts along the front.
    for x in range(24, w, 78):
        p.rect(x, 292, x + 4, 324, hex_rgba("#0b0c0d"))
    p.save("menu_background")


# ---- level tiles ----

def level_tile(name, face, edge, locked=False):
    s = 160
    p = Picture(s, s)
    p.rrect(2, 2, s - 2, s - 2, 22, hex_rgba(edge))
    p.rrect(10, 10, s - 10, s - 10, 16, hex_rgba(face))
    # A lighter upper half gives the tile some depth.
    p.rrect(10, 10, s - 10, s * 0.52, 16, (1, 1, 1, 0.07))
    if locked:
        # Padlock: shackle, body, keyhole.
        p.ring(80, 66, 24, 15, hex_rgba("#9aa0a6"))
        p.rect(56, 66, 104, 76, hex_rgba(face))
        p.rect(56, 62, 65, 78, hex_rgba("#9aa0a6"))
        p.rect(95, 62, 104, 78, hex_rgba("#9aa0a6"))
        p.rrect(46, 74, 114, 124, 8, hex_rgba("#b4b9be"))
        p.circle(80, 94, 7, hex_rgba("#3a3f44"))
        p.rect(77, 96, 83, 112, hex_rgba("#3a3f44"))
    p.save(name)


# ---- small icons ----

def button_face():
    # White, so a button's colour tints it; a little darker towards the bottom.
    p = Picture(240, 80)
    p.rrect(1, 1, 239, 79, 18, (1, 1, 1, 1))
    for y in range(p.h):
        shade = 0.18 * max(0.0, (y - 20) / 60.0)
        for x in range(p.w):
            d = p.px[y * p.w + x]
            if d[3] > 0:
                d[0] = d[1] = d[2] = 1 - shade
    p.save("ui_button")


def panel_face(name, w, h):
    p = Picture(w, h)
    p.rrect(1, 1, w - 1, h - 1, 20, (1, 1, 1, 1))
    p.save(name)


def equip_tick():
    p = Picture(64, 64)
    p.circle(32, 32, 30, hex_rgba("#2f7d32"))
    p.ring(32, 32, 30, 26, hex_rgba("#a5d6a7"))
    p.thick_line(18, 33, 28, 43, 7, (1, 1, 1, 1))
    p.thick_line(28, 43, 47, 22, 7, (1, 1, 1, 1))
    p.save("ui_equipped")


def coin():
    p = Picture(64, 64)
    p.circle(32, 32, 30, hex_rgba("#b8860b"))
    p.circle(32, 32, 25, hex_rgba("#f2c14e"))
    p.ring(32, 32, 21, 18, hex_rgba("#d9a532"))
    p.rect(29, 17, 35, 47, hex_rgba("#a6780a"))
    p.rect(22, 23, 42, 28, hex_rgba("#a6780a"))
    p.rect(22, 36, 42, 41, hex_rgba("#a6780a"))
    p.save("ui_coin")


def video_icon():
    p = Picture(64, 64)
    p.rrect(4, 12, 60, 52, 8, hex_rgba("#c62828"))
    p.poly([(26, 22), (44, 32), (26, 42)], (1, 1, 1, 1))
    p.save("ui_video")


# ---- weapon pictures (256 x 112, muzzle to the right) ----

STEEL = hex_rgba("#c9ced3")
DARK = hex_rgba("#7d858c")
BLACK = hex_rgba("#4a5056")
WOOD = hex_rgba("#9a6a3c")
EDGE = hex_rgba("#1a1d20", 0.9)


def weapon(name, parts):
    p = Picture(256, 112)
    # A dark outline: every part drawn a little larger first.
    for kind, pts, _ in parts:
        if kind == "poly":
            cx = sum(x for x, _ in pts) / len(pts)
            cy = sum(y for _, y in pts) / len(pts)
            grown = []
            for x, y in pts:
                dx, dy = x - cx, y - cy
                ln = math.hypot(dx, dy) or 1
                grown.append((x + dx / ln * 2.2, y + dy / ln * 2.2))
            p.poly(grown, EDGE)
        elif kind == "circle":
            cx, cy, r = pts
            p.circle(cx, cy, r + 2, EDGE)
    for kind, pts, color in parts:
        if kind == "poly":
            p.poly(pts, color)
        elif kind == "circle":
            cx, cy, r = pts
            p.circle(cx, cy, r, color)
    p.save("weapon_" + name)


def R(x0, y0, x1, y1, color):
    return ("poly", [(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color)


def P(pts, color):
    return ("poly", pts, color)


def weapons():
    weapon("Carbine", [
        P([(18, 44), (70, 40), (74, 58), (30, 70), (18, 70)], DARK),      # stock
        R(68, 38, 150, 58, STEEL),                                        # receiver
        R(148, 42, 200, 56, DARK),                                        # handguard
        R(198, 46, 240, 51, BLACK),                                       # barrel
        R(96, 30, 130, 38, BLACK),                                        # rail
        P([(112, 58), (130, 58), (136, 96), (118, 98)], BLACK),           # magazine
        P([(80, 58), (94, 58), (88, 84), (74, 84)], BLACK),               # grip
    ])
    weapon("SMG", [
        P([(30, 46), (72, 42), (72, 50), (40, 54), (30, 62)], BLACK),     # folded stock
        R(70, 36, 168, 60, STEEL),                                        # body
        R(166, 44, 206, 53, DARK),                                        # shroud
        R(204, 46, 222, 51, BLACK),                                       # muzzle
        R(136, 60, 150, 104, BLACK),                                      # straight magazine
        P([(88, 60), (104, 60), (98, 88), (82, 88)], BLACK),              # grip
        R(150, 60, 168, 68, DARK),                                        # fore grip stub
    ])
    weapon("Shotgun", [
        P([(8, 50), (72, 42), (76, 58), (18, 76), (8, 72)], WOOD),        # stock
        R(72, 40, 132, 58, STEEL),                                        # receiver
        R(130, 42, 248, 49, BLACK),                                       # barrel
        R(130, 51, 232, 57, DARK),                                        # magazine tube
        R(150, 49, 196, 62, WOOD),                                        # pump
        P([(84, 58), (98, 58), (92, 80), (78, 80)], WOOD),                # grip
    ])
    weapon("AssaultRifle", [
        P([(8, 42), (64, 38), (68, 56), (22, 70), (8, 70)], BLACK),       # stock
        R(62, 36, 150, 58, STEEL),                                        # receiver
        R(84, 26, 130, 34, DARK),                                         # carry handle
        R(90, 34, 96, 36, DARK),
        R(122, 34, 128, 36, DARK),
        R(148, 40, 206, 57, DARK),                                        # handguard
        R(204, 45, 248, 50, BLACK),                                       # barrel
        P([(108, 58), (128, 58), (142, 96), (122, 100)], BLACK),          # curved magazine
        P([(74, 58), (88, 58), (82, 86), (68, 86)], BLACK),               # grip
    ])
    weapon("Sniper", [
        P([(4, 46), (60, 40), (62, 60), (40, 62), (14, 74), (4, 74)], DARK),  # stock
        R(24, 36, 56, 42, DARK),                                              # cheek rest
        R(58, 40, 140, 58, STEEL),                                            # receiver
        R(138, 45, 252, 50, BLACK),                                           # long barrel
        R(70, 22, 134, 32, BLACK),                                            # scope tube
        P([(62, 18), (76, 22), (76, 32), (62, 36)], BLACK),                   # eyepiece
        P([(128, 22), (144, 16), (144, 38), (128, 32)], BLACK),               # objective
        R(92, 32, 98, 40, DARK),
        R(110, 32, 116, 40, DARK),
        R(96, 58, 112, 78, BLACK),                                            # magazine
        P([(68, 58), (80, 58), (74, 82), (62, 82)], BLACK),                   # grip
        P([(196, 50), (200, 50), (184, 92), (180, 92)], DARK),                # bipod
        P([(200, 50), (204, 50), (214, 92), (210, 92)], DARK),
    ])
    weapon("LMG", [
        P([(6, 44), (58, 38), (60, 60), (16, 72), (6, 72)], BLACK),       # stock
        R(56, 34, 160, 62, STEEL),                                        # body
        R(68, 28, 140, 34, DARK),                                         # top cover
        R(158, 40, 216, 58, DARK),                                        # barrel jacket
        R(214, 45, 250, 52, BLACK),                                       # barrel
        R(102, 62, 150, 96, BLACK),                                       # box magazine
        P([(70, 62), (84, 62), (78, 88), (64, 88)], BLACK),               # grip
        P([(206, 58), (210, 58), (194, 98), (190, 98)], DARK),            # bipod
        P([(210, 58), (214, 58), (224, 98), (220, 98)], DARK),
    ])
    weapon("Pistol", [
        R(70, 34, 190, 54, STEEL),                                        # slide
        R(186, 40, 198, 48, BLACK),                                       # muzzle
        P([(80, 54), (118, 54), (106, 100), (72, 100)], BLACK),           # grip
        P([(118, 54), (140, 54), (136, 66), (118, 66)], DARK),            # trigger guard
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    menu_background()
    level_tile("level_normal", "#3d5a73", "#22313f")
    level_tile("level_selected", "#c8901f", "#fff1c4")
    level_tile("level_locked", "#3a3f44", "#25292c", locked=True)
    button_face()
    panel_face("ui_panel", 200, 200)
    panel_face("ui_panel_wide", 420, 200)
    equip_tick()
    coin()
    video_icon()
    weapons()


if __name__ == "__main__":
    main()
