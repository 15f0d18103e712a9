"""The sounds of the greybox pack: spoken prompts and short synthesised effects.

A sound with a line in the prompt table (content/prompts.txt) is a sentence spoken by espeak-ng,
one for each language of LANGUAGES, each in its own voice;
every other sound is an effect made with sox from a recipe picked by its name (EFFECTS, first
match wins, DEFAULT_EFFECT otherwise); the menu music is a short looping tune. A name ending in
".mp3" is encoded to MP3 by lame, any other name is written as WAV.

Made sounds are kept in a cache folder, keyed by everything that shapes them (the commands with
their sentence or recipe, and the tools' versions), so a pack built again only makes what changed.
Missing tools leave the pack with plain tones (WAV, whatever the name) and a message.
"""
import hashlib
import json
import math
import os
import re
import shutil
import subprocess
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

RATE = 22050  # what every sound of the pack is written at (mono, 16 bit)
OUTPUT = ["-r", str(RATE), "-c", "1", "-b", "16"]
LANGUAGES = ("en", "de", "fr", "es")  # the prompt table's columns, in order
VOICES = {"en": "en-us+f4", "de": "de+f4", "fr": "fr-fr+f4", "es": "es+f4"}


def voice(language):
    """espeak-ng's options for a language: a warm voice, brisk and clear."""
    return ["-v", VOICES[language], "-s", "160", "-p", "62", "-a", "160"]

MP3 = ["--quiet", "-m", "m", "-b", "48"]
# The synthesiser's silence before and after the words, cut (a prompt must end before the next)
TRIM = ["silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse"]
EFFECT_SECONDS = (0.05, 2.9)  # what an entry's "seconds" may ask of an effect (MP3 adds a frame or two)
WORKERS = min(6, os.cpu_count() or 1)  # the machine is shared: a few tool calls at a time


class PromptError(ValueError):
    pass


def load_prompts(path):
    """The prompt table: {sound path: {language: sentence}}. A line is "path | English | German |
    French | Spanish" (the columns of LANGUAGES); # starts a comment."""
    prompts = {}
    if not os.path.exists(path):
        return prompts
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, *sentences = (part.strip() for part in line.split("|"))
            where = f"{os.path.basename(path)} line {number}"
            if not name or len(sentences) != len(LANGUAGES) or not all(sentences):
                raise PromptError(f"{where}: needs 'sound path | " + " | ".join(LANGUAGES) + "', a sentence in each")
            if name in prompts:
                raise PromptError(f"{where}: {name} has a sentence already")
            prompts[name] = dict(zip(LANGUAGES, sentences))
    return prompts


def is_spoken_name(name):
    """A name the game plays as a narrator's prompt: it needs a sentence in the table."""
    return "/speaking/" in f"/{name}"


# --- effect recipes: sox arguments after the synthesiser's input, for a length in seconds -----

def notes(freqs, step, length, voice="pluck", tail=0.3, level=-4):
    """Notes `step` seconds apart, each ringing on, mixed into one clip of `length` seconds."""
    delays = [f"{i * step:g}" for i in range(len(freqs))]
    return (["-c", str(len(freqs))], ["synth", f"{length:g}"] + [a for f in freqs for a in (voice, f"{f:g}")] +
            ["delay"] + delays + ["remix", "-", "trim", "0", f"{length:g}", "fade", "q", "0.003", f"{length:g}",
                                  f"{tail:g}", "norm", str(level)])


def noise(kind, shape, level):
    """A noise texture of the entry's length with soft ends."""
    return lambda s: ([], ["synth", f"{s:g}", kind] + shape +
                      ["fade", "q", "0.02", f"{s:g}", f"{min(0.2, s / 3):g}", "norm", str(level)])


def hit(synth, length, level=-3, gap=0.0):
    """One short struck sound, then `gap` seconds of quiet (a loop then repeats it in time)."""
    return lambda s: ([], ["synth", f"{length:g}"] + synth +
                      ["fade", "q", "0.001", f"{length:g}", f"{length * 0.9:g}", "pad", "0", f"{gap:g}",
                       "norm", str(level)])


def hz(semitones_above_c5):
    return 523.25 * 2 ** (semitones_above_c5 / 12)


TUNE = [0, 2, 4, 2, 0, 4, 7, 4, 5, 4, 2, 4, 0, 2, 0, -5]  # four bars at 120 beats a minute


def tune(s):
    """The menu music: a gentle melody over a bass note per bar, silent at both ends to loop."""
    beat, bass = 0.5, [-24, -19, -17, -24]
    freqs = [hz(n) for n in TUNE] + [hz(b) for b in bass]
    delays = [f"{i * beat:g}" for i in range(len(TUNE))] + [f"{i * 4 * beat:g}" for i in range(len(bass))]
    length = len(TUNE) * beat
    return (["-c", str(len(freqs))], ["synth", f"{length:g}"] + [a for f in freqs for a in ("pluck", f"{f:g}")] +
            ["delay"] + delays + ["remix", "-", "trim", "0", f"{length:g}", "fade", "q", "0.003", f"{length:g}",
                                  "0.25", "norm", "-8"])


def fanfare(number):
    """A short celebration jingle; numbered ones ("mu_2") start on a different note."""
    root = [0, 2, 4, 5, 7][number % 5]
    return lambda s: notes([hz(root + d) for d in (0, 4, 7, 12)], 0.15, 1.3, tail=0.5, level=-5)


EFFECTS = [  # (pattern, recipe): the first pattern found wins; one with a "/" is looked for in the
    # whole path, any other in the file name only (so the folder "room-cleaning" makes no swish)
    (r"selection", "click"),
    (r"completion", "chime"),
    (r"camera", "shutter"),
    (r"pencil", "scribble"),
    (r"stethoscope", "heartbeat"),
    (r"hammer", "knock"),
    (r"stove|fry", "sizzle"),
    (r"pour|water|shower|liquid|drink|sip", "water"),
    (r"^ex_\d+\.", "sparkle"),
    (r"(^|/)expr/exp\d+\.", "sparkle"),
    (r"(^|/)allpubsounds/|lumora", "jingle"),
    (r"^mu_\d+\.", "fanfare"),
    (r"^congradulation\.", "jingle"),  # the finish: its words are the praise
    (r"^congratulation\.", "sparkle"),
    (r"startsp", "start"),
    (r"altrasound|ultrasound", "sonar"),
    (r"weight|height|mear", "beeps"),
    (r"^eat", "munch"),
    (r"^first-day-in-school/\d+\.", "munch"),
    (r"dryer", "whoosh"),
    (r"clean|dust|spider|soap|towel", "swish"),
    (r"stamp", "stamp"),
    (r"step", "footsteps"),
    (r"fish", "splash"),
    (r"appear", "magic"),
    (r"basket|put-in|pack|piece|join|bowl", "plop"),
    (r"^birthday-scene/\d+\.", "plop"),
]
DEFAULT_EFFECT = "pop"

RECIPES = {  # recipe name -> seconds -> (synthesiser input options, sox effects)
    "click": hit(["whitenoise", "band", "3200", "1500"], 0.06, -4),
    "chime": lambda s: notes([hz(7), hz(11), hz(14)], 0.09, 0.9, voice="sine", tail=0.6, level=-5),
    "shutter": lambda s: ([], ["synth", "0.22", "whitenoise", "highpass", "1500", "tremolo", "11", "100",
                               "fade", "q", "0.002", "0.22", "0.06", "norm", "-3"]),
    "scribble": noise("brownnoise", ["band", "2600", "1200", "tremolo", "9", "85"], -8),
    "water": noise("pinknoise", ["band", "900", "700", "tremolo", "5", "45", "reverb", "30"], -9),
    "sizzle": noise("whitenoise", ["highpass", "3000", "tremolo", "23", "60"], -14),
    "knock": hit(["brownnoise", "synth", "0.12", "sine", "mix", "160-60"], 0.12, -3, gap=0.3),
    "heartbeat": lambda s: (["-c", "2"], ["synth", "0.9", "sine", "65", "sine", "55", "fade", "q", "0.005", "0.12", "0.1",
                                          "pad", "0", "0.78", "delay", "0", "0.24", "remix", "-", "trim", "0", "0.9",
                                          "norm", "-3"]),
    "sparkle": lambda s: notes([hz(24), hz(28), hz(31)], 0.12, 0.8, voice="sine", tail=0.6, level=-14),
    "jingle": lambda s: notes([hz(d) for d in (0, 4, 7, 12, 7, 12)], 0.17, 1.5, tail=0.6, level=-4),
    "fanfare": fanfare(0),
    "start": lambda s: notes([hz(0), hz(7), hz(12), hz(16), hz(19)], 0.12, s, tail=min(1.0, s / 2), level=-5),
    "sonar": lambda s: ([], ["synth", "0.25", "sine", "1100", "fade", "q", "0.01", "0.25", "0.22", "pad", "0", "0.55",
                             "reverb", "50", "norm", "-8"]),
    "beeps": lambda s: ([], ["synth", "0.9", "sine", "1000", "synth", "0.9", "square", "amod", "3.3",
                             "fade", "q", "0.005", "0.9", "0.05", "norm", "-10"]),
    "munch": noise("brownnoise", ["band", "700", "500", "tremolo", "6", "100"], -5),
    "whoosh": noise("pinknoise", ["band", "700", "600", "tremolo", "0.8", "40"], -9),
    "swish": noise("pinknoise", ["band", "1500", "1000", "tremolo", "3", "90"], -8),
    "stamp": hit(["brownnoise", "lowpass", "400"], 0.25, -2),
    "footsteps": lambda s: ([], ["synth", "1.0", "brownnoise", "lowpass", "300", "tremolo", "2", "100",
                                 "fade", "q", "0.02", "1.0", "0.2", "norm", "-4"]),
    "splash": hit(["pinknoise", "band", "1200", "800"], 0.45, -5),
    "magic": lambda s: ([], ["synth", "1.4", "sine", "600-2400", "tremolo", "14", "70", "fade", "q", "0.02", "1.4",
                             "0.5", "reverb", "40", "norm", "-8"]),
    "plop": hit(["sine", "700-180"], 0.2, -4),
    "pop": None,  # made per name, below
}
EFFECT_LENGTH = {"scribble": 1.2, "water": 1.5, "sizzle": 2.0, "munch": 0.7, "whoosh": 1.5, "swish": 1.2,
                 "start": 1.5}


MUSIC = r"(^|/)bg\.\w+$|music"  # the menu's background music


def kind_of(name, prompts):
    """"speech" for a sound with a sentence, "music" for the menu music, else "effect"."""
    if name in prompts:
        return "speech"
    return "music" if re.search(MUSIC, name.lower()) else "effect"


def effect_for(name):
    """The recipe name a sound gets from its name."""
    low = name.lower()
    for pattern, recipe in EFFECTS:
        if re.search(pattern, low if "/" in pattern else low.rsplit("/", 1)[-1]):
            return recipe
    return DEFAULT_EFFECT


def effect_args(name, recipe, seconds):
    """The synthesiser options and effects of an effect sound."""
    if recipe == "pop":  # a soft blip whose pitch follows the name, so unknown sounds tell apart
        f = 400 + zlib.crc32(name.encode()) % 500
        return hit(["sine", f"{f}-{f * 1.6:g}"], 0.22, -6)(seconds)
    if recipe == "fanfare":
        digits = re.findall(r"\d+", name)
        return fanfare(int(digits[-1]) if digits else 0)(seconds)
    length = seconds if seconds is not None else EFFECT_LENGTH.get(recipe, 1.0)
    return RECIPES[recipe](min(max(length, EFFECT_SECONDS[0]), EFFECT_SECONDS[1]))


class Sound:
    """One sound to make: its kind ("speech", "effect", "music"), what shapes it, and its encoding."""

    def __init__(self, name, kind, detail, seconds=None, language="en"):
        self.name, self.kind, self.detail = name, kind, detail
        self.mp3 = name.lower().endswith(".mp3")
        if kind == "speech":
            self.steps = [["espeak-ng"] + voice(language) + ["-w", "{raw}", detail],
                          ["sox", "-V1", "{raw}"] + OUTPUT + ["{wav}"] + TRIM + ["pad", "0.05", "0.1", "norm", "-2"]]
        else:
            head, effects = tune(None) if kind == "music" else effect_args(name, detail, seconds)
            # synthesised at 44.1 kHz (pluck needs it), written at RATE
            self.steps = [["sox", "-V1", "-r", "44100"] + head + ["-n"] + OUTPUT + ["{wav}"] + effects]
        if self.mp3:
            self.steps.append(["lame"] + MP3 + ["{wav}", "{out}"])

    def recipe(self):
        """What tells two makings of this sound apart (the pack's same-file check uses it too)."""
        return (self.kind, self.steps)

    def key(self, versions):
        return hashlib.sha256(json.dumps([self.steps, self.mp3, versions]).encode()).hexdigest()[:24]


def tool_versions():
    """The version line of each tool, or None when one of them is not installed."""
    versions = {}
    for tool, flag in (("espeak-ng", "--version"), ("sox", "--version"), ("lame", "--version")):
        if not shutil.which(tool):
            return None
        out = subprocess.run([tool, flag], capture_output=True, text=True).stdout
        versions[tool] = out.strip().splitlines()[0] if out.strip() else "?"
    return versions


class Maker:
    """Makes sounds into the cache folder, a few tool calls at a time, and hands out their bytes."""

    def __init__(self, cache):
        self.cache = cache
        self.versions = tool_versions()
        self.made = 0  # sounds made this run (the rest came from the cache)

    def path(self, sound):
        return os.path.join(self.cache, sound.key(self.versions) + (".mp3" if sound.mp3 else ".wav"))

    def make_all(self, sounds):
        if self.versions is None:
            return
        os.makedirs(self.cache, exist_ok=True)
        todo = {self.path(s): s for s in sounds if not os.path.exists(self.path(s))}
        with ThreadPoolExecutor(WORKERS) as pool:
            for failure in pool.map(self.make, todo.values(), todo.keys()):
                if failure:
                    raise PromptError(failure)
        self.made = len(todo)

    def make(self, sound, target):
        with tempfile.TemporaryDirectory(dir=self.cache) as work:
            names = {k: os.path.join(work, k + ".wav") for k in ("raw", "wav")}
            names["out"] = os.path.join(work, "out.mp3")
            for step in sound.steps:
                run = subprocess.run([a.format(**names) if a in ("{raw}", "{wav}", "{out}") else a for a in step],
                                     capture_output=True, text=True)
                if run.returncode != 0:
                    return f"sound {sound.name}: {step[0]} failed: {run.stderr.strip()[:300]}"
            os.replace(names["out" if sound.mp3 else "wav"], target)  # whole files only in the cache
        return None

    def data(self, sound):
        with open(self.path(sound), "rb") as f:
            return f.read()


def tone(name, seconds, rate=RATE):
    """A plain sine tone in WAV, for a machine without the sound tools; the pitch follows the name."""
    import array
    import io
    import sys
    import wave
    freq = 330 + zlib.crc32(name.encode()) % 660
    n = int(seconds * rate)
    fade = max(1, int(0.01 * rate))
    samples = array.array("h", (int(9000 * math.sin(2 * math.pi * freq * i / rate) * min(1, i / fade, (n - i) / fade))
                                for i in range(n)))
    if sys.byteorder == "big":
        samples.byteswap()
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())
    return buf.getvalue()


def stem_words(name):
    """What a prompt without a sentence says: the words of its file name."""
    return re.sub(r"[-_]+", " ", name.rsplit("/", 1)[-1].rsplit(".", 1)[0]).strip() or "prompt"
