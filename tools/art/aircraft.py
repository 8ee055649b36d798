"""Aircraft: a propeller fighter and a twin-engine bomber, with a spinning prop clip.

Models face Blender's -Y (the game's +Z), wings along X.

    blender -b --factory-startup --python tools/art/aircraft.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common as c  # noqa: E402

c.PALETTE.update({"plane_olive": (0.30, 0.34, 0.22), "plane_belly": (0.55, 0.60, 0.62),
                  "canopy": (0.35, 0.50, 0.60), "roundel": (0.75, 0.72, 0.62)})


def prop(name, bone, y, z, x=0.0, r=1.1):
    parts = [c.cone(name + "spinner", 0.22, 0.02, 0.35, (x, y - 0.15, z), "gun_steel", bone, rotation=(1.5708, 0, 0))]
    for i, rot in enumerate((0.0, 1.5708)):
        parts.append(c.box(name + "blade%d" % i, (0.12, 0.03, r * 2), (x, y, z), "gun_metal", bone, rotation=(0, rot, 0)))
    return parts


def fighter():
    c.reset_scene()
    c.forget_materials()
    arm = c.armature("FighterRig", [("body", None, (0, 0, 0), (0, -1, 0)),
                                    ("prop", "body", (0, -3.1, 0.1), (0, -3.5, 0.1))])
    parts = [
        c.cylinder("fuselage", 0.55, 6.0, (0, 0, 0.1), "plane_olive", "body", rotation=(1.5708, 0, 0), vertices=12),
        c.cone("tail", 0.55, 0.15, 2.0, (0, 3.9, 0.25), "plane_olive", "body", rotation=(-1.5708, 0, 0), vertices=12),
        c.box("wing", (9.0, 1.5, 0.16), (0, -0.6, -0.25), "plane_olive", "body", bevel=0.05),
        c.box("wingbelly", (8.8, 1.4, 0.04), (0, -0.6, -0.35), "plane_belly", "body"),
        c.box("stab", (3.2, 0.8, 0.1), (0, 4.4, 0.3), "plane_olive", "body"),
        c.box("fin", (0.1, 1.0, 1.2), (0, 4.5, 0.9), "plane_olive", "body"),
        c.sphere("canopy", 0.42, (0, 0.2, 0.62), "canopy", "body", scale=(0.9, 2.0, 0.8)),
        c.cylinder("roundelL", 0.4, 0.02, (3.3, -0.6, -0.16), "roundel", "body"),
        c.cylinder("roundelR", 0.4, 0.02, (-3.3, -0.6, -0.16), "roundel", "body"),
    ] + prop("p", "prop", -3.1, 0.1)
    for s in (-1, 1):
        parts.append(c.box("gear%d" % s, (0.12, 0.12, 0.6), (s * 1.4, -0.9, -0.6), "gun_metal", "body"))
        parts.append(c.cylinder("wheel%d" % s, 0.22, 0.1, (s * 1.4, -0.9, -0.9), "boots", "body", rotation=(0, 1.5708, 0)))
    mesh = c.join(parts, "Fighter")
    c.skin(mesh, arm)
    c.pose_action(arm, "propeller", [(1, {"prop": (0, 0, 0)}), (3, {"prop": (0, 180, 0)}), (5, {"prop": (0, 360, 0)})], True)
    c.export_glb("Fighter", {"propeller": {"loop": True, "length": round(4 / 30, 4), "events": []}})


def bomber():
    c.reset_scene()
    c.forget_materials()
    arm = c.armature("BomberRig", [("body", None, (0, 0, 0), (0, -1, 0)),
                                   ("propL", "body", (2.6, -2.4, 0), (2.6, -2.8, 0)),
                                   ("propR", "body", (-2.6, -2.4, 0), (-2.6, -2.8, 0))])
    parts = [
        c.cylinder("fuselage", 0.8, 9.0, (0, 0, 0.1), "plane_olive", "body", rotation=(1.5708, 0, 0), vertices=12),
        c.sphere("nose", 0.8, (0, -4.5, 0.1), "canopy", "body", scale=(1, 1.1, 1)),
        c.cone("tail", 0.8, 0.25, 3.0, (0, 6.0, 0.35), "plane_olive", "body", rotation=(-1.5708, 0, 0), vertices=12),
        c.box("wing", (15.0, 2.2, 0.22), (0, -0.5, 0.3), "plane_olive", "body", bevel=0.06),
        c.box("stab", (5.0, 1.2, 0.12), (0, 6.8, 0.5), "plane_olive", "body"),
        c.box("finL", (0.12, 1.3, 1.6), (2.4, 7.0, 1.1), "plane_olive", "body"),
        c.box("finR", (0.12, 1.3, 1.6), (-2.4, 7.0, 1.1), "plane_olive", "body"),
        c.box("cockpit", (0.9, 1.4, 0.5), (0, -2.8, 0.9), "canopy", "body", bevel=0.1),
    ]
    for s, bone in ((1, "propL"), (-1, "propR")):
        parts.append(c.cylinder("nacelle%d" % s, 0.45, 2.6, (s * 2.6, -1.0, 0.05), "plane_olive", "body",
                                rotation=(1.5708, 0, 0), vertices=10))
        parts += prop("p%d" % s, bone, -2.4, 0.0, s * 2.6, 0.9)
    mesh = c.join(parts, "Bomber")
    c.skin(mesh, arm)
    spin = [(1, {"propL": (0, 0, 0), "propR": (0, 0, 0)}), (3, {"propL": (0, 180, 0), "propR": (0, -180, 0)}),
            (5, {"propL": (0, 360, 0), "propR": (0, -360, 0)})]
    c.pose_action(arm, "propeller", spin, True)
    c.export_glb("Bomber", {"propeller": {"loop": True, "length": round(4 / 30, 4), "events": []}})


def main():
    fighter()
    bomber()


c.main_guard(main)
