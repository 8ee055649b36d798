#!/usr/bin/env python3
"""Writes every level of the campaign from the plans in LEVELS below: the
battlefield scenes assets/scenes/LevelNN.json, their catalogue entries
(assets/Resources/Data/Levels), the build list's level entries, the level
count of the boot scene, the level selection's grid of buttons and the
enemy-type templates the waves name. Nothing it writes is edited by hand.

    python3 tools/make_levels.py            # writes everything
    python3 tools/make_levels.py --check    # exits 1 if a written file differs

Layout rules the generator keeps, because the mission depends on them:
- The player sprints in a straight line from point to point and only stops by
  entering a point's trigger, so nothing solid may stand on or near a leg.
  Every solid piece of scenery keeps CORRIDOR metres clear of the player's
  route (the allies' formation paths lie inside that corridor too).
- A wave's soldiers wait beside the road ahead of their stop point (or on a
  flank, or on the height), behind cover, and are listed by that stop's
  EnemyWave. Every enemy of the scene is in exactly one wave; all are active
  in the file (the waves hide them before the first frame).
- Cover stays below 0.9 m: soldiers on both sides see and shoot each other
  over it, so no soldier can hold out unseen behind it while it fires.
- Snipers stand on height (a ridge or a watchtower) and machine gunners in a
  nest of sandbags; both keep their post (SoldierPost) instead of charging.
- Each ally has a route of its own with one stop per wave: the player's
  points, oriented the way the route movers expect (an intermediate point
  looks at the next one, a stop copies the direction of arrival).

Only the Python standard library is used; the output is deterministic.
"""

import json
import math
import os
import random
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
SCENES = os.path.join(ASSETS, "scenes")
LEVEL_DATA = os.path.join(ASSETS, "Resources", "Data", "Levels")
TEMPLATES = os.path.join(ASSETS, "Templates")

# Half-width of the strip round the player's route kept free of solid scenery.
CORRIDOR = 7.5

# ---------------------------------------------------------------------------
# Enemy types: a template each, built on the enemy soldier, with the numbers
# and the behaviour of the type. A wave names its soldiers by the letters.
ENEMY_TYPES = {
    "r": {
        "template": "EnemyRifleman", "label": "Rifleman", "model": "EnemyRifleman",
        "components": [],
    },
    "v": {
        # A rifleman who has seen more: quicker to fire and a better shot.
        "template": "EnemyVeteran", "label": "Veteran", "model": "EnemyRifleman",
        "components": [
            {"type": "SoldierBrain", "shotDamage": 5, "hitChanceNear": 0.6, "hitChanceFar": 0.15,
             "reactionTime": 0.45, "fireInterval": 0.85},
            # Darker kit and a steadier walk: a veteran reads as a rifleman who knows the job.
            {"type": "ModelRenderer", "tint": "#b8b0a0"},
        ],
    },
    "s": {
        # Long range, slow, hard-hitting; stays on its height.
        "template": "EnemySniper", "label": "Sniper", "model": "EnemySniper",
        "components": [
            {"type": "SoldierBrain", "shotDamage": 16, "hitChanceNear": 0.6, "hitChanceFar": 0.3,
             "reactionTime": 1.6, "fireInterval": 3.4, "walkSpeed": 1.2, "runSpeed": 2.5},
            {"type": "SoldierDamage", "hitPoints": 80},
            {"type": "SoldierPost", "attackRange": 70, "shootRange": 95},
        ],
    },
    "m": {
        # Suppressing bursts from a fixed nest.
        "template": "EnemyMachineGunner", "label": "Gunner", "model": "EnemyMachineGunner",
        "components": [
            {"type": "SoldierBrain", "shotDamage": 3, "hitChanceNear": 0.3, "hitChanceFar": 0.07,
             "reactionTime": 0.9},
            {"type": "SoldierDamage", "hitPoints": 120},
            {"type": "SoldierPost", "attackRange": 55},
            {"type": "BurstFire", "burstLength": 7, "burstShotInterval": 0.11, "burstPause": 2.6},
        ],
    },
    "g": {
        # Throws grenades at the player's cover; a poor shot otherwise.
        "template": "EnemyGrenadier", "label": "Grenadier", "model": "EnemyGrenadier",
        "components": [
            {"type": "SoldierBrain", "shotDamage": 3, "fireInterval": 1.4, "hitChanceNear": 0.45,
             "hitChanceFar": 0.1},
            {"type": "GrenadeThrower", "grenadeTemplate": {"template": "Templates/Grenade"},
             "throwInterval": 8.0, "firstThrowDelay": 3.5, "minRange": 8, "maxRange": 32, "flightTime": 1.5,
             "spread": 3.5},
        ],
    },
}

GRENADE_TEMPLATE = {
    "name": "Grenade",
    "components": [
        {"type": "MeshRenderer", "mesh": "Sphere", "color": "#2f3a24", "size": [0.12, 0.15, 0.12]},
        {"type": "Grenade", "blastRadius": 5.0, "blastDamage": 30.0, "arcHeight": 4.0},
    ],
}

# The squad's soldiers fight beside the player but do not carry the fight:
# a player who does nothing loses. Overrides of the ally template.
ALLY_BRAIN = {"shotDamage": 5, "hitChanceNear": 0.5, "hitChanceFar": 0.12, "fireInterval": 0.8}

# Formation offsets (x to the right, y forward) of up to four allies. They
# keep a few steps behind the player, who leads: the enemies find the player
# first, so the player's own fight matters.
SQUAD = [
    {"name": "Sgt. Miller", "offset": [-3.5, -2.5]},
    {"name": "Pvt. Kowalski", "offset": [3.5, -3.0]},
    {"name": "Cpl. Reyes", "offset": [-6.0, -5.0]},
    {"name": "Pvt. Okafor", "offset": [6.0, -5.5]},
]

# ---------------------------------------------------------------------------
# Settings: the look of a place (sky, light, fog, ground) and what stands on
# it. Each level picks a setting and one of its skies.
SETTINGS = {
    "village": {
        "skies": {
            "day": {"sun": [52, -35, 0], "sunColor": "#fff2d8", "sunIntensity": 1.15, "fogColor": "#b9bdb4",
                    "fogDensity": 0.0065, "skyTop": "#4d79ad", "skyHorizon": "#c3c8c2", "ground": "#5b5440",
                    "ambient": "#76787c", "grass": "#6b6a45", "dirt": "#7d6a4c"},
            "overcast": {"sun": [60, 20, 0], "sunColor": "#e6e6e0", "sunIntensity": 0.9, "fogColor": "#9fa3a2",
                         "fogDensity": 0.009, "skyTop": "#6d7680", "skyHorizon": "#a9adab", "ground": "#4f4c3f",
                         "ambient": "#7c7f82", "grass": "#5e6141", "dirt": "#6f6248"},
            "dusk": {"sun": [18, -60, 0], "sunColor": "#ffc98f", "sunIntensity": 1.05, "fogColor": "#b4977a",
                     "fogDensity": 0.0085, "skyTop": "#4a4f78", "skyHorizon": "#d79a6a", "ground": "#4d4034",
                     "ambient": "#6e6266", "grass": "#5c5638", "dirt": "#735d44"},
        },
        "buildings": 0.85, "ruined": 0.35, "trees": 20, "scatter": 30, "craters": 14, "rocks": 0,
        "walls": ["#8a7f6d", "#7a6e5c", "#9a8f7a", "#857565", "#6f6a60", "#948773"],
        "roofs": ["#5a4a3a", "#4d3f35", "#6a4b3a", "#3f3b36"], "flatRoofs": False,
        "leaves": ["#3d5a2a", "#4a6330", "#35502a"], "pines": 0.0, "ridge": "#6a6246",
    },
    "forest": {
        "skies": {
            "morning": {"sun": [35, 40, 0], "sunColor": "#f4f0d8", "sunIntensity": 1.0, "fogColor": "#8f9d8a",
                        "fogDensity": 0.014, "skyTop": "#5f7f8f", "skyHorizon": "#a5b3a0", "ground": "#3c4a30",
                        "ambient": "#6d7a6a", "grass": "#3f5a2e", "dirt": "#5a4a35"},
            "rain": {"sun": [55, 150, 0], "sunColor": "#d0d6d2", "sunIntensity": 0.75, "fogColor": "#7b8682",
                     "fogDensity": 0.017, "skyTop": "#4f5a60", "skyHorizon": "#86918c", "ground": "#354030",
                     "ambient": "#6a7470", "grass": "#37502b", "dirt": "#4f4232"},
        },
        "buildings": 0.2, "ruined": 0.2, "trees": 70, "scatter": 18, "craters": 8, "rocks": 10,
        "walls": ["#6b5a45", "#5e4e3b", "#7a6a52"], "roofs": ["#3a3128", "#463a2e"], "flatRoofs": False,
        "leaves": ["#2f4a24", "#3a5a2a", "#2a4220"], "pines": 0.6, "ridge": "#4d5238",
    },
    "desert": {
        "skies": {
            # A high sun on pale sand: kept below the white point so the sand
            # still shows its ruts and shadows instead of one glare.
            "noon": {"sun": [68, -20, 0], "sunColor": "#fff2dc", "sunIntensity": 0.95, "fogColor": "#cfc0a2",
                     "fogDensity": 0.005, "skyTop": "#5d8ac0", "skyHorizon": "#e2d6bc", "ground": "#97835e",
                     "ambient": "#74706a", "grass": "#a48e62", "dirt": "#8e7652"},
            "haze": {"sun": [30, 70, 0], "sunColor": "#ffd9a0", "sunIntensity": 1.15, "fogColor": "#cdb48c",
                     "fogDensity": 0.008, "skyTop": "#8a8f9a", "skyHorizon": "#d8c09a", "ground": "#a08a64",
                     "ambient": "#857c70", "grass": "#b39868", "dirt": "#9a8058"},
        },
        "buildings": 0.55, "ruined": 0.3, "trees": 5, "scatter": 26, "craters": 12, "rocks": 16,
        "walls": ["#c8b08a", "#bca27a", "#d4bf98", "#b09672"], "roofs": ["#a48c68"], "flatRoofs": True,
        "leaves": ["#6a7a3a", "#5f6e34"], "pines": 0.0, "ridge": "#b8a07a",
    },
    "winter": {
        "skies": {
            "snow": {"sun": [28, 30, 0], "sunColor": "#eef2ff", "sunIntensity": 0.95, "fogColor": "#c8ced6",
                     "fogDensity": 0.013, "skyTop": "#8593a6", "skyHorizon": "#d0d6de", "ground": "#d8dde2",
                     "ambient": "#8e96a2", "grass": "#dfe4ea", "dirt": "#a59c90"},
            "clear": {"sun": [20, -80, 0], "sunColor": "#ffe8cc", "sunIntensity": 1.1, "fogColor": "#d2d8e2",
                      "fogDensity": 0.007, "skyTop": "#4f76a8", "skyHorizon": "#d8dce6", "ground": "#dde2e8",
                      "ambient": "#8a94a4", "grass": "#e6eaef", "dirt": "#aaa196"},
        },
        "buildings": 0.45, "ruined": 0.3, "trees": 40, "scatter": 22, "craters": 10, "rocks": 8,
        "walls": ["#7d6e5e", "#6e6254", "#8a7b68"], "roofs": ["#e4e8ee", "#d6dbe2"], "flatRoofs": False,
        "leaves": ["#2e4634", "#344d3a", "#28402e"], "pines": 1.0, "ridge": "#cfd5dc",
    },
    "ruins": {
        "skies": {
            "smoke": {"sun": [40, 75, 0], "sunColor": "#f2d8b0", "sunIntensity": 0.85, "fogColor": "#8a8378",
                      "fogDensity": 0.011, "skyTop": "#5f5e5c", "skyHorizon": "#958c7f", "ground": "#48423a",
                      "ambient": "#6d6963", "grass": "#57534a", "dirt": "#675a46"},
            "evening": {"sun": [12, 110, 0], "sunColor": "#ffb070", "sunIntensity": 1.0, "fogColor": "#a07a62",
                        "fogDensity": 0.0095, "skyTop": "#2f3558", "skyHorizon": "#c77f55", "ground": "#433a30",
                        "ambient": "#625a60", "grass": "#4f4a40", "dirt": "#6a5440"},
        },
        "buildings": 1.3, "ruined": 0.85, "trees": 6, "scatter": 40, "craters": 22, "rocks": 0,
        "walls": ["#7a746a", "#6a655c", "#8a8478", "#5f5a52"], "roofs": ["#3f3b36", "#4a4540"], "flatRoofs": True,
        "leaves": ["#4a5a30"], "pines": 0.0, "ridge": "#6a645a",
    },
}

WEAPONS = ["Carbine", "SMG", "Shotgun", "AssaultRifle", "Sniper", "LMG"]

# Heights: the long ridges beside the road and the snipers' watchtowers.
RIDGE_HEIGHT = 4.0
RIDGE_WIDTH = 10.0
RIDGE_CENTRE = 26.0  # from the road to the middle of the ridge
TOWER_TOP = 5.0

# ---------------------------------------------------------------------------
# The campaign. A level's route is made from its seed: `stops` stop points
# (one per wave), each reached through an intermediate point where `turns`
# says so, drifting sideways by up to `bend` metres. Each wave is
# "where:soldiers": where its riflemen, veterans and grenadiers wait
# ("front": both sides of the road ahead; "left"/"right": one side;
# "flank": close on both sides of the stop; "far": well down the road), and
# one letter per soldier (ENEMY_TYPES). Snipers always take the height (the
# level's ridge on their side, else a watchtower), gunners a nest.
# `ridge`: "left", "right" or "both" — a long height along the road.
LEVELS = [
    {"name": "First Light", "objective": "Take the village road with your squad.",
     "setting": "village", "sky": "day", "seed": 101, "bend": 4, "turns": [1, 3],
     "waves": ["front:rrr", "front:rrrr", "left:rrr", "front:rrrr"],
     "allies": 2, "ranges": (26, 42, 52), "planes": (2, 3), "explosions": (2, 3.0, 7.0), "weapon": "Carbine"},
    {"name": "Orchard Road", "objective": "Push through the orchards to the crossroads.",
     "setting": "village", "sky": "overcast", "seed": 202, "bend": 8, "turns": [1, 3],
     "waves": ["front:rrr", "left:rrrr", "front:rrrv", "front:rrrv"],
     "allies": 3, "ranges": (28, 44, 55), "planes": (2, 4), "explosions": (3, 2.5, 6.5), "weapon": "SMG"},
    {"name": "Church Square", "objective": "Clear the square in front of the old church.",
     "setting": "village", "sky": "dusk", "seed": 303, "bend": 6, "turns": [1, 2],
     "waves": ["front:rrrv", "flank:rrrg", "front:rrvv", "front:rrrvg"],
     "allies": 3, "ranges": (28, 44, 56), "planes": (3, 4), "explosions": (3, 2.5, 6.0), "weapon": "SMG"},
    {"name": "The Mill", "objective": "Silence the machine gun nests around the mill.",
     "setting": "village", "sky": "day", "seed": 404, "bend": 9, "turns": [1, 3],
     "waves": ["front:rrrv", "front:rrvm", "right:rrrvg", "front:rrvvm"],
     "allies": 3, "ranges": (30, 46, 58), "planes": (3, 4), "explosions": (3, 2.5, 6.0), "weapon": "SMG"},
    {"name": "Pine Trail", "objective": "Follow the trail through the woods and break the ambush.",
     "setting": "forest", "sky": "morning", "seed": 505, "bend": 10, "turns": [1, 2, 4],
     "waves": ["front:rrrv", "flank:rrvg", "front:rrvvm", "left:rrvvg", "front:rrrvv"],
     "allies": 3, "ranges": (26, 40, 52), "planes": (2, 3), "explosions": (2, 3.0, 7.0), "weapon": "AssaultRifle"},
    {"name": "Logging Camp", "objective": "Take the logging camp and its watchtowers.",
     "setting": "forest", "sky": "rain", "seed": 606, "bend": 7, "turns": [2, 4],
     "waves": ["front:rrrs", "front:rrvvg", "right:rrvvs", "front:rrvvm", "front:rvvgs"],
     "allies": 3, "ranges": (28, 42, 54), "planes": (2, 4), "explosions": (3, 2.5, 6.5), "weapon": "AssaultRifle"},
    {"name": "The Ridge", "objective": "Clear the ridge of snipers.",
     "setting": "forest", "sky": "morning", "seed": 707, "bend": 5, "turns": [1, 3], "ridge": "right",
     "waves": ["front:rrrss", "right:rrvs", "front:rrvvss", "right:rvvgs", "front:rrvvms"],
     "allies": 3, "ranges": (34, 52, 66), "planes": (3, 4), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "River Crossing", "objective": "Cross the river and hold the far bank.",
     "setting": "forest", "sky": "rain", "seed": 808, "bend": 9, "turns": [1, 2, 4, 5],
     "waves": ["front:rrrvv", "flank:rrvgg", "front:rrvvm", "left:rvvvs", "front:rrvvgm", "front:rrvvvs"],
     "allies": 4, "ranges": (30, 46, 58), "planes": (3, 5), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "Dust Road", "objective": "Drive the enemy off the desert road.",
     "setting": "desert", "sky": "noon", "seed": 909, "bend": 6, "turns": [1, 3, 5],
     "waves": ["front:rrrvv", "far:rrvvs", "front:rrvvm", "right:rrvvg", "front:rrvvvm", "far:rvvvss"],
     "allies": 3, "ranges": (32, 48, 60), "planes": (3, 4), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "Oasis", "objective": "Secure the wells of the oasis.",
     "setting": "desert", "sky": "haze", "seed": 1010, "bend": 11, "turns": [2, 4],
     "waves": ["front:rrvvg", "flank:rrvvg", "front:rrvvms", "left:rvvvgs", "front:rrvvvm", "front:rvvvgs"],
     "allies": 4, "ranges": (35, 52, 66), "planes": (3, 5), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "The Wadi", "objective": "Clear the heights on both sides of the dry riverbed.",
     "setting": "desert", "sky": "noon", "seed": 1111, "bend": 4, "turns": [1, 3], "ridge": "both",
     "waves": ["front:rrvs", "front:rrvvs", "flank:rvvgs", "front:rrvvs", "front:rvvvms", "front:rrvvgs"],
     "allies": 4, "ranges": (32, 48, 62), "planes": (3, 5), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "Fuel Depot", "objective": "Destroy the garrison of the fuel depot.",
     "setting": "desert", "sky": "haze", "seed": 1212, "bend": 8, "turns": [1, 2, 4, 6],
     "waves": ["front:rrvvm", "right:rrvvgg", "front:rvvvms", "flank:rrvvgm", "front:rvvvmm", "far:rvvvss",
               "front:rrvvvgm"],
     "allies": 4, "ranges": (32, 48, 62), "planes": (3, 5), "explosions": (4, 2.0, 5.5), "weapon": "AssaultRifle"},
    {"name": "Frozen Pass", "objective": "Force the mountain pass under the snipers' eyes.",
     "setting": "winter", "sky": "snow", "seed": 1313, "bend": 5, "turns": [1, 3, 5], "ridge": "left",
     "waves": ["front:rrvvs", "left:rvvss", "front:rrvvms", "left:rvvgss", "front:rrvvvs", "front:rvvvmss"],
     "allies": 3, "ranges": (28, 43, 56), "planes": (2, 4), "explosions": (3, 2.5, 6.5), "weapon": "AssaultRifle"},
    {"name": "Watchtowers", "objective": "Bring down the watchtowers along the frozen road.",
     "setting": "winter", "sky": "clear", "seed": 1414, "bend": 9, "turns": [2, 4, 5],
     "waves": ["front:rrvvsg", "front:rvvgsg", "right:rrvvsg", "front:rvvvmsg", "flank:rrvvgg", "front:rvvvmsg"],
     "allies": 4, "ranges": (34, 51, 66), "planes": (3, 5), "explosions": (3, 2.5, 6.0), "weapon": "AssaultRifle"},
    {"name": "Rail Yard", "objective": "Take the rail yard wagon by wagon.",
     "setting": "winter", "sky": "snow", "seed": 1515, "bend": 7, "turns": [1, 3, 5],
     "waves": ["front:rrvvmvv", "flank:rrvvgvs", "front:rvvvmmsv", "left:rvvvgsv", "front:rrvvvmvs", "right:rvvvgsv",
               "front:rvvvmmsv"],
     "allies": 3, "ranges": (40, 58, 70), "planes": (3, 5), "explosions": (4, 2.0, 5.5), "weapon": "LMG"},
    {"name": "Mountain Village", "objective": "Free the mountain village house by house.",
     "setting": "winter", "sky": "clear", "seed": 1616, "bend": 10, "turns": [1, 2, 4, 6],
     "waves": ["front:rrvvgmg", "flank:rvvvggm", "front:rvvvmsmg", "left:rvvvgsm", "front:rvvvmmmg", "flank:rvvvggm",
               "front:rvvvmgsmg"],
     "allies": 4, "ranges": (43, 62, 76), "planes": (3, 5), "explosions": (4, 2.0, 5.5), "weapon": "LMG"},
    {"name": "Outskirts", "objective": "Fight into the outskirts of the burning city.",
     "setting": "ruins", "sky": "smoke", "seed": 1717, "bend": 7, "turns": [1, 3, 5],
     "waves": ["front:rrvvvg", "flank:rvvvgg", "front:rvvvms", "right:rvvvgm", "front:rvvvmms", "far:rvvvss",
               "front:rvvvvgm"],
     "allies": 4, "ranges": (30, 45, 57), "planes": (4, 6), "explosions": (4, 2.0, 5.0), "weapon": "LMG"},
    {"name": "The Factory", "objective": "Storm the factory and its gun nests.",
     "setting": "ruins", "sky": "evening", "seed": 1818, "bend": 9, "turns": [2, 4, 5],
     "waves": ["front:rvvvmggvg", "left:rvvvggv", "front:rvvvmmsgvg", "flank:rvvvggm", "front:rvvvmmsgv", "right:rvvvggsv",
               "front:rvvvvmmgv"],
     "allies": 4, "ranges": (39, 57, 70), "planes": (4, 6), "explosions": (4, 2.0, 5.0), "weapon": "LMG"},
    {"name": "Bridgehead", "objective": "Hold the bridgehead under fire from the embankment.",
     "setting": "ruins", "sky": "smoke", "seed": 1919, "bend": 6, "turns": [1, 3, 5, 6], "ridge": "right",
     "waves": ["front:vvvms", "right:rvvvgsg", "front:vvvmms", "flank:rvvvggsg", "front:rvvvvms", "right:rvvvgssg",
               "front:rvvvvmgs"],
     "allies": 3, "ranges": (27, 42, 54), "planes": (4, 6), "explosions": (4, 2.0, 5.0), "weapon": "LMG"},
    {"name": "Last Line", "objective": "Break the enemy's last line and win the war.",
     "setting": "ruins", "sky": "evening", "seed": 2020, "bend": 10, "turns": [1, 2, 4, 6],
     "waves": ["front:rvvvmgg", "flank:rvvvggsgg", "front:rvvvmmsg", "left:rvvvvgsg", "front:rvvvvmmg", "flank:rvvvggmgg",
               "front:rvvvvmmsg"],
     "allies": 4, "ranges": (42, 61, 76), "planes": (4, 6), "explosions": (5, 2.0, 5.0), "weapon": "LMG"},
]

GAME_END_HEADING = "VICTORY"
GAME_END_MSG = "You broke the last line and won the war. Thank you for playing Forward Line!"


def level_file(index):
    return "Level%02d" % (index + 1)


def make_route(plan):
    """Points (x, z, kind) from the start: a stop per wave, each reached
    through an intermediate point where plan["turns"] lists its number."""
    rng = random.Random(plan["seed"] * 7 + 1)
    pts = []
    z = 0.0
    x = 0.0
    bend = plan["bend"]
    for k in range(len(plan["waves"])):
        if k + 1 in plan.get("turns", []) and k > 0:
            z += rng.uniform(15.0, 19.0)
            x = max(-bend, min(bend, x + rng.uniform(-bend, bend)))
            pts.append((round(x), round(z), "I"))
        z += rng.uniform(17.0, 21.0) if k > 0 else rng.uniform(19.0, 22.0)
        if k > 0:
            x = max(-bend, min(bend, x + rng.uniform(-bend * 0.6, bend * 0.6)))
        pts.append((round(x), round(z), "S"))
    return pts

# ---------------------------------------------------------------------------
# Small geometry helpers (x, z in the ground plane).
def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def length(a):
    return math.hypot(a[0], a[1])


def norm(a):
    n = length(a)
    return (a[0] / n, a[1] / n) if n > 1e-9 else (0.0, 1.0)


def right_of(d):
    # Y up, +Z forward, +X right: the right of a heading (dx, dz) is (dz, -dx).
    return (d[1], -d[0])


def yaw_of(d):
    return math.degrees(math.atan2(d[0], d[1])) % 360.0


def seg_dist(p, a, b):
    ab = sub(b, a)
    t = 0.0
    ll = ab[0] * ab[0] + ab[1] * ab[1]
    if ll > 1e-9:
        t = max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / ll))
    return length(sub(p, add(a, mul(ab, t))))


def r2(v):
    return round(v, 2)


def vec3(x, y, z):
    return [r2(x), r2(y), r2(z)]


# ---------------------------------------------------------------------------
class LevelBuilder:
    def __init__(self, plan, index):
        self.plan = plan
        self.index = index
        self.file = level_file(index)
        self.rng = random.Random(plan["seed"])
        self.setting = SETTINGS[plan["setting"]]
        self.sky = self.setting["skies"][plan["sky"]]
        route = make_route(plan)
        self.points = [(0.0, 0.0)] + [(float(x), float(z)) for x, z, _ in route]
        self.kinds = [k for _, _, k in route]
        assert self.kinds[-1] == "S", "a route ends with a stop"
        stops = [i for i, k in enumerate(self.kinds) if k == "S"]
        assert len(stops) == len(plan["waves"]), self.file + ": one wave per stop"
        self.stops = stops  # indices into plan["route"]
        self.segments = list(zip(self.points[:-1], self.points[1:]))
        # Everything solid so far, as (centre, radius) footprints, so pieces
        # of scenery do not pile into each other.
        self.solids = []
        self.enemy_spots = []
        # Cover chosen while the enemies are placed, built with the scenery.
        self.pending_cover = []
        # Heights and nests chosen while the enemies are placed.
        self.pending_pieces = []
        self.ridges = []  # (centre, direction, length, side) of each piece of the long heights
        # From each sniper's and gunner's post to the stop it fires at.
        self.sight_lines = []
        # Footprints that stand taller than a soldier, placed so far.
        self.tall = []
        # The sandbags of the snipers on the ridges.
        self.ridge_cover = []

    # -- placement checks -------------------------------------------------
    def route_clearance(self, p):
        d = min(seg_dist(p, a, b) for a, b in self.segments)
        # The leg past the last stop does not exist, but the start area does.
        return min(d, length(sub(p, self.points[0])))

    def free(self, p, radius, corridor=CORRIDOR, own_spot=None):
        if self.route_clearance(p) < corridor + radius:
            return False
        for c, r in self.solids:
            if length(sub(p, c)) < r + radius + 0.6:
                return False
        for e in self.enemy_spots:
            if e is not own_spot and length(sub(p, e)) < radius + 1.2:
                return False
        # Nothing tall between a post and the stop it watches.
        for a, b in self.sight_lines:
            if seg_dist(p, a, b) < radius + 0.8:
                return False
        return True

    # -- the pieces -------------------------------------------------------
    def build(self):
        plan = self.plan
        objects = []
        objects.append(self.controller())
        objects.append(self.sun())
        objects.append({"name": "RenderSettings", "components": [self.render_settings()]})
        objects.append({"name": "Music", "components": [{"type": "SceneMusic", "music": {"asset": "sounds/music_level"}}]})
        start_dir = norm(sub(self.points[1], self.points[0]))
        objects.append({"template": "Templates/Player", "name": "FPS Player", "position": [0, 0, 0],
                        "rotation": [0, r2(yaw_of(start_dir)), 0]})
        enemies_obj, wave_refs = self.enemies()
        objects.append(self.player_route(wave_refs))
        allies, routes = self.squad()
        objects.append(routes)
        objects.append(allies)
        objects.append(enemies_obj)
        objects.append(self.battlefield())
        objects.append(self.air_raid())
        objects.append(self.explosions())
        objects.append({"template": "Templates/CombatControls", "name": "Controls"})
        objects.append({"template": "Templates/GameUI", "name": "GameUI"})
        objects.append({"name": "FPSDisplay", "components": [{"type": "FPSDisplay"}]})
        return {"objects": objects}

    def controller(self):
        plan = self.plan
        shoot, attack, listen = plan["ranges"]
        return {
            "name": "LevelManager",
            "components": [
                {"type": "LevelManager", "enemyShootRange": shoot, "enemyAttackRange": attack,
                 "enemyListenRange": listen, "startingInfoHeading": plan["name"].upper(),
                 "startingInfoMsg": self.briefing(), "gameEndHeading": GAME_END_HEADING,
                 "gameEndMsg": GAME_END_MSG, "inGameBGMusicVolume": 0.2,
                 "levelClearScreenTemplate": {"template": "Templates/LevelClearScreen"},
                 "levelFailScreenTemplate": {"template": "Templates/LevelFailScreen"}},
                {"type": "PlayerAutoMovement", "lookSpeed": 0.5},
                {"type": "EnemySpawner"},
            ],
        }

    def briefing(self):
        text = self.plan["objective"]
        if self.index == 0:
            text += "\nHold FIRE to shoot, ZOOM to aim down the sights, RELOAD when the magazine runs low."
        met = set("".join(w.split(":")[1] for w in self.plan["waves"]))
        seen = set()
        for earlier in LEVELS[:self.index]:
            seen |= set("".join(w.split(":")[1] for w in earlier["waves"]))
        news = {"s": "Snipers watch from the heights: keep them in your sights, they hit hard.",
                "m": "Machine gunners hold fixed nests and fire in bursts: strike between them.",
                "g": "Grenadiers throw at your position: kill them before they get close."}
        for letter in "smg":
            if letter in met and letter not in seen:
                text += "\n" + news[letter]
        return text

    def sun(self):
        s = self.sky
        return {"name": "Sun", "rotation": s["sun"],
                "components": [{"type": "Light", "lightType": "Directional", "color": s["sunColor"],
                                "intensity": s["sunIntensity"]}]}

    def render_settings(self):
        s = self.sky
        return {"type": "RenderSettings", "fog": True, "fogColor": s["fogColor"], "fogDensity": s["fogDensity"],
                "skyTopColor": s["skyTop"], "skyHorizonColor": s["skyHorizon"], "groundColor": s["ground"],
                "ambientColor": s["ambient"]}

    # -- routes -------------------------------------------------------------
    def rotations(self, pts, kinds):
        """Yaw of each point as the route movers' authoring rule gives it."""
        n = len(pts)
        yaws = [0.0] * n
        for i in range(n):
            last = i == n - 1
            if not last and (kinds[i] == "I" or i == 0):
                yaws[i] = yaw_of(sub(pts[i + 1], pts[i]))
            elif i > 0:
                yaws[i] = yaws[i - 1]
        return yaws

    def player_route(self, wave_refs):
        pts = self.points[1:]
        yaws = self.rotations(pts, self.kinds)
        children = []
        stop_no = 0
        for i, (p, kind) in enumerate(zip(pts, self.kinds)):
            comps = [
                {"type": "Waypoint", "pointType": "STOP" if kind == "S" else "INTERMEDIATE"},
                {"type": "BoxCollider", "isTrigger": True, "size": [4.5, 3, 4.5], "center": [0, 1.5, 0]},
            ]
            name = "Point%d" % (i + 1)
            if kind == "S":
                comps.append({"type": "EnemyWave", "enemies": [{"ref": r} for r in wave_refs[stop_no]]})
                stop_no += 1
                name = "Stop%d" % stop_no
            children.append({"name": name, "layer": 2, "position": vec3(p[0], 0, p[1]),
                             "rotation": [0, r2(yaws[i]), 0], "components": comps})
        return {"name": "PlayerWaypoints", "components": [{"type": "RouteGroup"}], "children": children}

    def squad(self):
        n = self.plan["allies"]
        assert 2 <= n <= 4
        pts = self.points[1:]
        routes = []
        allies = []
        for a in range(n):
            member = SQUAD[a]
            route_name = "AllyRoute%d" % (a + 1)
            moved = list(pts)
            yaws = self.rotations(moved, self.kinds)
            children = []
            for i, (p, kind) in enumerate(zip(moved, self.kinds)):
                children.append({"name": "Point%d" % (i + 1), "position": vec3(p[0], 0, p[1]),
                                 "rotation": [0, r2(yaws[i]), 0],
                                 "components": [{"type": "Waypoint",
                                                 "pointType": "STOP" if kind == "S" else "INTERMEDIATE"}]})
            routes.append({"name": route_name, "components": [{"type": "RouteGroup"}], "children": children})
            allies.append({
                "template": "Templates/AllySoldier",
                "name": member["name"],
                "components": [dict({"type": "SoldierBrain"}, **ALLY_BRAIN),
                               {"type": "NPCAutoMovement",
                                "routeGroup": {"ref": "/AllyRoutes/" + route_name, "component": "RouteGroup"},
                                "distanceFromPlayer": member["offset"]}],
            })
        return ({"name": "Squad", "children": allies}, {"name": "AllyRoutes", "children": routes})

    # -- enemies ------------------------------------------------------------
    def enemies(self):
        self.plan_ridges()
        waves_obj = []
        refs = []
        for w, wave in enumerate(self.plan["waves"]):
            where, letters = wave.split(":")
            stop_index = self.stops[w]
            stop = self.points[stop_index + 1]
            # The ground the player crosses next: along the following leg,
            # or straight on after the last stop.
            if stop_index + 2 < len(self.points):
                ahead_dir = norm(sub(self.points[stop_index + 2], stop))
            else:
                ahead_dir = norm(sub(stop, self.points[stop_index]))
            side = right_of(ahead_dir)
            group_name = "Wave%d" % (w + 1)
            soldiers = []
            wave_refs = []
            order = list(letters)
            self.rng.shuffle(order)
            for k, letter in enumerate(order):
                s = -1 if (k % 2 == 0) == (w % 2 == 0) else 1
                if where == "left":
                    s = -1
                elif where == "right":
                    s = 1
                height = 0.0
                if letter == "s":
                    spot, height = self.sniper_spot(stop, ahead_dir, side, s)
                elif letter == "m":
                    spot = self.nest_spot(stop, ahead_dir, side, s)
                else:
                    spot = self.ground_spot(where, stop, ahead_dir, side, s)
                self.enemy_spots.append(spot)
                info = ENEMY_TYPES[letter]
                name = "%s %d-%d" % (info["label"], w + 1, k + 1)
                face = yaw_of(sub(stop, spot))
                soldiers.append({"template": "Templates/" + info["template"], "name": name,
                                 "position": vec3(spot[0], height, spot[1]), "rotation": [0, r2(face), 0]})
                wave_refs.append("/Enemies/%s/%s" % (group_name, name))
                if letter in "sm":
                    towards = norm(sub(stop, spot))
                    self.sight_lines.append((add(spot, mul(towards, 3.0)), stop))
                else:
                    self.cover_for(spot, stop)
            waves_obj.append({"name": group_name, "children": soldiers})
            refs.append(wave_refs)
        return {"name": "Enemies", "children": waves_obj}, refs

    def ground_spot(self, where, stop, ahead_dir, side, s):
        ranges = {"front": ((20.0, 31.0), (CORRIDOR + 2.0, CORRIDOR + 9.0)),
                  "left": ((18.0, 31.0), (CORRIDOR + 2.0, CORRIDOR + 11.0)),
                  "right": ((18.0, 31.0), (CORRIDOR + 2.0, CORRIDOR + 11.0)),
                  "flank": ((-2.0, 10.0), (CORRIDOR + 9.0, CORRIDOR + 16.0)),
                  "far": ((32.0, 42.0), (CORRIDOR + 2.0, CORRIDOR + 10.0))}[where]
        for attempt in range(120):
            side_sign = -s if attempt >= 60 else s  # that side is full: the other one
            (a0, a1), (l0, l1) = ranges if attempt < 90 else ((16.0, 36.0), (CORRIDOR + 2.0, CORRIDOR + 14.0))
            p = add(add(stop, mul(ahead_dir, self.rng.uniform(a0, a1))), mul(side, side_sign * self.rng.uniform(l0, l1)))
            if self.free(p, 0.6, CORRIDOR + 1.5) and not self.on_ridge(p):
                return p
        raise AssertionError("no room for an enemy in " + self.file)

    def clear_view(self, spot, stop, from_ridge=False):
        towards = norm(sub(stop, spot))
        start = add(spot, mul(towards, 3.0))
        if from_ridge:
            # Up there the other snipers' sandbags stand in the way too.
            if any(seg_dist(c, start, stop) < 1.8 for c in self.ridge_cover):
                return False
        return all(seg_dist(c, start, stop) > r + 0.8 for c, r, kind in self.tall
                   if not (from_ridge and kind == "ridge"))

    def sniper_spot(self, stop, ahead_dir, side, s):
        ridge = self.plan.get("ridge")
        sides = {"left": [-1], "right": [1], "both": [-1, 1]}.get(ridge, [])
        if sides:
            if s not in sides:
                s = sides[0]
            for _ in range(80):
                p = add(add(stop, mul(ahead_dir, self.rng.uniform(24.0, 44.0))), mul(side, s * self.rng.uniform(23.5, 27.5)))
                h = self.on_ridge(p)
                if h and all(length(sub(p, e)) > 3.0 for e in self.enemy_spots) and self.clear_view(p, stop, True):
                    # Sandbags at the edge of the height, towards the road.
                    towards = norm(sub(stop, p))
                    c = add(p, mul(towards, 1.5))
                    if any(seg_dist(c, a, b) < 1.8 for a, b in self.sight_lines):
                        continue
                    self.ridge_cover.append(c)
                    self.pending_pieces.append(self.cover_piece("sandbags", c, yaw_of(towards), y=h))
                    return p, h
        # No height along the road here: a watchtower.
        for attempt in range(120):
            side_sign = -s if attempt >= 60 else s
            p = add(add(stop, mul(ahead_dir, self.rng.uniform(26.0, 42.0))), mul(side, side_sign * self.rng.uniform(15.0, 24.0)))
            if self.free(p, 2.4, CORRIDOR + 3.0) and not self.on_ridge(p) and self.clear_view(p, stop):
                self.solids.append((p, 2.4))
                self.tall.append((p, 2.4, "tower"))
                self.pending_pieces.append(self.watchtower(p, yaw_of(sub(stop, p))))
                return p, TOWER_TOP
        raise AssertionError("no room for a sniper in " + self.file)

    def nest_spot(self, stop, ahead_dir, side, s):
        for attempt in range(200):
            side_sign = -s if attempt % 2 else s
            a0, a1 = (20.0, 30.0) if attempt < 90 else (14.0, 38.0)
            p = add(add(stop, mul(ahead_dir, self.rng.uniform(a0, a1))), mul(side, side_sign * self.rng.uniform(CORRIDOR + 4.5, CORRIDOR + 11.0)))
            if self.free(p, 2.6, CORRIDOR + 1.0) and not self.on_ridge(p) and self.clear_view(p, stop):
                self.solids.append((p, 2.6))
                towards = norm(sub(stop, p))
                across = right_of(towards)
                yaw = yaw_of(towards)
                # Sandbags on three sides, open at the back.
                self.pending_pieces.append(self.cover_piece("sandbags", add(p, mul(towards, 1.4)), yaw))
                for sgn in (-1, 1):
                    c = add(add(p, mul(across, sgn * 1.7)), mul(towards, 0.2))
                    self.pending_pieces.append(self.cover_piece("sandbags", c, yaw + sgn * 70))
                return p
        raise AssertionError("no room for a machine gun nest in " + self.file)

    def watchtower(self, c, yaw):
        n = len(self.solids)
        top = TOWER_TOP
        comps = [{"type": "BoxCollider", "size": [3.0, 0.3, 3.0], "center": [0, r2(top - 0.15), 0]},
                 # The rail in front, low enough to shoot over.
                 {"type": "BoxCollider", "size": [3.0, 0.8, 0.15], "center": [0, r2(top + 0.4), 1.42]}]
        wood = "#6a5236"
        for x in (-1.3, 1.3):
            for z in (-1.3, 1.3):
                comps.append({"type": "BoxCollider", "size": [0.22, r2(top - 0.3), 0.22],
                              "center": [x, r2((top - 0.3) / 2), z]})
                comps.append({"type": "MeshRenderer", "mesh": "Box", "color": wood, "offset": [x, r2(top / 2), z],
                              "size": [0.22, r2(top), 0.22]})
        comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#7a5f40", "offset": [0, r2(top - 0.15), 0],
                      "size": [3.0, 0.3, 3.0]})
        for x, z, w, d in ((0, 1.42, 3.0, 0.15), (-1.42, 0, 0.15, 3.0), (1.42, 0, 0.15, 3.0)):
            comps.append({"type": "MeshRenderer", "mesh": "Box", "color": wood, "offset": [x, r2(top + 0.4), z],
                          "size": [w, 0.8, d]})
        comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#4a3a28", "offset": [0, r2(top + 2.4), 0],
                      "rotationOffset": [0, 45, 0], "size": [2.6, 0.25, 2.6]})
        for x in (-1.3, 1.3):
            for z in (-1.3, 1.3):
                comps.append({"type": "MeshRenderer", "mesh": "Box", "color": wood, "offset": [x, r2(top + 1.2), z],
                              "size": [0.12, 2.4, 0.12]})
        return {"name": "Watchtower%d" % n, "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw), 0],
                "components": comps}

    # -- the long heights ---------------------------------------------------
    def ridge_line(self):
        """The route extended behind the start and past the end, along which
        the ridges run."""
        first = norm(sub(self.points[1], self.points[0]))
        last = norm(sub(self.points[-1], self.points[-2]))
        return [sub(self.points[0], mul(first, 15.0))] + self.points + [add(self.points[-1], mul(last, 60.0))]

    def plan_ridges(self):
        ridge = self.plan.get("ridge")
        sides = {"left": [-1], "right": [1], "both": [-1, 1]}.get(ridge, [])
        line = self.ridge_line()
        for s in sides:
            for a, b in zip(line[:-1], line[1:]):
                d = norm(sub(b, a))
                l = length(sub(b, a)) + 6.0
                c = add(mul(add(a, b), 0.5), mul(right_of(d), s * RIDGE_CENTRE))
                self.ridges.append((c, d, l, s))
                # Keep houses and trees off it.
                steps = max(1, int(l / 6))
                for k in range(steps + 1):
                    p = add(c, mul(d, (k / steps - 0.5) * l))
                    self.solids.append((p, RIDGE_WIDTH / 2))
                    self.tall.append((p, RIDGE_WIDTH / 2, "ridge"))

    def on_ridge(self, p):
        """The ridge's top height at p (1 m in from its edges), else 0."""
        for c, d, l, s in self.ridges:
            rel = sub(p, c)
            along = rel[0] * d[0] + rel[1] * d[1]
            across = rel[0] * right_of(d)[0] + rel[1] * right_of(d)[1]
            if abs(along) <= l / 2 - 1.0 and abs(across) <= RIDGE_WIDTH / 2 - 1.0:
                return RIDGE_HEIGHT
        return 0.0

    def ridge_pieces(self):
        out = []
        colour = self.setting["ridge"]
        for n, (c, d, l, s) in enumerate(self.ridges):
            yaw = yaw_of(d)
            comps = [{"type": "BoxCollider", "size": [RIDGE_WIDTH, RIDGE_HEIGHT, r2(l)], "center": [0, RIDGE_HEIGHT / 2, 0]},
                     {"type": "MeshRenderer", "mesh": "Box", "color": colour, "offset": [0, RIDGE_HEIGHT / 2, 0],
                      "size": [RIDGE_WIDTH, RIDGE_HEIGHT, r2(l)]},
                     # The far slope, down to the ground.
                     {"type": "MeshRenderer", "mesh": "Box", "color": colour,
                      "offset": [r2(s * (RIDGE_WIDTH / 2 + 2.5)), 1.2, 0], "rotationOffset": [0, 0, r2(-s * 30)],
                      "size": [7.0, 3.0, r2(l)]},
                     # A darker band of rock along the face the road sees.
                     {"type": "MeshRenderer", "mesh": "Box", "color": "#4a453c",
                      "offset": [r2(-s * (RIDGE_WIDTH / 2 - 0.05)), 1.4, 0], "size": [0.2, 1.6, r2(l)]}]
            out.append({"name": "Ridge%d" % (n + 1), "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw), 0],
                        "components": comps})
        return out

    def rocks(self, count):
        out = []
        total = self.total_length()
        placed = tries = 0
        while placed < count and tries < count * 40:
            tries += 1
            t = self.rng.uniform(-5.0, total + 20.0)
            p, d = self.at_distance(max(0.0, min(total, t)))
            c = add(p, mul(right_of(d), self.rng.choice([-1, 1]) * self.rng.uniform(CORRIDOR + 2.0, 40.0)))
            r = self.rng.uniform(0.7, 1.6)
            if not self.free(c, r):
                continue
            self.solids.append((c, r))
            placed += 1
            comps = [{"type": "BoxCollider", "size": [r2(1.6 * r), r2(1.1 * r), r2(1.6 * r)], "center": [0, r2(0.55 * r), 0]},
                     {"type": "MeshRenderer", "mesh": "Sphere", "color": self.rng.choice(["#77705f", "#6a6456", "#857d6a"]),
                      "offset": [0, r2(0.45 * r), 0], "size": [r2(2 * r), r2(1.3 * r), r2(1.8 * r)]}]
            out.append({"name": "Rock%d" % len(self.solids), "position": vec3(c[0], 0, c[1]),
                        "rotation": [0, r2(self.rng.uniform(0, 360)), 0], "components": comps})
        return out

    def cover_for(self, spot, stop):
        towards = norm(sub(stop, spot))
        c = add(spot, mul(towards, 1.6))
        kind = self.rng.choice(["sandbags", "sandbags", "crates", "wall"])
        yaw = yaw_of(towards)
        if self.free(c, 1.3, CORRIDOR, own_spot=spot):
            self.pending_cover.append((kind, c, yaw))
            self.solids.append((c, 1.3))

    # -- scenery ------------------------------------------------------------
    def battlefield(self):
        children = []
        s = self.sky
        far = self.points[-1]
        mid = mul(add(self.points[0], far), 0.5)
        span = length(sub(far, self.points[0]))
        # The ground: one wide slab, and the dirt road along the route. Flat
        # decals stand a few centimetres apart so the depth test keeps them
        # apart at a distance too: road top 5 cm, craters 10 cm.
        children.append({"name": "Ground", "position": vec3(mid[0], -0.5, mid[1]),
                         "components": [{"type": "BoxCollider", "size": [500, 1, 500]},
                                        {"type": "MeshRenderer", "mesh": "Box", "color": s["grass"],
                                         "size": [500, 1, 500]}]})
        # Far hills close the view round the battlefield.
        hills = []
        hrng = random.Random(self.plan["seed"] + 5)
        for k in range(14):
            a = k / 14.0 * 2 * math.pi + hrng.uniform(-0.1, 0.1)
            rr = hrng.uniform(170, 210)
            hh = hrng.uniform(10, 28)
            hills.append({"type": "MeshRenderer", "mesh": "Sphere", "color": self.setting["ridge"],
                          "offset": vec3(mid[0] + rr * math.sin(a), 0, mid[1] + rr * math.cos(a)),
                          "size": [r2(hrng.uniform(70, 110)), r2(hh * 2), r2(hrng.uniform(50, 80))]})
        children.append({"name": "Hills", "components": hills})
        road = []
        ext = [add(self.points[0], mul(norm(sub(self.points[0], self.points[1])), 12.0))] + self.points
        for i, (a, b) in enumerate(zip(ext[:-1], ext[1:])):
            d = sub(b, a)
            c = mul(add(a, b), 0.5)
            road.append({"type": "MeshRenderer", "mesh": "Box", "color": s["dirt"], "unlit": False,
                         "offset": vec3(c[0], 0.025, c[1]), "rotationOffset": [0, r2(yaw_of(d)), 0],
                         "size": [6.5, 0.05, r2(length(d) + 6.5)]})
        children.append({"name": "Road", "components": road})

        for kind, c, yaw in self.pending_cover:
            children.append(self.cover_piece(kind, c, yaw))
        children += self.pending_pieces
        children += self.ridge_pieces()

        st = self.setting
        children += self.buildings(st["buildings"])
        children += self.scatter(st["scatter"])
        children += self.rocks(st["rocks"])
        children += self.craters(st["craters"])
        children += self.trees(st["trees"])
        return {"name": "Battlefield", "children": [split_solid(self.dress(c)) for c in children]}

    # -- the look of the scenery ----------------------------------------------
    def dress(self, piece):
        """The piece drawn with its model from assets/models where one fits,
        sized to its colliders, which stay as they are: what is seen is what
        stops a shot. The pieces are chosen and placed before (the level's
        random numbers are drawn as if the look were primitive), so the look
        changes nothing of how a level plays."""
        name = piece["name"].rstrip("0123456789")
        comps = piece.get("components", [])
        solid = [c for c in comps if c["type"].endswith("Collider")]
        look = [c for c in comps if not c["type"].endswith("Collider")]
        if not solid or not look:
            return piece
        size = solid[0].get("size", [1, 1, 1])
        models = self.models_for(name, size, look)
        if not models:
            return piece
        out = dict(piece)
        out["components"] = solid + [dict({"type": "ModelRenderer"}, **m) for m in models]
        return out

    def models_for(self, name, size, look):
        setting = self.plan["setting"]
        if name == "Sandbags":
            return [{"model": model("Sandbags"), "scale": [1.03, 1.33, 2.6]}]
        if name == "Crates":
            return [{"model": model("Crate"), "offset": [-0.6, 0, 0], "scale": [1.1, 0.85, 1.0]},
                    {"model": model("Crate"), "offset": [0.62, 0, 0.05], "rotationOffset": [0, 12, 0],
                     "scale": [0.95, 0.72, 0.9]}]
        if name == "Barrels":
            # The colours the primitive look drew become tints of the one model.
            tints = {"#4d5a3a": "#ffffff", "#6b3a2a": "#d89a80", "#3f4a52": "#a8b8c8"}
            return [{"model": model("Barrel"), "tint": tints.get(c.get("color"), "#ffffff"),
                     "offset": [c["offset"][0], 0, c["offset"][2]], "scale": [1.0, 1.2, 1.0]} for c in look]
        if name == "Wreck":
            return [{"model": model("WreckedTruck"), "scale": [1.1, 0.75, 0.92]}]
        if name == "TankTrap":
            return [{"model": model("TankTrap")}]
        if name == "Rock":
            r = size[0] / 1.6
            return [{"model": model("Rock"), "scale": [r2(0.75 * r), r2(1.2 * r), r2(0.9 * r)]}]
        if name == "Tree":
            h = size[1]
            crowns = [c for c in look if c.get("mesh") != "Cylinder"]
            if not crowns:
                return None  # a dead tree is its bare trunk
            if crowns[0]["mesh"] == "Box":
                kind = "TreePineSnow" if setting == "winter" else "TreePine"
                s = r2((h + 0.6) / 4.8)
            else:
                kind = "TreeLeafy"
                s = r2((h + 0.6) / 4.6)
            return [{"model": model(kind), "scale": [s, s, s]}]
        if name == "House":
            w, h, d = size
            if any(c.get("color") == "#2b2722" for c in look):
                return None  # a ruin keeps its broken walls
            if setting == "desert":
                return [{"model": model("HouseDesert"), "scale": [r2(w / 6.0), r2(h / 3.2), r2(d / 6.0)]}]
            if setting == "ruins":
                return None
            kind = "HouseSnow" if setting == "winter" else "HouseVillage"
            return [{"model": model(kind), "scale": [r2(w / 6.0), r2(h / 3.0), r2(d / 5.0)]}]
        return None

    def cover_piece(self, kind, c, yaw, y=0.0):
        n = len(self.solids)
        if kind == "sandbags":
            comps = [{"type": "BoxCollider", "size": [3.2, 0.8, 0.9], "center": [0, 0.4, 0]}]
            for row, (h, w) in enumerate([(0.2, 3.2), (0.48, 3.0), (0.72, 2.5)]):
                comps.append({"type": "MeshRenderer", "mesh": "Capsule", "color": "#a3946b" if row % 2 == 0 else "#978a62",
                              "offset": [0, h, 0], "rotationOffset": [0, 0, 90], "size": [0.38, w / 2, 0.8]})
            return {"name": "Sandbags%d" % n, "position": vec3(c[0], y, c[1]), "rotation": [0, r2(yaw), 0],
                    "components": comps}
        if kind == "crates":
            return {"name": "Crates%d" % n, "position": vec3(c[0], y, c[1]), "rotation": [0, r2(yaw + 8), 0],
                    "components": [
                        {"type": "BoxCollider", "size": [2.4, 0.85, 1.0], "center": [0, 0.42, 0]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#7b5a36", "offset": [-0.6, 0.42, 0],
                         "size": [1.1, 0.85, 1.0]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#6d4f2f", "offset": [0.62, 0.36, 0.05],
                         "rotationOffset": [0, 12, 0], "size": [0.95, 0.72, 0.9]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#5a4127", "offset": [-0.6, 0.42, 0],
                         "size": [1.14, 0.12, 1.04]}]}
        return {"name": "LowWall%d" % n, "position": vec3(c[0], y, c[1]), "rotation": [0, r2(yaw), 0],
                "components": [
                    {"type": "BoxCollider", "size": [3.4, 0.9, 0.45], "center": [0, 0.45, 0]},
                    {"type": "MeshRenderer", "mesh": "Box", "color": "#8c8474", "offset": [0, 0.45, 0],
                     "size": [3.4, 0.9, 0.45]},
                    {"type": "MeshRenderer", "mesh": "Box", "color": "#767064", "offset": [0.9, 0.93, 0],
                     "size": [1.2, 0.08, 0.5]}]}

    def buildings(self, density):
        out = []
        total = self.total_length()
        step = 15.0 / density
        t = -8.0
        n = 0
        while t < total + 25.0:
            for s in (-1, 1):
                if self.rng.random() > 0.8:
                    continue
                p, d = self.at_distance(max(0.0, min(total, t)))
                if t < 0 or t > total:
                    p = add(p, mul(d, t if t < 0 else t - total))
                w = self.rng.uniform(7.0, 13.0)
                dep = self.rng.uniform(6.0, 10.0)
                h = self.rng.uniform(4.5, 10.5)
                lateral = s * self.rng.uniform(22.0, 34.0)
                c = add(p, mul(right_of(d), lateral))
                radius = math.hypot(w, dep) / 2
                if not self.free(c, radius, CORRIDOR + 6.0):
                    continue
                self.solids.append((c, radius))
                n += 1
                out.append(self.building("House%d" % n, c, yaw_of(d) + self.rng.uniform(-8, 8), w, dep, h,
                                         ruined=self.rng.random() < self.setting["ruined"]))
            t += step * self.rng.uniform(0.8, 1.2)
        return out

    def building(self, name, c, yaw, w, d, h, ruined):
        wall = self.rng.choice(self.setting["walls"])
        roof = self.rng.choice(self.setting["roofs"])
        comps = [{"type": "BoxCollider", "size": [r2(w), r2(h), r2(d)], "center": [0, r2(h / 2), 0]},
                 {"type": "MeshRenderer", "mesh": "Box", "color": wall, "offset": [0, r2(h / 2), 0],
                  "size": [r2(w), r2(h), r2(d)]}]
        if ruined:
            # Broken top: a few uneven blocks instead of a roof.
            for i in range(3):
                bw = w / 3.0
                bh = self.rng.uniform(0.6, 2.2)
                comps.append({"type": "MeshRenderer", "mesh": "Box", "color": wall,
                              "offset": [r2(-w / 2 + bw * (i + 0.5)), r2(h + bh / 2), 0],
                              "size": [r2(bw * 0.9), r2(bh), r2(d * self.rng.uniform(0.5, 0.95))]})
            comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#2b2722",
                          "offset": [r2(self.rng.uniform(-w / 4, w / 4)), r2(h * 0.55), r2(-d / 2 - 0.02)],
                          "size": [r2(w * 0.3), r2(h * 0.35), 0.05]})
        elif self.setting["flatRoofs"]:
            comps.append({"type": "MeshRenderer", "mesh": "Box", "color": roof, "offset": [0, r2(h + 0.15), 0],
                          "size": [r2(w + 0.2), 0.3, r2(d + 0.2)]})
        else:
            comps.append({"type": "MeshRenderer", "mesh": "Box", "color": roof, "offset": [0, r2(h + 0.25), 0],
                          "size": [r2(w + 0.6), 0.5, r2(d + 0.6)]})
        # Windows on both long faces, a door on one.
        floors = max(1, int(h // 3.2))
        cols = max(2, int(w // 2.6))
        for f in range(floors):
            y = 1.7 + f * 3.0
            if y > h - 0.8:
                break
            for k in range(cols):
                x = -w / 2 + (k + 0.5) * w / cols
                for face in (-1, 1):
                    comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#23211e",
                                  "offset": [r2(x), r2(y), r2(face * (d / 2 + 0.02))], "size": [0.9, 1.2, 0.05]})
        comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#3a2c20",
                      "offset": [r2(self.rng.uniform(-w / 4, w / 4)), 1.1, r2(-d / 2 - 0.03)], "size": [1.2, 2.2, 0.06]})
        return {"name": name, "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw), 0], "components": comps}

    def scatter(self, count):
        out = []
        kinds = ["crates", "sandbags", "barrels", "wreck", "traps", "wall", "barrels", "crates"]
        total = self.total_length()
        placed = 0
        tries = 0
        while placed < count and tries < count * 40:
            tries += 1
            t = self.rng.uniform(-5.0, total + 15.0)
            p, d = self.at_distance(max(0.0, min(total, t)))
            lateral = self.rng.choice([-1, 1]) * self.rng.uniform(CORRIDOR + 1.5, 30.0)
            c = add(p, mul(right_of(d), lateral))
            kind = self.rng.choice(kinds)
            radius = {"crates": 1.4, "sandbags": 1.7, "barrels": 0.9, "wreck": 2.6, "traps": 1.0, "wall": 2.0}[kind]
            if not self.free(c, radius):
                continue
            self.solids.append((c, radius))
            placed += 1
            yaw = self.rng.uniform(0, 360)
            if kind in ("crates", "sandbags", "wall"):
                out.append(self.cover_piece(kind, c, yaw))
            elif kind == "barrels":
                comps = [{"type": "BoxCollider", "size": [1.5, 1.1, 1.5], "center": [0, 0.55, 0]}]
                for i in range(3):
                    a = i * 2.1
                    comps.append({"type": "MeshRenderer", "mesh": "Cylinder",
                                  "color": self.rng.choice(["#4d5a3a", "#6b3a2a", "#3f4a52"]),
                                  "offset": [r2(0.45 * math.cos(a)), 0.55, r2(0.45 * math.sin(a))],
                                  "size": [0.6, 0.55, 0.6]})
                out.append({"name": "Barrels%d" % len(self.solids), "position": vec3(c[0], 0, c[1]),
                            "rotation": [0, r2(yaw), 0], "components": comps})
            elif kind == "wreck":
                out.append({"name": "Wreck%d" % len(self.solids), "position": vec3(c[0], 0, c[1]),
                            "rotation": [0, r2(yaw), 0],
                            "components": [
                                {"type": "BoxCollider", "size": [2.2, 1.6, 4.6], "center": [0, 0.8, 0]},
                                {"type": "MeshRenderer", "mesh": "Box", "color": "#2e2b28", "offset": [0, 0.75, 0],
                                 "size": [2.2, 1.0, 4.6]},
                                {"type": "MeshRenderer", "mesh": "Box", "color": "#262321", "offset": [0, 1.5, -0.4],
                                 "size": [1.9, 0.7, 2.2]},
                                {"type": "MeshRenderer", "mesh": "Cylinder", "color": "#151515",
                                 "offset": [1.1, 0.4, 1.4], "rotationOffset": [0, 0, 90], "size": [0.8, 0.15, 0.8]},
                                {"type": "MeshRenderer", "mesh": "Cylinder", "color": "#151515",
                                 "offset": [-1.1, 0.4, -1.4], "rotationOffset": [0, 0, 90], "size": [0.8, 0.15, 0.8]}]})
            else:
                comps = [{"type": "BoxCollider", "size": [1.6, 1.1, 1.6], "center": [0, 0.55, 0]}]
                for rot in ([45, 0, 0], [0, 0, 45], [0, 90, 45]):
                    comps.append({"type": "MeshRenderer", "mesh": "Box", "color": "#3a3a3a", "offset": [0, 0.55, 0],
                                  "rotationOffset": rot, "size": [0.18, 1.6, 0.18]})
                out.append({"name": "TankTrap%d" % len(self.solids), "position": vec3(c[0], 0, c[1]),
                            "rotation": [0, r2(yaw), 0], "components": comps})
        return out

    def craters(self, count):
        comps = []
        total = self.total_length()
        for _ in range(count):
            t = self.rng.uniform(0, total + 10)
            p, d = self.at_distance(min(total, t))
            c = add(p, mul(right_of(d), self.rng.uniform(-30, 30)))
            r = self.rng.uniform(0.8, 2.0)
            comps.append({"type": "MeshRenderer", "mesh": "Cylinder", "color": "#5a4b38",
                          "offset": vec3(c[0], 0.05, c[1]), "size": [r2(2 * r), 0.05, r2(2 * r)]})
        return [{"name": "Craters", "components": comps}]

    def trees(self, count):
        out = []
        total = self.total_length()
        placed = 0
        tries = 0
        while placed < count and tries < count * 30:
            tries += 1
            t = self.rng.uniform(-10, total + 30)
            p, d = self.at_distance(max(0.0, min(total, t)))
            c = add(p, mul(right_of(d), self.rng.choice([-1, 1]) * self.rng.uniform(16, 45)))
            if not self.free(c, 0.8, CORRIDOR + 4):
                continue
            self.solids.append((c, 0.8))
            placed += 1
            h = self.rng.uniform(4.0, 7.0)
            dead = self.rng.random() < 0.35
            comps = [{"type": "BoxCollider", "size": [0.5, r2(h), 0.5], "center": [0, r2(h / 2), 0]},
                     {"type": "MeshRenderer", "mesh": "Cylinder", "color": "#4a3a28", "offset": [0, r2(h / 2), 0],
                      "size": [0.4, r2(h / 2), 0.4]}]
            if not dead and self.rng.random() < self.setting["pines"]:
                # A pine: tiers of boxes narrowing upwards.
                for k in range(4):
                    s = 3.2 - k * 0.7
                    comps.append({"type": "MeshRenderer", "mesh": "Box",
                                  "color": self.rng.choice(self.setting["leaves"]),
                                  "offset": [0, r2(h * 0.45 + k * 1.1), 0], "rotationOffset": [0, r2(k * 22.5), 0],
                                  "size": [r2(s), 1.0, r2(s)]})
            elif not dead:
                for k in range(2):
                    s = self.rng.uniform(2.4, 3.6)
                    comps.append({"type": "MeshRenderer", "mesh": "Sphere",
                                  "color": self.rng.choice(self.setting["leaves"]),
                                  "offset": [r2(self.rng.uniform(-0.5, 0.5)), r2(h - 0.4 + k * 0.9), 0],
                                  "size": [r2(s), r2(s * 0.85), r2(s)]})
            out.append({"name": "Tree%d" % len(self.solids), "position": vec3(c[0], 0, c[1]), "components": comps})
        return out

    def total_length(self):
        return sum(length(sub(b, a)) for a, b in self.segments)

    def at_distance(self, t):
        for a, b in self.segments:
            l = length(sub(b, a))
            if t <= l:
                d = norm(sub(b, a))
                return add(a, mul(d, t)), d
            t -= l
        a, b = self.segments[-1]
        return b, norm(sub(b, a))

    # -- ambience -----------------------------------------------------------
    def air_raid(self):
        lo, hi = self.plan["planes"]
        far = self.points[-1]
        mid = mul(add(self.points[0], far), 0.5)
        return {"template": "Templates/AirRaid", "name": "AirRaid",
                "components": [{"type": "AirForceManager", "minPlanes": lo, "maxPlanes": hi,
                                "spawnAreaCenter": vec3(mid[0], 48, mid[1]),
                                "spawnAreaSize": [300, 20, r2(length(sub(far, self.points[0])) + 300)]}]}

    def explosions(self):
        launchers, lo, hi = self.plan["explosions"]
        return {"template": "Templates/WarExplosions", "name": "WarExplosions",
                "components": [{"type": "WarExplosionsManager", "totalLaunchers": launchers,
                                "explosionMinInterval": lo, "explosionMaxInterval": hi}]}


def model(name):
    return {"asset": "models/" + name}


def split_solid(piece):
    """A solid piece keeps its colliders on its own object and its look on a
    child: the physics looks over a collider's object and its parents for a
    rigid body, and a house's dozens of window renderers must not be in the
    way of that on every step."""
    comps = piece.get("components", [])
    solid = [c for c in comps if c["type"].endswith("Collider")]
    look = [c for c in comps if not c["type"].endswith("Collider")]
    if not solid or not look:
        return piece
    out = dict(piece)
    out["components"] = solid
    out["children"] = [{"name": "Look", "components": look}] + piece.get("children", [])
    return out


def build_level(plan, index):
    return LevelBuilder(plan, index).build()


# ---------------------------------------------------------------------------
# Output: two-space indentation, with short arrays and small objects kept on
# one line so a file stays readable. Scenes keep components one to a line
# (`spread_components`), as the menus are written.
def dumps(value, indent=0, width=110, spread_components=False):
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    spread = ("children", "objects", "components") if spread_components else ("children", "objects")
    if len(flat) + indent <= width and not (isinstance(value, dict) and any(k in value for k in spread)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + dumps(v, indent + 2, width, spread_components) for v in value) + "\n" + " " * indent + "]"
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2, width, spread_components) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    return flat


def enemy_templates():
    out = {}
    for letter, info in ENEMY_TYPES.items():
        t = {"template": "Templates/EnemySoldier", "name": "Enemy " + info["label"]}
        components = [dict(c) for c in info["components"]]
        # The type's own model, alive and dead: a fallen sniper is still a sniper.
        model = {"asset": "models/" + info["model"]}
        body = info["template"] + "DeadBody"
        renderer = next((c for c in components if c["type"] == "ModelRenderer"), None)
        if renderer is None:
            renderer = {"type": "ModelRenderer"}
            components.append(renderer)
        renderer["model"] = model
        damage = next((c for c in components if c["type"] == "SoldierDamage"), None)
        if damage is None:
            damage = {"type": "SoldierDamage"}
            components.append(damage)
        damage["deadBodyTemplate"] = {"template": "Templates/" + body}
        t["components"] = components
        out[os.path.join(TEMPLATES, info["template"] + ".json")] = dumps(t) + "\n"
        dead = {"template": "Templates/EnemyDeadBody", "name": "Enemy " + info["label"] + " Dead Body",
                "components": [dict(renderer)]}
        out[os.path.join(TEMPLATES, body + ".json")] = dumps(dead) + "\n"
    out[os.path.join(TEMPLATES, "Grenade.json")] = dumps(GRENADE_TEMPLATE) + "\n"
    return out


def catalogue():
    out = {}
    for i, plan in enumerate(LEVELS):
        entry = {"type": "Level", "levelName": plan["name"], "levelObjective": plan["objective"],
                 "clearReward": 1000, "rewardPerHeadshot": 10,
                 "recommendedWeapon": {"asset": "Data/Weapons/" + plan["weapon"]}}
        out[os.path.join(LEVEL_DATA, level_file(i) + ".json")] = dumps(entry, width=100) + "\n"
    info = {"type": "LevelsInfo", "levels": [{"asset": "Data/Levels/" + level_file(i)} for i in range(len(LEVELS))]}
    out[os.path.join(LEVEL_DATA, "LevelsInfo.json")] = json.dumps(info, indent=2) + "\n"
    return out


def build_list():
    path = os.path.join(ASSETS, "build.json")
    with open(path, encoding="utf-8") as f:
        build = json.load(f)
    menus = [s for s in build["scenes"] if not re.fullmatch(r"Level\d+", s)]
    build["scenes"] = menus + [level_file(i) for i in range(len(LEVELS))]
    text = "{\n  \"scenes\": " + json.dumps(build["scenes"]) + "\n}\n"
    return {path: text}, len(menus)


def boot_scene(first_level):
    """The level loader's count of levels and where they start."""
    path = os.path.join(SCENES, "Boot.json")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, n = re.subn(r'("type": "LevelLoader", "totalLevels": )\d+(, "firstLevelIndex": )\d+',
                      r"\g<1>%d\g<2>%d" % (len(LEVELS), first_level), text)
    assert n == 1, "the boot scene's level loader"
    return {path: text}


# The level selection's grid: five buttons to a row in a scrolling list.
GRID_COLUMNS = 5
GRID_PITCH = 210
GRID_BUTTON = 180


def level_button(i):
    row, col = divmod(i, GRID_COLUMNS)
    x = (col - (GRID_COLUMNS - 1) / 2.0) * GRID_PITCH
    y = -(row * GRID_PITCH + GRID_PITCH / 2.0)
    return {
        "name": "LevelBtn%d" % i,
        "components": [
            {"type": "RectPlacement", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [x, y],
             "sizeDelta": [GRID_BUTTON, GRID_BUTTON]},
            {"type": "Button", "onClick": [{"target": "/Canvas/LevelSelection", "component": "LevelSelection",
                                            "method": "Level_OnClick", "arg": i}]},
        ],
        "children": [
            {"name": "LevelBGImg%d" % i,
             "components": [{"type": "RectPlacement", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                            {"type": "Image", "sprite": {"asset": "images/level_normal"}, "color": "#ffffff"}]},
            {"name": "LevelNumberTxt%d" % i,
             "components": [{"type": "RectPlacement", "anchorMin": [0, 0], "anchorMax": [1, 1],
                             "anchoredPosition": [0, 14], "sizeDelta": [0, 0]},
                            {"type": "Text", "text": str(i + 1), "fontSize": 76, "alignment": "MiddleCenter",
                             "bold": True, "color": "#f2efe4", "wrap": False}]},
            {"name": "LevelStarsTxt%d" % i,
             "components": [{"type": "RectPlacement", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                             "anchoredPosition": [0, 10], "sizeDelta": [0, 40]},
                            {"type": "Text", "text": "", "fontSize": 32, "alignment": "MiddleCenter",
                             "bold": True, "color": "#f0c840", "wrap": False}]},
        ],
    }


def level_selection():
    path = os.path.join(SCENES, "LevelSelection.json")
    with open(path, encoding="utf-8") as f:
        scene = json.load(f)
    canvas = scene["objects"][0]
    by_name = {c["name"]: c for c in canvas["children"]}
    n = len(LEVELS)
    rows = (n + GRID_COLUMNS - 1) // GRID_COLUMNS
    content = by_name["LevelsScrollRect"]["children"][0]
    assert content["name"] == "Content"
    content["children"] = [level_button(i) for i in range(n)]
    for c in content["components"]:
        if c["type"] == "RectPlacement":
            c["sizeDelta"] = [GRID_COLUMNS * GRID_PITCH, rows * GRID_PITCH]
    base = "/Canvas/LevelsScrollRect/Content/LevelBtn%d/"
    for c in by_name["LevelSelection"]["components"]:
        if c["type"] != "LevelSelection":
            continue
        c["levelBGImgs"] = [{"ref": base % i + "LevelBGImg%d" % i, "component": "Image"} for i in range(n)]
        c["levelNumberTxts"] = [{"ref": base % i + "LevelNumberTxt%d" % i, "component": "Text"} for i in range(n)]
        c["levelStarsTxts"] = [{"ref": base % i + "LevelStarsTxt%d" % i, "component": "Text"} for i in range(n)]
        c["levelNameTxt"] = {"ref": "/Canvas/InfoPanel/InfoHeadingTxt", "component": "Text"}
        c["levelObjectiveTxt"] = {"ref": "/Canvas/LevelObjectiveTxt", "component": "Text"}
    # A row and a half of buttons in view, so the list scrolls.
    for c in by_name["LevelsScrollRect"]["components"]:
        if c["type"] == "RectPlacement":
            c["anchoredPosition"] = [0, 95]
            c["sizeDelta"] = [1160, 300]
    objective = {
        "name": "LevelObjectiveTxt",
        "components": [
            {"type": "RectPlacement", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, -88],
             "sizeDelta": [1160, 50]},
            {"type": "Text", "text": "", "fontSize": 28, "alignment": "MiddleCenter", "bold": False,
             "color": "#e8e2cc", "wrap": False},
        ],
    }
    children = [ch for ch in canvas["children"] if ch["name"] != "LevelObjectiveTxt"]
    at = [ch["name"] for ch in children].index("InfoPanel")
    canvas["children"] = children[:at] + [objective] + children[at:]
    return {path: dumps(scene, width=112, spread_components=True) + "\n"}


def outputs():
    files = {}
    files.update(enemy_templates())
    files.update(catalogue())
    build, first_level = build_list()
    files.update(build)
    files.update(boot_scene(first_level))
    files.update(level_selection())
    for i, plan in enumerate(LEVELS):
        files[os.path.join(SCENES, level_file(i) + ".json")] = dumps(build_level(plan, i)) + "\n"
    return files


# Scenes the generator shares with hand-written parts: it owns their content,
# not their layout, so a file that reads the same is left as it is.
SHARED = {os.path.join(SCENES, "LevelSelection.json"), os.path.join(SCENES, "Boot.json")}


def same(path, old, text):
    if old == text:
        return True
    if path in SHARED and old is not None:
        return json.loads(old) == json.loads(text)
    return False


def main(argv):
    check = "--check" in argv
    changed = []
    for path, text in outputs().items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if not same(path, old, text):
            changed.append(path)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if check:
        for p in changed:
            print("out of date: " + os.path.relpath(p, ROOT))
        return 1 if changed else 0
    for p in changed:
        print("wrote " + os.path.relpath(p, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
