"""Shared palette, proportions and helpers for the model scripts.

Every model of the game is built here from simple solids, parented rigidly to
the bones of an armature where it moves, and written as a glTF binary.
Run a family script with Blender in the background, e.g.

    blender -b --factory-startup --python tools/art/soldier.py

Builds are deterministic: no random numbers, no time stamps in the output.
"""
import json
import math
import os
import sys

import bpy
from mathutils import Euler, Matrix, Vector

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MODELS = os.path.join(ROOT, "assets", "models")

# Palette: muted military colours; allies read green-olive, enemies grey-field.
PALETTE = {
    "skin": (0.80, 0.62, 0.48),
    "skin_dark": (0.55, 0.40, 0.30),
    "ally_uniform": (0.26, 0.32, 0.16),
    "ally_dark": (0.17, 0.21, 0.11),
    "ally_helmet": (0.20, 0.26, 0.13),
    "enemy_uniform": (0.34, 0.34, 0.31),
    "enemy_dark": (0.28, 0.27, 0.25),
    "enemy_helmet": (0.22, 0.23, 0.22),
    "sniper_ghillie": (0.36, 0.34, 0.22),
    "gunner_vest": (0.25, 0.22, 0.18),
    "grenadier_bag": (0.40, 0.30, 0.18),
    "boots": (0.12, 0.10, 0.08),
    "gun_metal": (0.10, 0.10, 0.11),
    "gun_steel": (0.28, 0.29, 0.31),
    "wood": (0.42, 0.26, 0.13),
    "polymer": (0.16, 0.15, 0.13),
    "glove": (0.20, 0.18, 0.14),
    "sleeve_ally": (0.22, 0.27, 0.14),
    "lens": (0.15, 0.30, 0.45),
    "brass": (0.75, 0.58, 0.25),
    "red_band": (0.62, 0.10, 0.08),
    "white_band": (0.85, 0.85, 0.80),
}

# Proportions of a soldier standing 1.8 m tall, feet at the origin, facing +Y
# in Blender (glTF's exporter turns Blender's +Y forward into -Z; the game's
# loader turns that into its own +Z forward).
BODY = {
    "hip_height": 0.95,
    "chest_height": 1.30,
    "neck_height": 1.48,
    "head_centre": 1.62,
    "shoulder_half_width": 0.21,
    "hip_half_width": 0.10,
}


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 30
    return scene


_materials = {}


def material(name, colour=None):
    """One material per palette colour, shared by every part that uses it."""
    if name in _materials:
        return _materials[name]
    rgb = colour if colour is not None else PALETTE[name]
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
    bsdf.inputs["Roughness"].default_value = 0.85
    bsdf.inputs["Metallic"].default_value = 0.0
    mat.diffuse_color = (*rgb, 1.0)
    _materials[name] = mat
    return mat


def forget_materials():
    _materials.clear()


def _finish(obj, mat, bone):
    obj.data.materials.clear()
    obj.data.materials.append(material(mat) if isinstance(mat, str) else mat)
    if bone:
        group = obj.vertex_groups.new(name=bone)
        group.add([v.index for v in obj.data.vertices], 1.0, "REPLACE")
    return obj


def box(name, size, location, mat, bone=None, rotation=(0, 0, 0), bevel=0.0):
    """A box of `size` (x, y, z metres) centred at `location`."""
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=location, rotation=rotation)
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = size
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=True)
    if bevel > 0:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = 1
        bpy.ops.object.modifier_apply(modifier=mod.name)
    return _finish(obj, mat, bone)


def cylinder(name, radius, depth, location, mat, bone=None, rotation=(0, 0, 0), vertices=10):
    bpy.ops.mesh.primitive_cylinder_add(vertices=vertices, radius=radius, depth=depth,
                                        location=location, rotation=rotation)
    obj = bpy.context.active_object
    obj.name = name
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=True)
    return _finish(obj, mat, bone)


def cone(name, radius1, radius2, depth, location, mat, bone=None, rotation=(0, 0, 0), vertices=10):
    bpy.ops.mesh.primitive_cone_add(vertices=vertices, radius1=radius1, radius2=radius2, depth=depth,
                                    location=location, rotation=rotation)
    obj = bpy.context.active_object
    obj.name = name
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=True)
    return _finish(obj, mat, bone)


def sphere(name, radius, location, mat, bone=None, scale=(1, 1, 1), segments=12, rings=8):
    bpy.ops.mesh.primitive_uv_sphere_add(segments=segments, ring_count=rings, radius=radius,
                                         location=location)
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = scale
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=True)
    return _finish(obj, mat, bone)


def half_sphere(name, radius, location, mat, bone=None, scale=(1, 1, 1), segments=12):
    """A dome (helmet shell): the upper half of a sphere."""
    obj = sphere(name, radius, location, mat, bone, scale, segments, 8)
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="DESELECT")
    bpy.ops.object.mode_set(mode="OBJECT")
    cz = location[2]
    for v in obj.data.vertices:
        v.select = v.co.z < cz - 1e-4
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.delete(type="VERT")
    bpy.ops.object.mode_set(mode="OBJECT")
    return obj


def prism(name, width, depth, height, location, mat, bone=None):
    """A gable: a triangular prism along X, its base `depth` wide on Y and its ridge `height` above."""
    w, d = width / 2, depth / 2
    verts = [(-w, -d, 0), (-w, d, 0), (-w, 0, height), (w, -d, 0), (w, d, 0), (w, 0, height)]
    faces = [(0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)]
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    mesh.update()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = location
    bpy.context.view_layer.objects.active = obj
    obj.select_set(True)
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=True)
    return _finish(obj, mat, bone)


def join(parts, name):
    """Joins parts into one mesh object (their vertex groups and materials kept)."""
    bpy.ops.object.select_all(action="DESELECT")
    for p in parts:
        p.select_set(True)
    bpy.context.view_layer.objects.active = parts[0]
    bpy.ops.object.join()
    obj = bpy.context.active_object
    obj.name = name
    obj.data.name = name
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    return obj


def armature(name, bones):
    """bones: list of (name, parent or None, head xyz, tail xyz)."""
    bpy.ops.object.armature_add(enter_editmode=True, location=(0, 0, 0))
    arm = bpy.context.active_object
    arm.name = name
    arm.data.name = name
    eb = arm.data.edit_bones
    eb.remove(eb[0])
    for bname, parent, head, tail in bones:
        b = eb.new(bname)
        b.head = head
        b.tail = tail
        if parent:
            b.parent = eb[parent]
            b.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return arm


def skin(mesh, arm):
    """Binds a mesh whose vertex groups are named after bones to the armature."""
    mesh.parent = arm
    mod = mesh.modifiers.new("Armature", "ARMATURE")
    mod.object = arm


def pose_action(arm, action_name, keys, loop=False):
    """keys: list of (frame, {bone: (rx, ry, rz) degrees or dict with 'rot'/'loc'}).

    Rotations are local Euler XYZ in degrees; locations are local offsets of the
    bone in metres. Every key names the bones it sets; bones a key leaves out
    keep their rest pose at that key.
    """
    action = bpy.data.actions.new(action_name)
    action.use_fake_user = True
    arm.animation_data_create()
    arm.animation_data.action = action
    names = sorted({b for _, pose in keys for b in pose})
    for pb in arm.pose.bones:
        pb.rotation_mode = "QUATERNION"
    for frame, pose in keys:
        for bname in names:
            pb = arm.pose.bones[bname]
            value = pose.get(bname, (0, 0, 0))
            if isinstance(value, dict):
                rot = value.get("rot", (0, 0, 0))
                loc = value.get("loc", (0, 0, 0))
            else:
                rot, loc = value, (0, 0, 0)
            pb.rotation_quaternion = Euler([math.radians(a) for a in rot], "XYZ").to_quaternion()
            pb.location = loc
            # Clips start at frame 0 so that their times start at 0 s in the file.
            pb.keyframe_insert("rotation_quaternion", frame=frame - 1)
            pb.keyframe_insert("location", frame=frame - 1)
    for fc in action.fcurves:
        for kp in fc.keyframe_points:
            kp.interpolation = "BEZIER"
    # Each clip sits on its own muted track so the exporter writes it as an
    # animation of its own, named after the action.
    track = arm.animation_data.nla_tracks.new()
    track.name = action_name
    track.strips.new(action_name, int(keys[0][0]) - 1, action)
    track.mute = True
    arm.animation_data.action = None
    for pb in arm.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)
    return action


def export_glb(filename, clips_meta=None):
    """Writes assets/models/<filename>.glb, and the clip sidecar when there are clips.

    The sidecar lists each clip's loop flag and its events (name and time in
    seconds): glTF has no place for them, and the game's animation player
    needs them (the frame a shot leaves the muzzle, a magazine seated).
    """
    os.makedirs(MODELS, exist_ok=True)
    path = os.path.join(MODELS, filename + ".glb")
    bpy.ops.object.select_all(action="SELECT")
    kwargs = dict(filepath=path, export_format="GLB", export_apply=False,
                  export_yup=True, export_skins=True, export_animations=bool(clips_meta),
                  export_morph=False, export_lights=False, export_cameras=False,
                  export_extras=False, export_materials="EXPORT",
                  export_texcoords=False)
    if clips_meta:
        kwargs.update(export_nla_strips=True, export_force_sampling=True,
                      export_frame_range=False)
    bpy.ops.export_scene.gltf(**kwargs)
    sidecar = os.path.join(MODELS, filename + ".clips.json")
    if clips_meta:
        with open(sidecar, "w") as f:
            json.dump({"type": "ModelClips", "model": filename, "clips": clips_meta}, f,
                      indent=2, sort_keys=True)
            f.write("\n")
    elif os.path.exists(sidecar):
        os.remove(sidecar)
    print("wrote", os.path.relpath(path, ROOT))
    return path


def main_guard(fn):
    try:
        fn()
    except Exception:
        import traceback
        traceback.print_exc()
        sys.exit(1)
