#!/usr/bin/env python3
"""The sounds of the greybox pack: every sound the screens can play gets words or an effect."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "contentgen"))
import sounds  # noqa: E402

GENERATE = os.path.join(ROOT, "tools", "contentgen", "generate.py")


def described_sounds(content):
    """(description file, entry) for every sound the screen descriptions list."""
    for path in sorted(glob.glob(os.path.join(content, "screens", "*.json"))):
        with open(path, encoding="utf-8") as f:
            for e in json.load(f).get("sounds", []):
                yield os.path.basename(path), e if isinstance(e, dict) else {"file": e}


def coverage_problems(content):
    """What keeps a listed sound from sounding like something: a prompt without words, a bad effect."""
    prompts = sounds.load_prompts(os.path.join(content, "prompts.txt"))
    problems = []
    for origin, e in described_sounds(content):
        name = e["file"]
        if sounds.kind_of(name, prompts) == "speech":
            continue
        if sounds.is_spoken_name(name):
            problems.append(f"{origin}: {name} is a spoken prompt without a sentence in prompts.txt")
        elif e.get("effect", sounds.effect_for(name)) not in sounds.RECIPES:
            problems.append(f"{origin}: {name}: no effect recipe {e.get('effect')!r}")
    return problems


def scratch(test):
    """An empty folder removed when the test ends."""
    folder = tempfile.mkdtemp(prefix="qb-sounds-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


def fixture(test, descriptions, prompts):
    """A content folder with the given screen descriptions and prompt table."""
    folder = scratch(test)
    os.makedirs(os.path.join(folder, "screens"))
    for name, desc in descriptions.items():
        with open(os.path.join(folder, "screens", name), "w") as f:
            json.dump(desc, f)
    with open(os.path.join(folder, "prompts.txt"), "w") as f:
        f.write(prompts)
    return folder


class Coverage(unittest.TestCase):
    def test_every_listed_sound_has_words_or_an_effect(self):
        self.assertEqual(coverage_problems(os.path.join(ROOT, "content")), [])

    def test_a_new_prompt_without_words_is_caught(self):
        content = fixture(self, {"s.json": {"sounds": ["park/speaking/new.mp3", "park/speaking/old.mp3",
                                                 {"file": "park/boing.mp3", "effect": "boing"}]}},
                          "park/speaking/old.mp3 | Hello! | Hallo! | Salut ! | ¡Hola!\n")
        self.assertEqual(coverage_problems(content), [
            "s.json: park/speaking/new.mp3 is a spoken prompt without a sentence in prompts.txt",
            "s.json: park/boing.mp3: no effect recipe 'boing'"])

    def test_bad_table_lines_are_refused(self):
        four = " | Hi | Hallo | Salut | Hola\n"
        for text in ("a/speaking/x.mp3\n", "a/speaking/x.mp3 |  \n", "a/speaking/x.mp3 | Hi\n",
                     "a/speaking/x.mp3 | Hi | Hallo |  | Hola\n", "a/speaking/x.mp3" + four + "a/speaking/x.mp3" + four):
            with self.subTest(text=text):
                with self.assertRaises(sounds.PromptError):
                    sounds.load_prompts(os.path.join(fixture(self, {}, text), "prompts.txt"))


class Languages(unittest.TestCase):
    def test_every_spoken_file_of_the_pack_is_there_in_every_language(self):
        pack = os.environ.get("QB_CONTENT_DIR")
        if not pack or not os.path.exists(os.path.join(pack, "sounds.txt")):
            self.skipTest("no built pack (QB_CONTENT_DIR)")
        with open(os.path.join(pack, "sounds.txt"), encoding="utf-8") as f:
            listed = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
        english = [path for kind, path in listed if kind == "speech" and not path.startswith("lang/")]
        self.assertGreater(len(english), 60)
        missing = [f"lang/{language}/{path}" for path in english for language in sounds.LANGUAGES[1:]
                   if not os.path.isfile(os.path.join(pack, "lang", language, path))]
        self.assertEqual(missing, [])


class Recipes(unittest.TestCase):
    def test_names_pick_the_effect_they_stand_for(self):
        cases = {
            "selection.mp3": "click", "sounds/selection.mp3": "click",
            "first-day-in-school/selection-dresses.mp3": "click", "completion.mp3": "chime",
            "camera.mp3": "shutter", "invitation-card/Pencil Sounds.mp3": "scribble",
            "first-day-in-school/Pencil Sounds.mp3": "scribble", "Hammer Sounds.mp3": "knock",
            "eating-scene/stove-1.mp3": "sizzle", "eating-scene/pouring-liquid.mp3": "water",
            "birthday-scene/cream-pour.mp3": "water", "room-cleaning/water-clean.mp3": "water",
            "mommy-treatment-scene/stethoscope.wav": "heartbeat", "ex_3.mp3": "sparkle",
            "ex_11.mp3": "sparkle", "expr/exp10.mp3": "sparkle", "allPubSounds/lumora.mp3": "jingle",
            "sounds/mu_2.mp3": "fanfare", "sounds/startSP.mp3": "start",
            "congradulation.mp3": "jingle", "congratulation.mp3": "sparkle",
            "mommy-treatment-scene/WeightMear.mp3": "beeps", "first-day-in-school/3.mp3": "munch",
            "trip-to-zoo/taking-step.mp3": "footsteps", "trip-to-zoo/stamp-apply.mp3": "stamp",
            "vacations-on-mountain/put-in-basket.mp3": "plop", "a-new-scene/whatever.mp3": "pop",
            # words of a folder name do not count: "treatment", "eating", "cleaning"
            "mommy-treatment-scene/baby-appears.mp3": "magic", "eating-scene/put-items-in-basket.mp3": "plop",
            "room-cleaning/join-pieces.wav": "plop", "trip-to-zoo/eat2.mp3": "munch",
        }
        for name, recipe in cases.items():
            with self.subTest(name=name):
                self.assertEqual(sounds.effect_for(name), recipe)
        self.assertEqual(sounds.kind_of("bg.mp3", {}), "music")
        self.assertEqual(sounds.kind_of("success_0.mp3", {"success_0.mp3": {"en": "Super!"}}), "speech")


@unittest.skipUnless(sounds.tool_versions(), "espeak-ng, sox or lame is not installed")
class Generation(unittest.TestCase):
    def run_generator(self, content, out, cache):
        run = subprocess.run([sys.executable, GENERATE, content, out, cache], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_sounds_are_cached_by_what_shapes_them(self):
        content = fixture(self, {"s.json": {"sounds": ["park/speaking/hi.mp3", "ding.wav", {"file": "x.mp3", "seconds": 1}]}},
                          "park/speaking/hi.mp3 | Hello there! | Hallo! | Salut ! | ¡Hola!\n")
        out, cache = scratch(self), scratch(self)
        # the prompt in each of the four languages, and the two effects
        self.assertIn("6 sounds, 6 made", self.run_generator(content, out, cache))
        self.assertIn("6 sounds, 0 made", self.run_generator(content, out, cache))
        with open(os.path.join(content, "prompts.txt"), "w") as f:
            f.write("park/speaking/hi.mp3 | Hello again! | Hallo! | Salut ! | ¡Hola!\n")
        self.assertIn("6 sounds, 1 made", self.run_generator(content, out, cache))
        for language in sounds.LANGUAGES[1:]:
            self.assertTrue(os.path.isfile(os.path.join(out, "lang", language, "sounds", "park", "speaking", "hi.mp3")))
        with open(os.path.join(out, "sounds", "ding.wav"), "rb") as f:
            self.assertEqual(f.read(4), b"RIFF")
        with open(os.path.join(out, "sounds", "park", "speaking", "hi.mp3"), "rb") as f:
            head = f.read(3)
            self.assertTrue(head == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0), head)

    def test_an_unknown_effect_stops_the_build(self):
        content = fixture(self, {"s.json": {"sounds": [{"file": "x.mp3", "effect": "boing"}]}}, "")
        run = subprocess.run([sys.executable, GENERATE, content, scratch(self), scratch(self)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("unknown effect 'boing'", run.stderr)


if __name__ == "__main__":
    unittest.main()
