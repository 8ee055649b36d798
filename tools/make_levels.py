#!/usr/bin/env python3
"""Writes the battlefield level scenes assets/scenes/Level01.json ... from the
compact descriptions in LEVELS below, so that every level is built the same
way: the mission controller, the player and the squad, the player's route with
its waves, the allies' routes, the interface, the ambience and the battlefield
itself.

    python3 tools/make_levels.py            # writes the scenes
    python3 tools/make_levels.py --check    # exits 1 if a written scene differs

Layout rules the generator keeps, because the mission depends on them:
- The player sprints in a straight line from point to point and only stops by
  entering a point's trigger, so nothing solid may stand on or near a leg.
  Every solid piece of scenery keeps CORRIDOR metres clear of the player's
  route (the allies' formation paths lie inside that corridor too).
- A wave's soldiers wait in two groups beside the road ahead of their stop
  point, behind cover, and are listed by that stop's EnemyWave. Every enemy
  of the scene is in exactly one wave; all are active in the file (the waves
  hide them before the first frame).
- Cover stays below 0.9 m: soldiers on both sides see and shoot each other
  over it, so no soldier can hold out unseen behind it while it fires.
- Each ally has a route of its own with one stop per wave: the player's
  points, oriented the way the route movers expect (an intermediate point
  looks at the next one, a stop copies the direction of arrival), with the
  stops moved a little forward so the squad leads.

Only the Python standard library is used; the output is deterministic.
"""

import json
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

# Half-width of the strip round the player's route kept free of solid scenery.
CORRIDOR = 7.5

# ---------------------------------------------------------------------------
# Enemy kinds: overrides of the enemy soldier template.
ENEMY_KINDS = {
    "rifleman": {
        "label": "Rifleman",
        "brain": {},
        "hp": 100,
        "uniform": None,
    },
    "veteran": {
        "label": "Veteran",
        "brain": {"shotDamage": 6, "hitChanceNear": 0.6, "hitChanceFar": 0.16, "reactionTime": 0.5,
                  "fireInterval": 0.9},
        "hp": 130,
        "uniform": "#4f4a3c",
    },
    "heavy": {
        "label": "Gunner",
        "brain": {"shotDamage": 8, "hitChanceNear": 0.62, "hitChanceFar": 0.18, "reactionTime": 0.55,
                  "fireInterval": 0.7, "runSpeed": 3.8, "walkSpeed": 1.5},
        "hp": 190,
        "uniform": "#3e3f3a",
    },
}

# Formation offsets (x to the right, y forward) of up to four allies. They
# keep a few steps behind the player, who leads: the enemies find the player
# first, so the player's own fight matters.
SQUAD = [
    {"name": "Sgt. Miller", "offset": [-3.5, -2.5], "lead": 0.0},
    {"name": "Pvt. Kowalski", "offset": [3.5, -3.0], "lead": 0.0},
    {"name": "Cpl. Reyes", "offset": [-6.0, -5.0], "lead": 0.0},
    {"name": "Pvt. Okafor", "offset": [6.0, -5.5], "lead": 0.0},
]

# ---------------------------------------------------------------------------
# The levels. A route is a list of points (x, z, kind) from the start, where
# kind is "I" (the player runs on) or "S" (the player stops and fights); the
# last point is always a stop. waves[k] is fought at the k-th stop: a list of
# enemy kinds. Distances are metres; the player starts at the origin.
LEVELS = [
    {
        "file": "Level01",
        "seed": 101,
        "heading": "OPERATION FIRST LIGHT",
        "briefing": "Advance with your squad through the village and clear every enemy position.\n"
                    "Hold FIRE to shoot, ZOOM to aim down the sights, RELOAD when the magazine runs low.",
        "route": [(0, 22, "S"), (4, 40, "I"), (4, 58, "S"), (-2, 78, "I"), (-2, 96, "S")],
        "waves": [["rifleman"] * 3, ["rifleman"] * 4, ["rifleman"] * 3 + ["veteran"]],
        "allies": 2,
        "ranges": (26, 42, 52),
        "sky": "day",
        "planes": (2, 3),
        "explosions": (2, 3.0, 7.0),
        "buildings": 0.75,
    },
    {
        "file": "Level02",
        "seed": 202,
        "heading": "OPERATION IRON ROAD",
        "briefing": "The enemy holds the road to the river. Push through the checkpoints.",
        "route": [(0, 20, "S"), (8, 36, "I"), (12, 52, "S"), (12, 72, "S"), (4, 88, "I"), (0, 106, "S")],
        "waves": [["rifleman"] * 3, ["rifleman"] * 3 + ["veteran"], ["rifleman"] * 3 + ["veteran"] * 2,
                  ["rifleman"] * 3 + ["veteran"] * 2],
        "allies": 3,
        "ranges": (28, 44, 55),
        "sky": "overcast",
        "planes": (2, 4),
        "explosions": (3, 2.5, 6.5),
        "buildings": 0.85,
    },
    {
        "file": "Level03",
        "seed": 303,
        "heading": "OPERATION BROKEN BRIDGE",
        "briefing": "Veterans guard the ruins by the bridge. Stay with the squad and watch your ammunition.",
        "route": [(0, 22, "S"), (-6, 38, "I"), (-10, 56, "S"), (-4, 74, "I"), (4, 90, "S"), (8, 110, "S")],
        "waves": [["rifleman"] * 3 + ["veteran"], ["rifleman"] * 3 + ["veteran"] * 2,
                  ["rifleman"] * 2 + ["veteran"] * 3, ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"]],
        "allies": 3,
        "ranges": (30, 46, 58),
        "sky": "dusk",
        "planes": (3, 4),
        "explosions": (3, 2.5, 6.0),
        "buildings": 0.9,
    },
    {
        "file": "Level04",
        "seed": 404,
        "heading": "OPERATION STEEL RAIN",
        "briefing": "Gunners dig in along the rail yard. Take them down before they pin the squad.",
        "route": [(0, 20, "S"), (6, 36, "I"), (6, 54, "S"), (0, 72, "S"), (-8, 88, "I"), (-8, 106, "S"),
                  (0, 124, "I"), (2, 140, "S")],
        "waves": [["rifleman"] * 3 + ["veteran"], ["rifleman"] * 2 + ["veteran"] * 3,
                  ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"], ["veteran"] * 4 + ["heavy"] * 2,
                  ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"] * 2],
        "allies": 4,
        "ranges": (32, 48, 60),
        "sky": "smoke",
        "planes": (3, 5),
        "explosions": (4, 2.0, 5.5),
        "buildings": 1.0,
    },
    {
        "file": "Level05",
        "seed": 505,
        "heading": "OPERATION LAST LINE",
        "briefing": "This is the enemy's last line. Break it and the war is won.",
        "route": [(0, 20, "S"), (-6, 36, "I"), (-6, 52, "S"), (2, 70, "S"), (10, 86, "I"), (10, 102, "S"),
                  (4, 120, "S"), (-2, 136, "I"), (-2, 152, "S")],
        "waves": [["rifleman"] * 3 + ["veteran"] * 2, ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"],
                  ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"], ["veteran"] * 4 + ["heavy"] * 2,
                  ["rifleman"] * 2 + ["veteran"] * 3 + ["heavy"] * 2, ["veteran"] * 4 + ["heavy"] * 3],
        "allies": 4,
        "ranges": (34, 50, 64),
        "sky": "evening",
        "planes": (4, 6),
        "explosions": (5, 2.0, 5.0),
        "buildings": 1.0,
    },
]

GAME_END_HEADING = "VICTORY"
GAME_END_MSG = "You broke the last line and won the war. Thank you for playing Forward Line!"

SKIES = {
    "day": {"sun": [52, -35, 0], "sunColor": "#fff2d8", "sunIntensity": 1.15,
            "fogColor": "#b9bdb4", "fogDensity": 0.0065, "skyTop": "#4d79ad", "skyHorizon": "#c3c8c2",
            "ground": "#5b5440", "ambient": "#76787c", "grass": "#6b6a45", "dirt": "#7d6a4c"},
    "overcast": {"sun": [60, 20, 0], "sunColor": "#e6e6e0", "sunIntensity": 0.9,
                 "fogColor": "#9fa3a2", "fogDensity": 0.009, "skyTop": "#6d7680", "skyHorizon": "#a9adab",
                 "ground": "#4f4c3f", "ambient": "#7c7f82", "grass": "#5e6141", "dirt": "#6f6248"},
    "dusk": {"sun": [18, -60, 0], "sunColor": "#ffc98f", "sunIntensity": 1.05,
             "fogColor": "#b4977a", "fogDensity": 0.0085, "skyTop": "#4a4f78", "skyHorizon": "#d79a6a",
             "ground": "#4d4034", "ambient": "#6e6266", "grass": "#5c5638", "dirt": "#735d44"},
    "smoke": {"sun": [40, 75, 0], "sunColor": "#f2d8b0", "sunIntensity": 0.85,
              "fogColor": "#8a8378", "fogDensity": 0.011, "skyTop": "#5f5e5c", "skyHorizon": "#958c7f",
              "ground": "#48423a", "ambient": "#6d6963", "grass": "#57553d", "dirt": "#675a46"},
    "evening": {"sun": [12, 110, 0], "sunColor": "#ffb070", "sunIntensity": 1.0,
                "fogColor": "#a07a62", "fogDensity": 0.0095, "skyTop": "#2f3558", "skyHorizon": "#c77f55",
                "ground": "#433a30", "ambient": "#625a60", "grass": "#4f4c33", "dirt": "#6a5440"},
}

WALL_COLOURS = ["#8a7f6d", "#7a6e5c", "#9a8f7a", "#857565", "#6f6a60", "#948773"]
ROOF_COLOURS = ["#5a4a3a", "#4d3f35", "#6a4b3a", "#3f3b36"]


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
        self.rng = random.Random(plan["seed"])
        self.sky = SKIES[plan["sky"]]
        self.points = [(0.0, 0.0)] + [(float(x), float(z)) for x, z, _ in plan["route"]]
        self.kinds = [k for _, _, k in plan["route"]]
        assert self.kinds[-1] == "S", "a route ends with a stop"
        stops = [i for i, k in enumerate(self.kinds) if k == "S"]
        assert len(stops) == len(plan["waves"]), plan["file"] + ": one wave per stop"
        self.stops = stops  # indices into plan["route"]
        self.segments = list(zip(self.points[:-1], self.points[1:]))
        # Everything solid so far, as (centre, radius) footprints, so pieces
        # of scenery do not pile into each other.
        self.solids = []
        self.enemy_spots = []
        # Cover chosen while the enemies are placed, built with the scenery.
        self.pending_cover = []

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
        return True

    # -- the pieces -------------------------------------------------------
    def build(self):
        plan = self.plan
        objects = []
        objects.append(self.controller())
        objects.append(self.sun())
        objects.append({"name": "RenderSettings", "components": [self.render_settings()]})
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
                 "enemyListenRange": listen, "startingInfoHeading": plan["heading"],
                 "startingInfoMsg": plan["briefing"], "gameEndHeading": GAME_END_HEADING,
                 "gameEndMsg": GAME_END_MSG, "inGameBGMusicVolume": 0.2,
                 "levelClearScreenTemplate": {"template": "Templates/LevelClearScreen"},
                 "levelFailScreenTemplate": {"template": "Templates/LevelFailScreen"}},
                {"type": "PlayerAutoMovement", "lookSpeed": 0.5},
                {"type": "EnemySpawner"},
            ],
        }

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
            moved = []
            for i, (p, kind) in enumerate(zip(pts, self.kinds)):
                if kind == "S":
                    # Lead a little along the direction of arrival.
                    d = norm(sub(p, self.points[i]))
                    p = add(p, mul(d, member["lead"]))
                moved.append(p)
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
                "components": [{"type": "NPCAutoMovement",
                                "routeGroup": {"ref": "/AllyRoutes/" + route_name, "component": "RouteGroup"},
                                "distanceFromPlayer": member["offset"]}],
            })
        return ({"name": "Squad", "children": allies}, {"name": "AllyRoutes", "children": routes})

    # -- enemies ------------------------------------------------------------
    def enemies(self):
        waves_obj = []
        refs = []
        counter = 0
        for w, kinds in enumerate(self.plan["waves"]):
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
            # Two groups, left and right of the road ahead, alternating.
            order = list(kinds)
            self.rng.shuffle(order)
            for k, kind in enumerate(order):
                spot = None
                for attempt in range(80):
                    s = -1 if (k % 2 == 0) == (w % 2 == 0) else 1
                    if attempt >= 40:
                        s = -s  # that side is full: the other one
                    ahead = self.rng.uniform(20.0, 31.0)
                    lateral = s * self.rng.uniform(CORRIDOR + 2.0, CORRIDOR + 9.0)
                    p = add(add(stop, mul(ahead_dir, ahead)), mul(side, lateral))
                    if self.free(p, 0.6, CORRIDOR + 1.5):
                        spot = p
                        break
                assert spot is not None, "no room for an enemy in " + self.plan["file"]
                self.enemy_spots.append(spot)
                counter += 1
                info = ENEMY_KINDS[kind]
                name = "%s %d-%d" % (info["label"], w + 1, k + 1)
                face = yaw_of(sub(stop, spot))
                comps = [{"type": "SoldierDamage", "hitPoints": info["hp"]}]
                if info["brain"]:
                    brain = {"type": "SoldierBrain"}
                    brain.update(info["brain"])
                    comps.insert(0, brain)
                if info["uniform"]:
                    comps.append({"type": "MeshRenderer", "color": info["uniform"]})
                soldiers.append({"template": "Templates/EnemySoldier", "name": name,
                                 "position": vec3(spot[0], 0, spot[1]), "rotation": [0, r2(face), 0],
                                 "components": comps})
                wave_refs.append("/Enemies/%s/%s" % (group_name, name))
                # Cover between the soldier and the road.
                self.cover_for(spot, stop)
            waves_obj.append({"name": group_name, "children": soldiers})
            refs.append(wave_refs)
        return {"name": "Enemies", "children": waves_obj}, refs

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

        density = self.plan["buildings"]
        children += self.buildings(density)
        children += self.scatter(int(28 * density) + 10)
        children += self.craters(14)
        children += self.trees(int(16 + 10 * density))
        return {"name": "Battlefield", "children": [split_solid(c) for c in children]}

    def cover_piece(self, kind, c, yaw):
        n = len(self.solids)
        if kind == "sandbags":
            comps = [{"type": "BoxCollider", "size": [3.2, 0.8, 0.9], "center": [0, 0.4, 0]}]
            for row, (h, w) in enumerate([(0.2, 3.2), (0.48, 3.0), (0.72, 2.5)]):
                comps.append({"type": "MeshRenderer", "mesh": "Capsule", "color": "#a3946b" if row % 2 == 0 else "#978a62",
                              "offset": [0, h, 0], "rotationOffset": [0, 0, 90], "size": [0.38, w / 2, 0.8]})
            return {"name": "Sandbags%d" % n, "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw), 0],
                    "components": comps}
        if kind == "crates":
            return {"name": "Crates%d" % n, "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw + 8), 0],
                    "components": [
                        {"type": "BoxCollider", "size": [2.4, 0.85, 1.0], "center": [0, 0.42, 0]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#7b5a36", "offset": [-0.6, 0.42, 0],
                         "size": [1.1, 0.85, 1.0]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#6d4f2f", "offset": [0.62, 0.36, 0.05],
                         "rotationOffset": [0, 12, 0], "size": [0.95, 0.72, 0.9]},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#5a4127", "offset": [-0.6, 0.42, 0],
                         "size": [1.14, 0.12, 1.04]}]}
        return {"name": "LowWall%d" % n, "position": vec3(c[0], 0, c[1]), "rotation": [0, r2(yaw), 0],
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
                                         ruined=self.rng.random() < 0.4))
            t += step * self.rng.uniform(0.8, 1.2)
        return out

    def building(self, name, c, yaw, w, d, h, ruined):
        wall = self.rng.choice(WALL_COLOURS)
        roof = self.rng.choice(ROOF_COLOURS)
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
            if not dead:
                for k in range(2):
                    s = self.rng.uniform(2.4, 3.6)
                    comps.append({"type": "MeshRenderer", "mesh": "Sphere",
                                  "color": self.rng.choice(["#3d5a2a", "#4a6330", "#35502a"]),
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
# one line so a scene stays readable.
def dumps(value, indent=0, width=110):
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if len(flat) + indent <= width and not (isinstance(value, dict) and ("children" in value or "objects" in value)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + dumps(v, indent + 2, width) for v in value) + "\n" + " " * indent + "]"
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2, width) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    return flat


def main(argv):
    check = "--check" in argv
    changed = []
    for i, plan in enumerate(LEVELS):
        text = dumps(build_level(plan, i)) + "\n"
        path = os.path.join(SCENES, plan["file"] + ".json")
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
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
