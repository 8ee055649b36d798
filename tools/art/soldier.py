"""Soldiers: one armature and one set of clips, five kits of clothing and arms.

Allies wear olive with a netted helmet and a backpack; enemies wear field grey
with a flared helmet, and each enemy type carries its own silhouette cue: the
sniper a hooded ghillie and a long scoped rifle, the machine gunner a heavy
vest and a belt-fed gun, the grenadier a satchel and grenades on the chest.

    blender -b --factory-startup --python tools/art/soldier.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common as c  # noqa: E402

B = c.BODY
FPS = 30

BONES = [
    ("hips", None, (0, 0, 0.95), (0, 0, 1.05)),
    ("spine", "hips", (0, 0, 1.05), (0, 0, 1.30)),
    ("chest", "spine", (0, 0, 1.30), (0, 0, 1.45)),
    ("neck", "chest", (0, 0, 1.45), (0, 0, 1.52)),
    ("head", "neck", (0, 0, 1.52), (0, 0, 1.78)),
    ("upperarm.R", "chest", (-0.21, 0, 1.42), (-0.23, 0, 1.14)),
    ("forearm.R", "upperarm.R", (-0.23, 0, 1.14), (-0.23, 0, 0.90)),
    ("hand.R", "forearm.R", (-0.23, 0, 0.90), (-0.23, 0, 0.80)),
    ("upperarm.L", "chest", (0.21, 0, 1.42), (0.23, 0, 1.14)),
    ("forearm.L", "upperarm.L", (0.23, 0, 1.14), (0.23, 0, 0.90)),
    ("hand.L", "forearm.L", (0.23, 0, 0.90), (0.23, 0, 0.80)),
    ("thigh.R", "hips", (-0.10, 0, 0.95), (-0.10, 0, 0.52)),
    ("shin.R", "thigh.R", (-0.10, 0, 0.52), (-0.10, 0, 0.10)),
    ("foot.R", "shin.R", (-0.10, 0, 0.10), (-0.10, -0.14, 0.04)),
    ("thigh.L", "hips", (0.10, 0, 0.95), (0.10, 0, 0.52)),
    ("shin.L", "thigh.L", (0.10, 0, 0.52), (0.10, 0, 0.10)),
    ("foot.L", "shin.L", (0.10, 0, 0.10), (0.10, -0.14, 0.04)),
    # The weapon hangs from the chest so that it stays at the shoulder in every
    # pose; its own bone swings it between low ready and aim.
    ("gun", "chest", (-0.10, -0.16, 1.39), (-0.10, -0.60, 1.39)),
]


def body(kit):
    u, d = kit["uniform"], kit["dark"]
    parts = [
        c.box("pelvis", (0.34, 0.20, 0.18), (0, 0, 0.98), u, "hips", bevel=0.02),
        c.box("belly", (0.34, 0.20, 0.26), (0, 0, 1.17), u, "spine", bevel=0.03),
        c.box("torso", (0.42, 0.24, 0.22), (0, 0, 1.38), u, "chest", bevel=0.04),
        c.box("belt", (0.36, 0.22, 0.05), (0, 0, 1.06), "boots", "hips"),
        c.cylinder("neck", 0.055, 0.10, (0, 0, 1.50), "skin", "neck"),
        c.sphere("head", 0.11, (0, -0.01, 1.62), "skin", "head", scale=(0.9, 1.0, 1.1)),
        c.box("nose", (0.03, 0.04, 0.05), (0, -0.115, 1.61), "skin_dark", "head"),
    ]
    for side, x in (("R", -1), ("L", 1)):
        parts += [
            c.box("upperarm" + side, (0.10, 0.11, 0.28), (x * 0.225, 0, 1.28), u, "upperarm." + side, bevel=0.02),
            c.box("forearm" + side, (0.09, 0.10, 0.25), (x * 0.23, 0, 1.02), u, "forearm." + side, bevel=0.02),
            c.box("hand" + side, (0.07, 0.09, 0.10), (x * 0.23, 0, 0.85), kit.get("hands", "skin"), "hand." + side),
            c.box("thigh" + side, (0.14, 0.16, 0.44), (x * 0.10, 0, 0.74), u, "thigh." + side, bevel=0.02),
            c.box("shin" + side, (0.12, 0.14, 0.40), (x * 0.10, 0, 0.32), d, "shin." + side, bevel=0.02),
            c.box("boot" + side, (0.12, 0.26, 0.08), (x * 0.10, -0.05, 0.04), "boots", "foot." + side),
        ]
    return parts


def helmet_ally(kit):
    return [
        c.half_sphere("helmet", 0.145, (0, -0.005, 1.66), kit["helmet"], "head", scale=(1, 1.05, 0.85)),
        c.cylinder("brim", 0.16, 0.015, (0, -0.005, 1.665), kit["helmet"], "head", vertices=14),
        c.box("strap", (0.20, 0.02, 0.02), (0, -0.04, 1.55), "boots", "head"),
        c.box("pack", (0.30, 0.14, 0.34), (0, 0.19, 1.25), kit["dark"], "chest", bevel=0.03),
        c.box("bedroll", (0.34, 0.10, 0.08), (0, 0.19, 1.46), "ally_dark", "chest"),
    ]


def helmet_enemy(kit):
    return [
        c.half_sphere("helmet", 0.14, (0, 0.0, 1.67), kit["helmet"], "head", scale=(1, 1.05, 0.95)),
        # The flared skirt down the back and sides is the enemy's silhouette at a distance.
        c.cone("skirt", 0.175, 0.135, 0.07, (0, 0.01, 1.645), kit["helmet"], "head", vertices=14),
        c.box("bandolier", (0.08, 0.26, 0.40), (0, -0.02, 1.30), "boots", "chest",
              rotation=(0, 0.6, 0)),
        c.box("armband", (0.11, 0.12, 0.05), (0.225, 0, 1.33), "red_band", "upperarm.L"),
    ]


def rifle(length=0.95, stock="wood", mag=True, scope=False, bipod=False, box_mag=False, barrel_r=0.015):
    """A long gun along -Y from the shoulder, on the gun bone."""
    y0, z = -0.16, 1.39
    x = -0.10
    parts = [
        c.box("stock", (0.05, 0.26, 0.10), (x, y0 - 0.10, z - 0.02), stock, "gun"),
        c.box("receiver", (0.06, 0.30, 0.08), (x, y0 - 0.36, z), "gun_metal", "gun"),
        c.box("handguard", (0.055, 0.28, 0.06), (x, y0 - 0.64, z - 0.005), stock, "gun"),
        c.cylinder("barrel", barrel_r, length - 0.55, (x, y0 - 0.55 - (length - 0.55) / 2 - 0.2, z + 0.01),
                   "gun_metal", "gun", rotation=(1.5708, 0, 0), vertices=8),
        c.box("grip", (0.04, 0.05, 0.10), (x, y0 - 0.25, z - 0.08), "gun_metal", "gun", rotation=(0.3, 0, 0)),
    ]
    if mag:
        parts.append(c.box("mag", (0.04, 0.07, 0.16), (x, y0 - 0.42, z - 0.11), "gun_metal", "gun",
                           rotation=(-0.25, 0, 0)))
    if box_mag:
        parts.append(c.box("boxmag", (0.10, 0.14, 0.12), (x + 0.06, y0 - 0.38, z - 0.08), "polymer", "gun"))
    if scope:
        parts.append(c.cylinder("scope", 0.028, 0.30, (x, y0 - 0.36, z + 0.08), "gun_metal", "gun",
                                rotation=(1.5708, 0, 0), vertices=10))
        parts.append(c.cylinder("lens", 0.03, 0.01, (x, y0 - 0.52, z + 0.08), "lens", "gun",
                                rotation=(1.5708, 0, 0), vertices=10))
    if bipod:
        for s in (-1, 1):
            parts.append(c.box("bipod", (0.015, 0.015, 0.22), (x + s * 0.04, y0 - 0.80, z - 0.10), "gun_steel",
                               "gun", rotation=(0.2, s * 0.3, 0)))
    return parts


KITS = {
    "AllySoldier": dict(uniform="ally_uniform", dark="ally_dark", helmet="ally_helmet", side="ally"),
    "EnemyRifleman": dict(uniform="enemy_uniform", dark="enemy_dark", helmet="enemy_helmet", side="enemy"),
    "EnemySniper": dict(uniform="sniper_ghillie", dark="enemy_dark", helmet="sniper_ghillie", side="enemy",
                        hands="glove", extra="sniper"),
    "EnemyMachineGunner": dict(uniform="enemy_uniform", dark="enemy_dark", helmet="enemy_helmet", side="enemy",
                               hands="glove", extra="gunner"),
    "EnemyGrenadier": dict(uniform="enemy_uniform", dark="enemy_dark", helmet="enemy_helmet", side="enemy",
                           extra="grenadier"),
}


def extras(kit):
    kind = kit.get("extra")
    if kind == "sniper":
        # A hood and rags break the outline: the sniper reads as a lump of grass.
        parts = [c.cone("hood", 0.19, 0.06, 0.26, (0, 0.02, 1.68), "sniper_ghillie", "head", vertices=9)]
        for i, (x, y, z) in enumerate([(-0.2, 0.05, 1.42), (0.2, 0.05, 1.42), (0, 0.14, 1.35),
                                       (-0.12, 0.12, 1.2), (0.12, 0.12, 1.2)]):
            parts.append(c.cone("rag%d" % i, 0.08, 0.0, 0.18, (x, y, z), "ally_dark", "chest",
                                rotation=(0.4, 0, 0.3 * x), vertices=5))
        return parts + rifle(length=1.25, stock="wood", scope=True, barrel_r=0.012)
    if kind == "gunner":
        return [
            c.box("vest", (0.46, 0.28, 0.30), (0, -0.01, 1.33), "gunner_vest", "chest", bevel=0.03),
            c.box("ammobelt", (0.06, 0.30, 0.40), (0.05, -0.03, 1.30), "brass", "chest", rotation=(0, -0.6, 0)),
        ] + rifle(length=1.10, stock="polymer", mag=False, box_mag=True, bipod=True, barrel_r=0.022)
    if kind == "grenadier":
        parts = [c.box("satchel", (0.10, 0.26, 0.24), (0.24, 0.04, 1.00), "grenadier_bag", "hips", bevel=0.02),
                 c.box("strapg", (0.05, 0.26, 0.50), (0.02, -0.02, 1.28), "grenadier_bag", "chest",
                       rotation=(0, -0.7, 0))]
        for i, x in enumerate((-0.12, -0.04, 0.04, 0.12)):
            parts.append(c.cylinder("grenade%d" % i, 0.025, 0.09, (x, -0.13, 1.24), "ally_dark", "chest",
                                    vertices=8))
        return parts + rifle(length=0.75, stock="wood")
    return rifle()


# Poses. Bone-local Euler degrees: for the bones that hang down (arms, legs)
# a negative X swings them forward; for the spine chain a positive X bends
# forward; the gun bone pitches up with positive X, rolls about its barrel
# with Y and turns sideways with Z.
LOW_READY = {"upperarm.R": (-30, 0, -10), "forearm.R": (-55, 0, 0), "upperarm.L": (-40, 0, 25),
             "forearm.L": (-65, 0, 0), "gun": (-25, 0, 0)}
AIM = {"upperarm.R": (-40, 0, -25), "forearm.R": (-75, 0, 0), "upperarm.L": (-65, 0, 35),
       "forearm.L": (-25, 0, 0), "gun": (0, 0, 0), "head": (8, 0, 0)}


def merged(*poses):
    out = {}
    for p in poses:
        out.update(p)
    return out


def walk_keys(stride, lift, lean, period_frames, arms):
    h = period_frames // 2
    q = period_frames // 4
    keys = []
    for f, phase in ((0, 1), (q, 0), (h, -1), (h + q, 0), (period_frames, 1)):
        pose = dict(arms)
        pose["hips"] = {"rot": (lean, 0, 0), "loc": (0, 0.02 * abs(phase) - 0.02, 0)}
        pose["thigh.R"] = (-stride * phase, 0, 0)
        pose["thigh.L"] = (stride * phase, 0, 0)
        pose["shin.R"] = (lift * (1 if phase < 0 else 0.2), 0, 0)
        pose["shin.L"] = (lift * (1 if phase > 0 else 0.2), 0, 0)
        keys.append((f + 1, pose))
    return keys


def clips(arm):
    meta = {}

    def add(name, keys, loop, events=None):
        c.pose_action(arm, name, keys, loop)
        length = (keys[-1][0] - keys[0][0]) / FPS
        meta[name] = {"loop": loop, "length": round(length, 4), "events": events or []}

    breathe = merged(LOW_READY, {"chest": (2, 0, 0)})
    add("idle", [(1, LOW_READY), (31, breathe), (61, LOW_READY)], True)
    add("walk", walk_keys(28, 35, 4, 30, LOW_READY), True)
    add("run", walk_keys(45, 70, 14, 20, merged(LOW_READY, {"upperarm.L": (-20, 0, 25)})), True)
    add("aim", [(1, AIM), (31, merged(AIM, {"chest": (1, 1, 0)})), (61, AIM)], True)
    kick = merged(AIM, {"chest": (-4, 0, 0), "gun": (6, 0, 0), "upperarm.R": (-50, 0, -20)})
    add("fire", [(1, AIM), (2, kick), (7, AIM)], False, [{"name": "shot", "time": 0.0}])
    crouch = {"hips": {"rot": (12, 0, 0), "loc": (0, -0.42, 0)}, "thigh.R": (-95, 0, 0), "shin.R": (110, 0, 0),
              "thigh.L": (-40, 0, 0), "shin.L": (120, 0, 0), "foot.L": (-50, 0, 0)}
    crouch_aim = merged(AIM, crouch)
    crouch_kick = merged(crouch_aim, {"chest": (-4, 0, 0), "gun": (6, 0, 0)})
    add("crouch_fire", [(1, crouch_aim), (3, crouch_kick), (9, crouch_aim), (11, crouch_kick), (18, crouch_aim)],
        True, [{"name": "shot", "time": round(1 / FPS, 4)}, {"name": "shot", "time": round(9 / FPS, 4)}])
    mag_out = merged(LOW_READY, {"gun": (-10, 35, 0), "upperarm.L": (-10, 0, 10), "forearm.L": (-20, 0, 0),
                                 "head": (15, 0, 0)})
    pouch = merged(mag_out, {"upperarm.L": (10, 0, 15), "forearm.L": (-70, 0, 0)})
    add("reload", [(1, LOW_READY), (12, mag_out), (30, pouch), (45, mag_out), (54, LOW_READY), (60, LOW_READY)],
        False, [{"name": "magazineOut", "time": round(12 / FPS, 4)}, {"name": "magazineIn", "time": round(45 / FPS, 4)}])
    flinch = merged(LOW_READY, {"spine": (-12, 0, 6), "chest": (-8, 0, 0), "head": (-15, 0, 0)})
    add("hit", [(1, LOW_READY), (4, flinch), (13, LOW_READY)], False)
    # An ordinary death: staggers back and falls on the back, the rifle thrown aside.
    stagger = merged(LOW_READY, {"hips": {"rot": (-15, 0, 0), "loc": (0, -0.05, 0.05)}, "head": (-20, 0, 0),
                                 "thigh.R": (-20, 0, 0), "shin.R": (30, 0, 0)})
    down = {"hips": {"rot": (-88, 0, 6), "loc": (0, -0.80, 0.0)}, "upperarm.R": (-150, 0, -40),
            "upperarm.L": (-160, 0, 50), "forearm.R": (-20, 0, 0), "forearm.L": (-30, 0, 0),
            "thigh.R": (-10, 0, -4), "thigh.L": (-20, 0, 8), "shin.L": (25, 0, 0), "head": (-10, 0, 15),
            "gun": {"rot": (-90, 0, 20), "loc": (0.38, -0.2, 0)}}
    add("death", [(1, LOW_READY), (6, stagger), (22, merged(down, {"hips": {"rot": (-80, 0, 6), "loc": (0, -0.75, 0)}})),
                  (28, down), (36, down)], False)
    # A headshot: the head snaps, the knees give, the body drops forward on its face.
    snap = merged(LOW_READY, {"head": (-45, 0, 10), "chest": (-10, 0, 0)})
    kneel = {"hips": {"rot": (20, 0, 0), "loc": (0, -0.45, 0)}, "thigh.R": (-90, 0, 0), "shin.R": (120, 0, 0),
             "thigh.L": (-85, 0, 0), "shin.L": (120, 0, 0), "head": (-30, 0, 0), "upperarm.R": (0, 0, -10),
             "upperarm.L": (0, 0, 10), "gun": {"rot": (-60, 0, 0), "loc": (0, 0, -0.2)}}
    face = {"hips": {"rot": (88, 0, -5), "loc": (0, -0.82, 0)}, "thigh.R": (-5, 0, 0), "thigh.L": (-10, 0, 5),
            "shin.R": (20, 0, 0), "shin.L": (10, 0, 0), "upperarm.R": (-10, 0, -60), "upperarm.L": (-20, 0, 70),
            "head": (-20, 0, 30), "gun": {"rot": (90, 0, -20), "loc": (-0.38, -0.15, 0)}}
    add("death_headshot", [(1, LOW_READY), (3, snap), (12, kneel), (22, face), (28, face)], False)
    return meta


def build(name, kit):
    c.reset_scene()
    c.forget_materials()
    arm = c.armature(name + "Rig", BONES)
    parts = body(kit)
    parts += helmet_ally(kit) if kit["side"] == "ally" else helmet_enemy(kit)
    parts += extras(kit)
    mesh = c.join(parts, name)
    c.skin(mesh, arm)
    meta = clips(arm)
    c.export_glb(name, meta)


def main():
    only = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    for name, kit in KITS.items():
        if not only or name in only:
            build(name, kit)


c.main_guard(main)
