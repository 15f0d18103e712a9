#!/usr/bin/env python3
"""Builds the greybox content pack from the descriptions in content/screens/*.json.

Usage: generate.py CONTENT_DIR OUTPUT_DIR [CACHE_DIR]

Every description file lists what one screen needs: its scene files (node trees and timelines),
pictures, sounds, particle files, sprite sheets and fonts. The pack is laid out under the search
folders the game adds to the content root (Armatures, misc, scenes, sounds, starsPop); each entry
names its file as the game asks for it and may pick its folder. Pictures are painted by Pillow
(pictures.py): rounded boxes with their name written on them, faces for the people's heads.
Spoken prompts are made in each language of the prompt table: the English ones where the game asks
for them, the others under "lang/<code>/" (the game searches its language's folder first). Sounds are spoken prompts (the sentences of CONTENT_DIR/prompts.txt)
and short synthesised effects, MP3 or WAV by the name's ending (sounds.py); they are kept in
CACHE_DIR (default: OUTPUT_DIR's sibling "sound-cache") and made again only when what shapes them
changes. The whole format is described in docs/SCENE_FORMAT.md.
"""
import glob
import json
import os
import shutil
import sys
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402
from pictures import colour_for, dot, parse_colour  # noqa: E402
from scenes import DescriptionError, SceneBuilder, check_keys  # noqa: E402
import sounds  # noqa: E402

SEARCH_FOLDERS = ("Armatures", "misc", "scenes", "sounds", "starsPop")
SHAPES = ("box", "hand")  # what a described picture draws
DESCRIPTION_KEYS = {"about", "note", "scenes", "pictures", "sounds", "particles", "sheets", "fonts"}
SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# A short bright burst; entries change what they need under "settings".
PARTICLE_DEFAULTS = {
    "maxParticles": 60, "duration": 0.25, "particleLifespan": 0.7, "particleLifespanVariance": 0.25,
    "speed": 240, "speedVariance": 90, "angle": 90, "angleVariance": 180,
    "gravityx": 0, "gravityy": -260, "sourcePositionVariancex": 6, "sourcePositionVariancey": 6,
    "startColorRed": 1, "startColorGreen": 0.85, "startColorBlue": 0.3, "startColorAlpha": 1,
    "finishColorRed": 1, "finishColorGreen": 0.35, "finishColorBlue": 0.1, "finishColorAlpha": 0,
    "startParticleSize": 26, "finishParticleSize": 6, "emissionRate": 240, "blendFuncDestination": 1,
}


def plist(value, indent=0):
    """XML property-list text of dicts, lists, strings, numbers and booleans."""
    pad = "\t" * indent
    if isinstance(value, bool):
        return f"{pad}<{'true' if value else 'false'}/>"
    if isinstance(value, int):
        return f"{pad}<integer>{value}</integer>"
    if isinstance(value, float):
        return f"{pad}<real>{value:g}</real>"
    if isinstance(value, str):
        return f"{pad}<string>{escape(value)}</string>"
    if isinstance(value, dict):
        inner = "".join(f"{pad}\t<key>{escape(k)}</key>\n{plist(v, indent + 1)}\n" for k, v in value.items())
        return f"{pad}<dict>\n{inner}{pad}</dict>"
    if isinstance(value, list):
        return f"{pad}<array>\n" + "".join(plist(v, indent + 1) + "\n" for v in value) + f"{pad}</array>"
    raise TypeError(f"cannot write {value!r} in a property list")


def plist_file(root):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            f'<plist version="1.0">\n{plist(root)}\n</plist>\n').encode()


def compact_json(value, indent=0):
    """JSON with one line for each short value (positions, keys, small nodes) and nesting beyond."""
    flat = json.dumps(value, separators=(",", ": "))
    if len(flat) + indent <= 100 or not isinstance(value, (dict, list)):
        return flat
    pad, inner = " " * indent, " " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{inner}{json.dumps(k)}: {compact_json(v, indent + 1).lstrip()}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + f"\n{pad}}}"
    return "[\n" + ",\n".join(inner + compact_json(v, indent + 1).lstrip() for v in value) + f"\n{pad}]"


class Pack:
    """Every file of the pack by path (relative to the pack root), with where it was described."""

    def __init__(self):
        self.files = {}  # path -> (bytes or a function making them, recipe, origin)
        self.left_out = set()  # names that could not be made here (no system font)
        self.problems = []  # labels that do not fit their boxes, reported together
        self.sounds = {}  # path -> sounds.Sound, made before the pack is written
        self.prompts = {}  # sound name -> sentence
        self.maker = None  # sounds.Maker, or None when the sound tools are missing (plain tones)

    def add(self, folder, name, make, recipe, origin):
        if folder not in SEARCH_FOLDERS and not any(folder == f"lang/{lang}/{f}" for lang in sounds.LANGUAGES
                                                    for f in SEARCH_FOLDERS):
            raise DescriptionError(f"{origin}: folder {folder!r} is not one of {', '.join(SEARCH_FOLDERS)}")
        path = f"{folder}/{name}"
        if path in self.files:
            _, old_recipe, old_origin = self.files[path]
            if old_recipe != recipe:
                raise DescriptionError(f"{origin}: {path} is already made differently by {old_origin}")
            return
        self.files[path] = (make, recipe, origin)

    def picture(self, folder, name, recipe, origin):
        """recipe: (w, h, fill, label[, scale]) for a box, or (painter, w, h, ...) for another of
        pictures.py's painters (face, pair, hand)."""
        painter, args = (recipe[0], recipe[1:]) if isinstance(recipe[0], str) else ("box", recipe)
        w, h = args[0], args[1]
        if w <= 0 or h <= 0:
            raise DescriptionError(f"{origin}: picture {name} needs a size above 0")
        if painter == "box" and args[3]:
            problem = pictures.label_problem(*args)
            if problem:
                self.problems.append(f"{origin}: picture {name}: {problem}")
        self.add(folder, name, lambda: getattr(pictures, painter)(*args), (painter, *args), origin)

    def speech(self, folder, name, sentences, origin):
        """A spoken prompt in every language: the English one in its folder, each other one in
        the same folder under lang/<code>/."""
        for language, sentence in sentences.items():
            where = folder if language == "en" else f"lang/{language}/{folder}"
            self.sound(where, name, "speech", sentence, None, origin, language)

    def sound(self, folder, name, kind, detail, seconds, origin, language="en"):
        s = sounds.Sound(name, kind, detail, seconds, language)
        if self.maker is None:
            self.add(folder, name, lambda: sounds.tone(name, seconds or 0.18), s.recipe(), origin)
        else:
            self.add(folder, name, lambda: self.maker.data(s), s.recipe(), origin)
        self.sounds.setdefault(f"{folder}/{name}", s)

    def resolves(self, name):
        """Whether the game finds a name: under one of the search folders, or under the root."""
        return name in self.left_out or name in self.files or any(f"{f}/{name}" in self.files for f in SEARCH_FOLDERS)

    def write(self, out):
        if self.maker:
            self.maker.make_all(self.sounds.values())
        for folder in SEARCH_FOLDERS + ("lang",):  # what an earlier run made, and nothing else
            shutil.rmtree(os.path.join(out, folder), ignore_errors=True)
        for path, (make, _, _) in sorted(self.files.items()):
            full = os.path.join(out, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(make() if callable(make) else make)
        with open(os.path.join(out, "sounds.txt"), "w", encoding="utf-8") as f:  # for the sound tests
            f.write("# kind and pack path of every sound\n")
            f.writelines(f"{s.kind}\t{path}\n" for path, s in sorted(self.sounds.items()))


def entry(e, keys, what):
    """A list item given as a bare name or as an object with a 'file'."""
    if isinstance(e, str):
        e = {"file": e}
    check_keys(e, keys | {"file", "folder", "note"}, what)
    if not isinstance(e.get("file"), str) or not e["file"]:
        raise DescriptionError(f"{what}: needs a 'file'")
    return e


def stem(name):
    return name.rsplit("/", 1)[-1].rsplit(".", 1)[0]


def describe(pack, desc, origin, references):
    check_keys(desc, DESCRIPTION_KEYS, origin)

    for s in desc.get("scenes", []):
        b = SceneBuilder(s, f"{origin}: scene {s.get('file', '?')}", pack)
        data = compact_json(b.build()).encode() + b"\n"
        pack.add(b.folder, b.file, data, data, origin)
        references += b.references

    for e in desc.get("pictures", []):
        e = entry(e, {"size", "fill", "label", "look", "shape"}, f"{origin}: picture {e}")
        size = e.get("size", [100, 100])
        fill = parse_colour(e["fill"]) if "fill" in e else colour_for(e["file"])
        shape = e.get("shape", "box")
        if shape not in SHAPES:
            raise DescriptionError(f"{origin}: picture {e['file']} has an unknown shape {shape} (known: {', '.join(SHAPES)})")
        if e.get("look", "box") not in pictures.LOOKS:
            raise DescriptionError(f"{origin}: picture {e['file']}: look {e['look']!r} is not one of {', '.join(pictures.LOOKS)}")
        if shape == "hand":
            pack.picture(e.get("folder", "misc"), e["file"], ("hand", int(size[0]), int(size[1]), fill), origin)
        else:
            pack.picture(e.get("folder", "misc"), e["file"], (int(size[0]), int(size[1]), fill, e.get("label", stem(e["file"])),
                                                             1.0, e.get("look", "box")), origin)

    for e in desc.get("sounds", []):
        e = entry(e, {"seconds", "effect"}, f"{origin}: sound {e}")
        name, seconds = e["file"], e.get("seconds")
        kind = sounds.kind_of(name, pack.prompts)
        if kind == "speech":  # the sentences decide its length
            pack.speech(e.get("folder", "sounds"), name, pack.prompts[name], origin)
            continue
        if sounds.is_spoken_name(name):
            words = sounds.stem_words(name)
            print(f"generate.py: {origin}: {name} has no sentence in prompts.txt; saying '{words}'", file=sys.stderr)
            pack.speech(e.get("folder", "sounds"), name, {lang: words for lang in sounds.LANGUAGES}, origin)
            continue
        effect = e.get("effect", sounds.effect_for(name))
        if effect not in sounds.RECIPES:
            raise DescriptionError(f"{origin}: sound {name}: unknown effect {effect!r} "
                                   f"(one of {', '.join(sorted(sounds.RECIPES))})")
        pack.sound(e.get("folder", "sounds"), name, kind, effect if kind == "effect" else "tune", seconds, origin)

    for e in desc.get("particles", []):
        e = entry(e, {"settings", "colour"}, f"{origin}: particle {e}")
        settings = dict(PARTICLE_DEFAULTS)
        unknown = set(e.get("settings", {})) - set(PARTICLE_DEFAULTS)
        if unknown:
            raise DescriptionError(f"{origin}: particle {e['file']}: unknown setting(s) {', '.join(sorted(unknown))}")
        settings.update(e.get("settings", {}))
        folder, directory = e.get("folder", "misc"), e["file"].rpartition("/")[0]
        texture = stem(e["file"]) + "_particle.png"  # next to the particle file
        colour = parse_colour(e.get("colour", "#ffffff"))
        settings["textureFileName"] = texture
        pack.add(folder, e["file"], plist_file(settings), settings, origin)
        pack.add(folder, f"{directory}/{texture}" if directory else texture, lambda c=colour: dot(32, c), colour, origin)

    for e in desc.get("sheets", []):
        e = entry(e, {"picture", "frames"}, f"{origin}: sheet {e}")
        folder = e.get("folder", "misc")
        picture = e.get("picture", e["file"].rsplit(".", 1)[0] + ".png")
        frames, x, height = {}, 0, 1
        parts = []
        for fr in e.get("frames", []):
            check_keys(fr, {"name", "size", "fill", "label", "note"}, f"{origin}: sheet {e['file']} frame")
            w, h = (int(v) for v in fr["size"])
            frames[fr["name"]] = {"frame": f"{{{{{x},0}},{{{w},{h}}}}}", "offset": "{0,0}", "rotated": False,
                                  "sourceColorRect": f"{{{{0,0}},{{{w},{h}}}}}", "sourceSize": f"{{{w},{h}}}"}
            fill = parse_colour(fr["fill"]) if "fill" in fr else colour_for(fr["name"])
            parts.append((x, w, h, fill, fr.get("label", stem(fr["name"]))))
            problem = parts[-1][4] and pictures.label_problem(w, h, fill, parts[-1][4])
            if problem:
                pack.problems.append(f"{origin}: sheet {e['file']} frame {fr['name']}: {problem}")
            x, height = x + w + 2, max(height, h)
        if not frames:
            raise DescriptionError(f"{origin}: sheet {e['file']} has no frames")
        index = {"frames": frames,
                 "metadata": {"format": 2, "textureFileName": picture.rsplit("/", 1)[-1], "size": f"{{{x},{height}}}"}}
        pack.add(folder, e["file"], plist_file(index), index, origin)
        pack.add(folder, picture, lambda p=parts, w=x, h=height: pictures.sheet(p, w, h), (parts, x, height), origin)

    for e in desc.get("fonts", []):
        e = entry(e, set(), f"{origin}: font {e}")
        if os.path.exists(SYSTEM_FONT):
            pack.add(e.get("folder", "misc"), e["file"], lambda: open(SYSTEM_FONT, "rb").read(), "system font", origin)
        else:
            print(f"generate.py: {SYSTEM_FONT} is not installed; font {e['file']} left out", file=sys.stderr)
            pack.left_out.add(e["file"])


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    content, out = argv[1], argv[2]
    cache = argv[3] if len(argv) == 4 else os.path.join(os.path.dirname(os.path.abspath(out)), "sound-cache")
    pack, references = Pack(), []
    if not pictures.available():
        print(f"generate.py: Pillow (python3-pil) or the font {pictures.FONT} is not installed "
              f"(tools/setup.sh installs them; run the generator with the Debian python3)", file=sys.stderr)
        return 1
    try:
        pack.prompts = sounds.load_prompts(os.path.join(content, "prompts.txt"))
        pack.maker = sounds.Maker(cache)
        if pack.maker.versions is None:
            print("generate.py: espeak-ng, sox or lame is not installed (tools/setup.sh installs them); "
                  "sounds are plain tones", file=sys.stderr)
            pack.maker = None
        for name, sentences in sorted(pack.prompts.items()):  # every prompt is in the pack, described or not
            pack.speech("sounds", name, sentences, "prompts.txt")
        paths = sorted(glob.glob(os.path.join(content, "screens", "*.json")))
        if not paths:
            raise DescriptionError(f"no descriptions in {content}/screens")
        for path in paths:
            origin = os.path.relpath(path, content)
            try:
                with open(path, encoding="utf-8") as f:
                    desc = json.load(f)
            except json.JSONDecodeError as err:
                raise DescriptionError(f"{origin}: not valid JSON: {err}")
            describe(pack, desc, origin, references)
        if pack.problems:
            raise DescriptionError("labels that do not fit their boxes at their size:\n  " +
                                   "\n  ".join(pack.problems))
        for what, name in references:
            if not pack.resolves(name):
                raise DescriptionError(f"{what} {name} is not in the pack (describe it, or give the node a size)")
        pack.write(out)
    except (DescriptionError, ValueError, KeyError, TypeError) as err:
        print(f"generate.py: {err}", file=sys.stderr)
        return 1
    if pack.maker:
        print(f"generate.py: {len(pack.sounds)} sounds, {pack.maker.made} made, the rest from {cache}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
