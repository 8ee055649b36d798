"""Battlefield props, buildings and terrain pieces, one static model each.

Props stand on the origin; buildings are centred on their footprint with the
door on the -Y side (the game's +Z); terrain pieces are 20 m squares of ground.

    blender -b --factory-startup --python tools/art/props.py [-- NAME ...]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common as c  # noqa: E402

c.PALETTE.update({
    "sand": (0.62, 0.54, 0.38), "sandbag": (0.55, 0.49, 0.34), "crate": (0.45, 0.36, 0.22),
    "barrel": (0.28, 0.33, 0.22), "rust": (0.42, 0.22, 0.12), "leaf": (0.18, 0.32, 0.14),
    "pine": (0.12, 0.25, 0.14), "bark": (0.30, 0.22, 0.14), "rock": (0.45, 0.44, 0.42),
    "plaster": (0.78, 0.72, 0.60), "plaster_desert": (0.80, 0.68, 0.48), "roof": (0.48, 0.20, 0.14),
    "roof_dark": (0.25, 0.22, 0.20), "timber": (0.35, 0.25, 0.16), "snow": (0.90, 0.92, 0.95),
    "window": (0.12, 0.14, 0.16), "grass": (0.33, 0.42, 0.22), "dirt": (0.42, 0.35, 0.25),
    "rubble": (0.55, 0.52, 0.47), "truck": (0.30, 0.33, 0.24), "scorch": (0.15, 0.13, 0.12),
})


def sandbags():
    parts = []
    for row in range(3):
        for i in range(5 - (row % 2)):
            x = (i - 2 + (0.5 if row % 2 else 0)) * 0.62
            parts.append(c.box("bag%d_%d" % (row, i), (0.58, 0.34, 0.2), (x, 0, 0.1 + row * 0.2), "sandbag", bevel=0.06))
    return parts


def crate():
    return [c.box("crate", (1, 1, 1), (0, 0, 0.5), "crate", bevel=0.03),
            c.box("band1", (1.02, 0.08, 1.02), (0, -0.3, 0.5), "timber"),
            c.box("band2", (1.02, 0.08, 1.02), (0, 0.3, 0.5), "timber")]


def barrel():
    return [c.cylinder("barrel", 0.3, 0.9, (0, 0, 0.45), "barrel", vertices=12),
            c.cylinder("rim1", 0.31, 0.04, (0, 0, 0.3), "rust", vertices=12),
            c.cylinder("rim2", 0.31, 0.04, (0, 0, 0.65), "rust", vertices=12)]


def tank_trap():
    parts = []
    for i, rot in enumerate(((0.7, 0, 0), (0, 0.7, 0), (0, 0, 0.7))):
        r = (rot[0] + 0.25, rot[1] + 0.25, rot[2])
        parts.append(c.box("beam%d" % i, (0.16, 0.16, 1.6), (0, 0, 0.6), "rust", rotation=r))
    return parts


def tree_leafy():
    return [c.cylinder("trunk", 0.18, 2.6, (0, 0, 1.3), "bark", vertices=8),
            c.sphere("crown1", 1.4, (0, 0, 3.2), "leaf", segments=10, rings=7),
            c.sphere("crown2", 1.0, (0.8, 0.3, 2.7), "leaf", segments=10, rings=7),
            c.sphere("crown3", 0.9, (-0.7, -0.4, 2.9), "leaf", segments=10, rings=7)]


def tree_pine(snowy=False):
    parts = [c.cylinder("trunk", 0.16, 1.6, (0, 0, 0.8), "bark", vertices=8)]
    for i, (r, z) in enumerate(((1.5, 1.9), (1.15, 3.0), (0.75, 4.0))):
        parts.append(c.cone("tier%d" % i, r, 0.05, 1.6, (0, 0, z), "pine", vertices=10))
        if snowy:
            parts.append(c.cone("snow%d" % i, r * 0.6, 0.05, 0.7, (0, 0, z + 0.55), "snow", vertices=10))
    return parts


def rock():
    return [c.sphere("rock", 0.8, (0, 0, 0.35), "rock", scale=(1.3, 1.0, 0.7), segments=7, rings=5),
            c.sphere("rock2", 0.45, (0.8, 0.3, 0.2), "rock", scale=(1.1, 1.0, 0.8), segments=6, rings=4)]


def wrecked_truck():
    return [c.box("chassis", (2.0, 5.0, 0.3), (0, 0, 0.6), "scorch"),
            c.box("cab", (1.9, 1.6, 1.4), (0, -1.6, 1.45), "truck", bevel=0.05),
            c.box("bed", (2.0, 3.0, 0.9), (0, 0.9, 1.2), "truck", rotation=(0.05, 0.08, 0)),
            c.box("cabwindow", (1.7, 0.05, 0.5), (0, -2.42, 1.75), "window")] + [
        c.cylinder("wheel%d" % i, 0.45, 0.3, (x, y, 0.45), "boots", rotation=(0, 1.5708, 0), vertices=10)
        for i, (x, y) in enumerate(((-1, -1.6), (1, -1.6), (-1, 1.4), (1.1, 1.5)))]


def house(wall="plaster", roof="roof", snowy=False, w=6.0, d=5.0, h=3.0):
    parts = [c.box("walls", (w, d, h), (0, 0, h / 2), wall),
             c.box("door", (1.0, 0.06, 2.0), (0, -d / 2 - 0.02, 1.0), "timber")]
    for x in (-w / 3.2, w / 3.2):
        parts.append(c.box("win%.1f" % x, (0.9, 0.06, 0.8), (x, -d / 2 - 0.02, 1.8), "window"))
        parts.append(c.box("winb%.1f" % x, (0.9, 0.06, 0.8), (x, d / 2 + 0.02, 1.8), "window"))
    # A pitched roof: two slabs meeting over the ridge.
    pitch = 0.55
    half = d / 2 / math.cos(pitch) + 0.3
    for s in (-1, 1):
        parts.append(c.box("roof%d" % s, (w + 0.5, half, 0.18), (0, s * d / 4, h + math.tan(pitch) * d / 4),
                           "snow" if snowy else roof, rotation=(-s * pitch, 0, 0)))
    parts.append(c.prism("gable", w * 0.98, d, math.tan(pitch) * d / 2, (0, 0, h), wall))
    parts.append(c.box("chimney", (0.5, 0.5, 1.2), (w / 3, d / 5, h + 1.0), "rubble"))
    return parts


def desert_house(w=6.0, d=6.0, h=3.2):
    parts = [c.box("walls", (w, d, h), (0, 0, h / 2), "plaster_desert", bevel=0.08),
             c.box("parapet", (w + 0.1, d + 0.1, 0.35), (0, 0, h + 0.12), "plaster_desert"),
             c.box("roofin", (w - 0.4, d - 0.4, 0.3), (0, 0, h + 0.2), "sand"),
             c.box("door", (1.0, 0.06, 2.0), (0.8, -d / 2 - 0.02, 1.0), "timber"),
             c.box("win", (0.7, 0.06, 0.6), (-1.5, -d / 2 - 0.02, 2.0), "window"),
             c.box("awning", (1.6, 0.9, 0.06), (0.8, -d / 2 - 0.45, 2.3), "crate", rotation=(0.2, 0, 0))]
    return parts


def ruined_house(w=6.0, d=5.0):
    return [c.box("wallBack", (w, 0.35, 3.0), (0, d / 2, 1.5), "plaster"),
            c.box("wallL", (0.35, d, 2.2), (-w / 2, 0, 1.1), "plaster"),
            c.box("wallFrontL", (2.0, 0.35, 2.6), (-w / 2 + 1.0, -d / 2, 1.3), "plaster"),
            c.box("wallFrontR", (1.5, 0.35, 1.2), (w / 2 - 0.75, -d / 2, 0.6), "plaster"),
            c.box("wallRstub", (0.35, 2.0, 1.6), (w / 2, d / 2 - 1.0, 0.8), "plaster"),
            c.box("beam", (0.2, 0.2, 4.5), (0.5, 0.5, 1.4), "scorch", rotation=(0.9, 0.3, 0)),
            c.sphere("rubble1", 1.2, (1.2, -0.5, 0), "rubble", scale=(1.2, 0.9, 0.45), segments=7, rings=5),
            c.sphere("rubble2", 0.9, (-1.0, 0.8, 0), "rubble", scale=(1.0, 1.2, 0.4), segments=7, rings=5)]


def ground(mat, bumps=()):
    parts = [c.box("ground", (20, 20, 0.2), (0, 0, -0.1), mat)]
    for i, (x, y, r, hgt, m) in enumerate(bumps):
        parts.append(c.sphere("bump%d" % i, r, (x, y, 0), m, scale=(1, 1, hgt / r), segments=10, rings=6))
    return parts


def ridge():
    """A ridge 20 m long crossing the square: 4 m high with a walkable slope on the -Y side."""
    return [c.box("base", (20, 20, 0.2), (0, 0, -0.1), "grass"),
            c.box("slope", (20, 9.0, 0.6), (0, -2.0, 1.6), "grass", rotation=(-0.45, 0, 0)),
            c.box("crest", (20, 4.0, 4.0), (0, 4.0, 2.0), "dirt"),
            c.box("back", (20, 6.0, 3.0), (0, 7.0, 1.5), "dirt")]


MODELS = {
    "Sandbags": sandbags, "Crate": crate, "Barrel": barrel, "TankTrap": tank_trap, "TreeLeafy": tree_leafy,
    "TreePine": tree_pine, "TreePineSnow": lambda: tree_pine(True), "Rock": rock, "WreckedTruck": wrecked_truck,
    "HouseVillage": house, "HouseSnow": lambda: house("plaster", "roof_dark", True),
    "HouseDesert": desert_house, "HouseRuined": ruined_house,
    "GroundGrass": lambda: ground("grass", [(4, 3, 2.5, 0.4, "dirt"), (-5, -4, 3.0, 0.5, "grass")]),
    "GroundSand": lambda: ground("sand", [(3, -2, 3.5, 0.6, "sand"), (-6, 5, 2.5, 0.4, "sand")]),
    "GroundSnow": lambda: ground("snow", [(-3, 2, 3.0, 0.5, "snow"), (6, -5, 2.0, 0.35, "snow")]),
    "GroundRubble": lambda: ground("dirt", [(2, 2, 1.5, 0.5, "rubble"), (-4, -3, 2.0, 0.6, "rubble")]),
    "Ridge": ridge,
}


def main():
    only = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for name, fn in MODELS.items():
        if only and name not in only:
            continue
        c.reset_scene()
        c.forget_materials()
        c.join(fn(), name)
        c.export_glb(name)


c.main_guard(main)
