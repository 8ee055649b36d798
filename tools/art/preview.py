"""Renders a still of a built model, for looking at a pose without the game.

    blender -b --factory-startup --python tools/art/preview.py -- MODEL [CLIP TIME] OUT.png

The picture shows the model from its front right and from its right side.
"""
import math
import os
import sys

import bpy
import numpy

# Debian's numpy dropped the alias that Blender 3.4's glTF importer still uses.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

sys.path.insert(0, os.path.dirname(__file__))
import common as c  # noqa: E402

args = sys.argv[sys.argv.index("--") + 1:]
model, out = args[0], args[-1]
clip = args[1] if len(args) > 3 else None
at = float(args[2]) if len(args) > 3 else 0.0

c.reset_scene()
bpy.ops.import_scene.gltf(filepath=os.path.join(c.MODELS, model + ".glb"))
objs = list(bpy.context.scene.objects)
arm = next((o for o in objs if o.type == "ARMATURE"), None)
if arm and clip:
    act = bpy.data.actions.get(clip) or next(a for a in bpy.data.actions if a.name.startswith(clip))
    arm.animation_data_create()
    for t in list(arm.animation_data.nla_tracks):
        arm.animation_data.nla_tracks.remove(t)
    arm.animation_data.action = act
    bpy.context.scene.frame_set(int(round(at * 30)))
scene = bpy.context.scene
mins = [min((o.matrix_world @ v.co)[i] for o in objs if o.type == "MESH" for v in o.data.vertices) for i in range(3)]
maxs = [max((o.matrix_world @ v.co)[i] for o in objs if o.type == "MESH" for v in o.data.vertices) for i in range(3)]
centre = [(a + b) / 2 for a, b in zip(mins, maxs)]
size = max(b - a for a, b in zip(mins, maxs))
cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
scene.collection.objects.link(cam)
scene.camera = cam
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
sun.rotation_euler = (math.radians(50), 0, math.radians(30))
scene.collection.objects.link(sun)
world = bpy.data.worlds.new("w")
world.color = (0.25, 0.27, 0.3)
scene.world = world
scene.view_settings.view_transform = "Standard"
scene.render.engine = "CYCLES"
scene.cycles.samples = 8
scene.cycles.use_denoising = False
scene.cycles.device = "CPU"
scene.render.resolution_x = 360
scene.render.resolution_y = 360
d = size * 1.6 + 0.5
from mathutils import Vector
# The model's face from its front right, then its right side: both in one picture.
views = [(centre[0] - d * 0.6, centre[1] - d, centre[2] + d * 0.35), (centre[0] - d, centre[1], centre[2] + d * 0.15)]
pixels = []
for i, loc in enumerate(views):
    cam.location = loc
    cam.rotation_euler = Vector([centre[k] - loc[k] for k in range(3)]).to_track_quat("-Z", "Y").to_euler()
    scene.render.filepath = out + ".%d.png" % i
    bpy.ops.render.render(write_still=True)
    img = bpy.data.images.load(scene.render.filepath)
    pixels.append(numpy.array(img.pixels[:]).reshape(360, 360, 4))
    os.remove(scene.render.filepath)
both = numpy.concatenate(pixels, axis=1)
img = bpy.data.images.new("both", 720, 360)
img.pixels = both.ravel()
img.filepath_raw = out
img.file_format = "PNG"
img.save()
