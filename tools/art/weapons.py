"""First-person weapons in hands, and the same guns alone for the shop.

A first-person model sits in camera space: the camera at the origin looking
along Blender's -Y (the game's +Z), the right of the screen at Blender's -X.
The gun bone carries the gun and the right hand; the left hand has a bone of
its own so that it can leave the gun while reloading. Every weapon has the
clips idle, fire, reload, lower and raise (and aim, for the zoomed view);
reload lasts one second and is played at the speed its weapon's reload time
asks for.

    blender -b --factory-startup --python tools/art/weapons.py [-- NAME ...]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common as c  # noqa: E402

FPS = 30
# Where the gun sits at rest: low on the right of the view.
GX, GY, GZ = -0.15, -0.40, -0.19

BONES = [
    ("root", None, (0, 0, 0), (0, -0.1, 0)),
    ("gun", "root", (GX, GY + 0.15, GZ), (GX, GY - 0.2, GZ)),
    ("hand.L", "root", (GX + 0.05, GY - 0.18, GZ - 0.05), (GX + 0.05, GY - 0.28, GZ - 0.05)),
]


def arms(grip_y, support_y, support_x=0.0, support_z=-0.045, long_sleeve=True):
    """The right arm grips at grip_y along the gun; the left hand holds it at support_y."""
    sleeve = "sleeve_ally"
    parts = [
        c.box("handR", (0.06, 0.09, 0.08), (GX - 0.005, GY + grip_y, GZ - 0.06), "glove", "gun"),
        c.box("forearmR", (0.075, 0.34, 0.08), (GX - 0.03, GY + grip_y + 0.20, GZ - 0.10), sleeve, "gun",
              rotation=(0.35, 0, 0.12)),
        c.box("handL", (0.065, 0.10, 0.06), (GX + support_x + 0.02, GY + support_y, GZ + support_z - 0.01), "glove",
              "hand.L", rotation=(0, 0.4, 0)),
        c.box("forearmL", (0.075, 0.36, 0.08), (GX + support_x + 0.10, GY + support_y + 0.20, GZ + support_z - 0.07),
              sleeve, "hand.L", rotation=(0.30, 0, -0.45)),
    ]
    if long_sleeve:
        parts.append(c.box("cuffR", (0.085, 0.05, 0.09), (GX - 0.02, GY + grip_y + 0.06, GZ - 0.075), "ally_dark",
                           "gun", rotation=(0.35, 0, 0.12)))
    return parts


def along(name, size, y, mat, dz=0.0, dx=0.0, rot=(0, 0, 0), bone="gun"):
    return c.box(name, size, (GX + dx, GY + y, GZ + dz), mat, bone, rotation=rot)


def tube(name, r, length, y, mat, dz=0.0, dx=0.0, bone="gun", v=8):
    return c.cylinder(name, r, length, (GX + dx, GY + y, GZ + dz), mat, bone, rotation=(1.5708, 0, 0), vertices=v)


def pistol():
    return [along("slide", (0.032, 0.17, 0.035), -0.02, "gun_steel", 0.02),
            along("frame", (0.03, 0.15, 0.022), -0.01, "gun_metal", -0.005),
            along("grip", (0.03, 0.045, 0.09), 0.05, "polymer", -0.05, rot=(-0.25, 0, 0)),
            tube("muzzle", 0.008, 0.02, -0.115, "gun_metal", 0.02),
            along("sight", (0.008, 0.01, 0.012), -0.09, "gun_metal", 0.043)], arms(0.05, 0.03, 0.0, -0.05)


def smg():
    return [along("receiver", (0.05, 0.26, 0.06), -0.05, "gun_metal"),
            tube("barrel", 0.013, 0.12, -0.24, "gun_metal", 0.005),
            along("mag", (0.03, 0.05, 0.16), -0.10, "gun_metal", -0.10, rot=(0.1, 0, 0)),
            along("grip", (0.035, 0.045, 0.09), 0.05, "polymer", -0.07, rot=(-0.25, 0, 0)),
            along("stock", (0.02, 0.20, 0.02), 0.18, "gun_steel", -0.01),
            along("sightS", (0.01, 0.03, 0.02), 0.02, "gun_metal", 0.04)], arms(0.05, -0.14, 0.0, -0.05)


def carbine():
    return [along("stock", (0.045, 0.22, 0.08), 0.17, "wood", -0.02),
            along("receiver", (0.05, 0.22, 0.06), -0.03, "gun_metal"),
            along("fore", (0.05, 0.22, 0.05), -0.24, "wood", -0.005),
            tube("barrel", 0.011, 0.22, -0.43, "gun_metal", 0.01),
            along("mag", (0.03, 0.06, 0.13), -0.07, "gun_metal", -0.09, rot=(-0.3, 0, 0)),
            along("grip", (0.035, 0.045, 0.08), 0.05, "wood", -0.06, rot=(-0.3, 0, 0))], arms(0.05, -0.22, 0.0, -0.05)


def assault_rifle():
    return [along("stock", (0.045, 0.22, 0.09), 0.18, "polymer", -0.015),
            along("receiver", (0.055, 0.26, 0.07), -0.04, "gun_metal"),
            along("handle", (0.02, 0.14, 0.03), -0.04, "gun_metal", 0.055),
            along("guard", (0.06, 0.24, 0.06), -0.28, "polymer"),
            tube("barrel", 0.011, 0.20, -0.49, "gun_metal", 0.005),
            along("mag", (0.032, 0.07, 0.16), -0.08, "gun_metal", -0.11, rot=(-0.35, 0, 0)),
            along("grip", (0.035, 0.045, 0.09), 0.05, "polymer", -0.07, rot=(-0.3, 0, 0))], arms(0.05, -0.26, 0.0, -0.05)


def shotgun():
    return [along("stock", (0.045, 0.24, 0.09), 0.19, "wood", -0.02),
            along("receiver", (0.05, 0.20, 0.065), -0.02, "gun_steel"),
            tube("barrel", 0.016, 0.50, -0.36, "gun_metal", 0.02, v=10),
            tube("magtube", 0.013, 0.40, -0.31, "gun_metal", -0.015),
            along("pump", (0.05, 0.13, 0.045), -0.27, "wood", -0.02),
            along("grip", (0.035, 0.045, 0.08), 0.05, "wood", -0.06, rot=(-0.3, 0, 0))], arms(0.05, -0.27, 0.0, -0.06)


def sniper():
    return [along("stock", (0.045, 0.28, 0.10), 0.20, "wood", -0.02),
            along("receiver", (0.05, 0.24, 0.06), -0.04, "gun_metal"),
            along("fore", (0.05, 0.30, 0.05), -0.30, "wood", -0.005),
            tube("barrel", 0.012, 0.42, -0.58, "gun_metal", 0.01),
            tube("scope", 0.025, 0.30, -0.06, "gun_metal", 0.075, v=12),
            tube("lens", 0.028, 0.01, -0.215, "lens", 0.075, v=12),
            along("bolt", (0.05, 0.015, 0.015), 0.04, "gun_steel", 0.02, dx=-0.04),
            along("mag", (0.03, 0.06, 0.05), -0.06, "gun_metal", -0.05)], arms(0.06, -0.30, 0.0, -0.05)


def lmg():
    return [along("stock", (0.05, 0.22, 0.10), 0.19, "polymer", -0.02),
            along("receiver", (0.07, 0.30, 0.085), -0.06, "gun_metal"),
            along("cover", (0.065, 0.20, 0.02), -0.06, "gun_steel", 0.05),
            along("shroud", (0.055, 0.26, 0.055), -0.33, "gun_steel", 0.005),
            tube("barrel", 0.016, 0.22, -0.55, "gun_metal", 0.005),
            along("boxmag", (0.12, 0.12, 0.12), -0.08, "polymer", -0.08, dx=0.07),
            along("bipodL", (0.012, 0.20, 0.012), -0.42, "gun_steel", -0.035, dx=0.02),
            along("bipodR", (0.012, 0.20, 0.012), -0.42, "gun_steel", -0.035, dx=-0.02),
            along("grip", (0.035, 0.05, 0.09), 0.05, "polymer", -0.08, rot=(-0.3, 0, 0))], arms(0.05, -0.30, 0.0, -0.05)


WEAPONS = {"Pistol": pistol, "SMG": smg, "Carbine": carbine, "AssaultRifle": assault_rifle,
           "Shotgun": shotgun, "Sniper": sniper, "LMG": lmg}

# Rotations are in the gun bone's frame: +X pitches the muzzle up, Y rolls
# about the barrel, Z turns it sideways. Locations are in the root bone's
# frame: +X towards the right of the screen, +Y away from the camera, +Z up.
REST = {"gun": (0, 0, 0), "hand.L": (0, 0, 0)}


def clips(arm, heavy):
    meta = {}

    def add(name, keys, loop, events=None):
        c.pose_action(arm, name, keys, loop)
        meta[name] = {"loop": loop, "length": round((keys[-1][0] - keys[0][0]) / FPS, 4), "events": events or []}

    sway = {"gun": {"rot": (1.0, 0, 0.8), "loc": (0.004, 0, -0.006)}, "hand.L": {"loc": (0.004, 0, -0.006)}}
    add("idle", [(1, REST), (31, sway), (61, REST)], True)
    kick_back = 0.05 if heavy else 0.035
    kick = {"gun": {"rot": (7 if heavy else 5, 0, -1.5), "loc": (0, -kick_back, 0.01)},
            "hand.L": {"loc": (0, kick_back * 0.9, 0.012)}}
    add("fire", [(1, REST), (2, kick), (6, REST)], False, [{"name": "shot", "time": 0.0}])
    tilt = {"gun": {"rot": (-12, 0, 30), "loc": (0.03, 0, -0.05)}, "hand.L": {"loc": (0.02, 0.0, -0.06)}}
    away = {"gun": {"rot": (-14, 0, 32), "loc": (0.03, 0, -0.055)}, "hand.L": {"loc": (0.08, 0.12, -0.25)}}
    add("reload", [(1, REST), (6, tilt), (10, away), (19, away), (22, tilt), (27, tilt), (31, REST)], False,
        [{"name": "magazineOut", "time": round(8 / FPS, 4)}, {"name": "magazineIn", "time": round(22 / FPS, 4)}])
    low = {"gun": {"rot": (-55, 0, 20), "loc": (0.02, 0.05, -0.30)}, "hand.L": {"loc": (0.02, 0.05, -0.35)}}
    add("lower", [(1, REST), (8, low)], False)
    add("raise", [(1, low), (8, REST)], False)
    # Zoomed: the gun moves to the centre line so its sights line up with the crosshair.
    centred = {"gun": {"loc": (GX, -0.04, 0.08)}, "hand.L": {"loc": (GX, -0.04, 0.08)}}
    add("aim", [(1, centred), (2, centred)], True)
    return meta


def build_fp(name):
    c.reset_scene()
    c.forget_materials()
    gun, hands = WEAPONS[name]()
    arm = c.armature("FP" + name + "Rig", BONES)
    mesh = c.join(gun + hands, "FP_" + name)
    c.skin(mesh, arm)
    meta = clips(arm, heavy=name in ("LMG", "Shotgun", "Sniper"))
    c.export_glb("FP_" + name, meta)


def build_world(name):
    """The gun alone, centred on its grip, for the shop's turntable."""
    c.reset_scene()
    c.forget_materials()
    gun, _ = WEAPONS[name]()
    mesh = c.join(gun, "Gun_" + name)
    mesh.vertex_groups.clear()
    for v in mesh.data.vertices:
        v.co.x -= GX
        v.co.y -= GY
        v.co.z -= GZ
    c.export_glb("Gun_" + name)


def main():
    only = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for name in WEAPONS:
        if not only or name in only:
            build_fp(name)
            build_world(name)


c.main_guard(main)
