"""Scene descriptions -> scene files (the JSON layout of docs/SCENE_FORMAT.md).

A description node is a scene-file node plus the generator's own keys (fill, label, note); a
sprite with a size gets a picture of that size made for it. A description animation names its
length in frames and the shapes it is made of; the animations are laid end to end from frame 1,
and frame 0 holds the pose the node tree starts in.

People's heads are painted as faces: a sprite named "...Head" without a label gets two eyes and a
smile; where its eye bone holds the moving lens (the pupil that follows the finger), the lens is
the pupil of one eye and the face paints the other, mirrored across the face.
"""
import copy
import re

from pictures import CAPITALS, LOOKS, MIN_CAPITALS, colour_for, parse_colour

DESIGN = (640, 960)
KINDS = {"node", "layer", "sprite", "label", "particle", "toucharea", "skeleton", "bone"}
FILE_KEYS = {"kind", "name", "position", "anchor", "size", "scale", "rotation", "visible", "opacity",
             "color", "z", "tag", "picture", "text", "font", "fontSize", "file", "children"}
NODE_KEYS = FILE_KEYS | {"fill", "label", "look", "note"}
SCENE_KEYS = {"file", "folder", "root", "nodes", "fps", "animations", "note"}
SHAPES = ("slide", "fade", "blink", "pulse", "turn", "hold")
ANIM_KEYS = {"name", "frames", "keys", "note", *SHAPES}
DEFAULT_FONT = "fonts/ARLRDBD_0.TTF"


class DescriptionError(Exception):
    pass


def check_keys(obj, allowed, what):
    if not isinstance(obj, dict):
        raise DescriptionError(f"{what} should be an object")
    unknown = sorted(set(obj) - allowed)
    if unknown:
        raise DescriptionError(f"{what}: unknown key(s) {', '.join(unknown)} (allowed: {', '.join(sorted(allowed))})")


def pose(node):
    """The values the timeline's frame 0 holds for a node: its pose in the tree."""
    scale = node.get("scale", 1)
    return {"position": node.get("position", [0, 0]),
            "scale": scale if isinstance(scale, list) else [scale, scale],
            "rotation": node.get("rotation", 0), "opacity": node.get("opacity", 255),
            "visible": node.get("visible", True), "picture": node.get("picture")}


def _named(nodes, pattern, sprite=True):
    return [c for c in nodes if re.search(pattern, c.get("name", ""), re.I) and "size" in c and
            (not sprite or (c.get("kind") == "sprite" and c.get("label") == ""))]


def face_parts(children):
    """{node name: (head's name, painter, extra arguments)} for a head among these siblings and
    its eye nodes."""
    heads = _named(children, r"head$")
    if not heads:
        return {}
    head = heads[0]
    (hw, hh), (hx, hy) = head["size"], head.get("position", [0, 0])
    mouth = bool(_named(children, r"lip|mouth"))
    parts, radius = {}, min(hw, hh) / 9
    eyes, pupils = [(hw * 0.32, hh * 0.42), (hw * 0.68, hh * 0.42)], (True, True)
    for bone in _named(children, r"eye|len[sz]", sprite=False):
        if bone is head:
            continue
        (bw, bh), (bx, by) = bone["size"], bone.get("position", [0, 0])
        lenses = _named(bone.get("children", []), r"len[sz]$")
        if not lenses:
            continue
        lens = lenses[0]
        lx, ly = lens.get("position", [0, 0])
        # the lens's centre on the head's picture (top-left origin)
        x = bx - bw / 2 + lx - (hx - hw / 2)
        y = hh - (by - bh / 2 + ly - (hy - hh / 2))
        radius = lens["size"][0] * 0.75
        # the lens is the pupil of its eye (it follows the finger), the other eye mirrored across
        # the face; a lens in the middle of the face is left undrawn and the face paints both
        centred = abs(hw - 2 * x) < hw * 0.25
        if centred:
            eyes = [(hw * 0.33, y), (hw * 0.67, y)]
        else:
            eyes, pupils = sorted([(x, y), (hw - x, y)]), (x > hw / 2, x < hw / 2)
        parts[lens["name"]] = (head["name"], "eye", None, not centred)
        for white in _named(bone.get("children", []), r"eye$"):
            parts[white["name"]] = (head["name"], "eye", (90, 70, 60), not centred)
        break
    parts[head["name"]] = (head["name"], "face", eyes, radius, pupils, not mouth)
    return parts


class SceneBuilder:
    """Turns one scene description into a scene file; adds the pictures its sprites need to the pack."""

    def __init__(self, scene, where, pack):
        check_keys(scene, SCENE_KEYS, where)
        self.scene, self.where, self.pack = scene, where, pack
        self.file = scene["file"]
        self.folder = scene.get("folder", "scenes")
        self.stem = self.file.rsplit("/", 1)[-1].rsplit(".", 1)[0]
        self.by_name = {}  # first node of each name, depth first (as the engine finds them)
        self.references = []  # (what, file name) every name the file refers to

    def node(self, d, path, scale=1.0, painted=None):
        """The scene-file node of a description node shown at `scale` (its parents' scales);
        `painted` gives the face pictures of its head and eye nodes by node name."""
        what = f"{self.where}: node {path}"
        check_keys(d, NODE_KEYS, what)
        kind = d.get("kind", "node")
        if kind not in KINDS:
            raise DescriptionError(f"{what}: kind {kind!r} is not one of {', '.join(sorted(KINDS))}")
        name = d.get("name", "")
        out = {k: copy.deepcopy(v) for k, v in d.items() if k in FILE_KEYS and k != "children"}
        out["kind"] = kind
        out.setdefault("anchor", [0.5, 0.5])
        own = d.get("scale", 1)
        own = min(abs(v) for v in own) if isinstance(own, list) else abs(own)
        scale *= own if own > 0 else 1  # a node that starts at scale 0 grows to its own size
        if kind == "sprite":
            part = (painted or {}).get(name)
            # an eye's picture belongs to its face: two people's lenses of one name differ
            own_picture = f"{self.stem}/{part[0]}-{name}.png" if part and part[1] == "eye" else f"{self.stem}/{name}.png"
            picture = d.get("picture") or own_picture
            out["picture"] = picture
            if "size" in d:
                w, h = (int(round(v)) for v in d["size"])
                fill = parse_colour(d["fill"]) if "fill" in d else colour_for(name)
                look = d.get("look", "bubble" if re.search(r"bubble", name, re.I) else "box")
                if look not in LOOKS:
                    raise DescriptionError(f"{what}: look {look!r} is not one of {', '.join(LOOKS)}")
                recipe = (part[1], w, h, fill, *part[2:]) if part else (w, h, fill, d.get("label", name), scale, look)
                self.pack.picture(self.folder, picture, recipe, what)
            else:
                self.references.append((f"{what}: picture", picture))
        elif kind == "label":
            out.setdefault("font", DEFAULT_FONT)
            capitals = out.get("fontSize", 24) * scale * CAPITALS
            if capitals < MIN_CAPITALS:
                self.pack.problems.append(f"{what}: its capitals are {capitals:.1f} design px high "
                                          f"(at least {MIN_CAPITALS}: a bigger fontSize)")
            self.references.append((f"{what}: font", out["font"]))
        elif kind == "particle":
            if "file" not in d:
                raise DescriptionError(f"{what}: a particle needs a 'file'")
            self.references.append((f"{what}: particle file", d["file"]))
        self.by_name.setdefault(name, out)
        children = d.get("children", [])
        if children:
            faces = dict(painted or {}, **face_parts(children))
            out["children"] = [self.node(c, f"{path}/{c.get('name', '?')}", scale, faces) for c in children]
        return out

    def build(self):
        root = {"kind": "node", "name": self.stem, "position": [DESIGN[0] // 2, DESIGN[1] // 2],
                "anchor": [0.5, 0.5], "size": list(DESIGN)}
        root.update(self.scene.get("root", {}))
        root["children"] = self.scene.get("nodes", [])
        tree = self.node(root, root["name"])
        out = {"root": tree}
        if self.scene.get("animations"):
            out["timeline"] = self.timeline()
        return out

    # --- timeline ----------------------------------------------------------------------------------
    def timeline(self):
        self.tracks = {}  # (node, property) -> [[frame, value], ...]
        animations, start, seen = [], 1, set()
        for a in self.scene["animations"]:
            what = f"{self.where}: animation {a.get('name', '?')}"
            check_keys(a, ANIM_KEYS, what)
            if "name" not in a or a["name"] in seen:
                raise DescriptionError(f"{what}: needs a name of its own")
            seen.add(a["name"])
            frames = a.get("frames", 30)
            end = start + frames
            for shape in SHAPES:
                for name, params in a.get(shape, {}).items():
                    getattr(self, "shape_" + shape)(self.target(name, what), name, params or {}, start, end,
                                                    f"{what}: {shape} {name}")
            for name, props in a.get("keys", {}).items():
                self.target(name, what)
                for prop, keys in props.items():
                    for frame, value in keys:
                        if not 0 <= frame <= frames:
                            raise DescriptionError(f"{what}: key frame {frame} of {name} {prop} is outside 0..{frames}")
                        self.key(name, prop, start + frame, value)
            animations.append({"name": a["name"], "start": start, "end": end})
            start = end + 1
        tracks = []
        for (name, prop), keys in self.tracks.items():
            rest = pose(self.by_name[name])[prop]
            if rest is not None:
                keys.insert(0, [0, rest])
            tracks.append({"node": name, "property": prop, "keys": keys})
        return {"fps": self.scene.get("fps", 60), "duration": start - 1, "tracks": tracks,
                "animations": animations}

    def target(self, name, what):
        if name not in self.by_name:
            raise DescriptionError(f"{what}: there is no node {name!r} in the scene")
        return self.by_name[name]

    def key(self, name, prop, frame, value):
        if prop == "picture":
            self.references.append((f"{self.where}: picture key of {name}", value))
        self.tracks.setdefault((name, prop), []).append([frame, value])

    # Shapes: each writes the keys of one node over the animation's frames [s, e].
    def shape_slide(self, node, name, p, s, e, what):
        """Moves from 'from' to 'to' (each defaults to the node's position): slide-ins, moves."""
        here = pose(node)["position"]
        a, b = p.get("from", here), p.get("to", here)
        if a == b:
            raise DescriptionError(f"{what}: goes nowhere (give 'from' or 'to')")
        self.key(name, "position", s, a)
        self.key(name, "position", e, b)

    def shape_fade(self, node, name, p, s, e, what):
        """Opacity from 'from' (default 0) to 'to' (default the node's opacity)."""
        self.key(name, "opacity", s, p.get("from", 0))
        self.key(name, "opacity", e, p.get("to", pose(node)["opacity"]))

    def _wave(self, name, prop, high, low, times, s, e):
        span = (e - s) / times
        for i in range(times):
            self.key(name, prop, round(s + i * span), high)
            self.key(name, prop, round(s + i * span + span / 2), low)
        self.key(name, prop, e, high)

    def shape_blink(self, node, name, p, s, e, what):
        """Opacity dips to 'low' (default 40) and back, 'times' times (default 2)."""
        self._wave(name, "opacity", pose(node)["opacity"], p.get("low", 40), p.get("times", 2), s, e)

    def shape_pulse(self, node, name, p, s, e, what):
        """Scale grows by 'amount' (default 1.15) and back, 'times' times (default 1): loops."""
        sx, sy = pose(node)["scale"]
        k = p.get("amount", 1.15)
        self._wave(name, "scale", [sx, sy], [sx * k, sy * k], p.get("times", 1), s, e)

    def shape_turn(self, node, name, p, s, e, what):
        """Rotation by 'by' degrees (default 360) from the node's rotation."""
        r = pose(node)["rotation"]
        self.key(name, "rotation", s, r)
        self.key(name, "rotation", e, r + p.get("by", 360))

    def shape_hold(self, node, name, p, s, e, what):
        """The node's tree pose (position and opacity) over the whole range."""
        for prop in ("position", "opacity"):
            self.key(name, prop, s, pose(node)[prop])
            self.key(name, prop, e, pose(node)[prop])
