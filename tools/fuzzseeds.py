#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets that read files (tests/fuzz/<target>/) from the
greybox pack of a build, cut to the fuzz runs' input length (4096 bytes), plus the few kinds of
file the pack has none of: PNGs of the other colour types, bit depths, filters and interlacing
(the libspng path), a JPEG, a settings database.

Usage: tools/fuzzseeds.py [BUILD_DIR]   (default build; the font seed needs fontTools)
"""
import ctypes
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACK = os.path.join(ROOT, sys.argv[1] if len(sys.argv) > 1 else "build", "content")
OUT = os.path.join(ROOT, "tests", "fuzz")
MAX_LEN = 4096


def put(target, name, data):
    os.makedirs(os.path.join(OUT, target), exist_ok=True)
    with open(os.path.join(OUT, target, name), "wb") as f:
        f.write(data[:MAX_LEN])


def pack(path):
    with open(os.path.join(PACK, path), "rb") as f:
        return f.read()


def png(w, h, colour, depth, rows, extra=b"", interlace=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def filtered(w, h, channels, filters):
    """Rows of a gradient, each with the next filter of the list (the bytes are taken as filtered)."""
    out = b""
    for y in range(h):
        out += bytes([filters[y % len(filters)]]) + bytes((x * 7 + y * 13) % 256 for x in range(w * channels))
    return out


def pictures():
    for name in ["scenes/mainScene/lenz.png", "scenes/CallingFreind/eyelens.png",
                 "scenes/GamePlaySceneBabyTreatment/needle.png", "scenes/GamePlaySceneVecation/lake.png"]:
        put("picture", os.path.basename(name), pack(name))
        put("picture_chunks", os.path.basename(name), pack(name))
    made = {
        "rgb-filters.png": png(12, 10, 2, 8, filtered(12, 10, 3, [0, 1, 2, 3, 4])),
        "rgba-filters.png": png(9, 10, 6, 8, filtered(9, 10, 4, [4, 3, 2, 1, 0])),
        "grey.png": png(8, 8, 0, 8, filtered(8, 8, 1, [0, 1])),
        "grey16-alpha.png": png(4, 4, 4, 16, filtered(4, 4, 4, [2])),
        "palette-trns.png": png(8, 4, 3, 4, b"".join(b"\x00" + bytes([0x01, 0x23, 0x45, 0x67]) for _ in range(4)),
                                extra=b"".join([
                                    struct.pack(">I", 24) + b"PLTE" + bytes(range(24)) +
                                    struct.pack(">I", zlib.crc32(b"PLTE" + bytes(range(24)))),
                                    struct.pack(">I", 3) + b"tRNS" + b"\x00\x80\xff" +
                                    struct.pack(">I", zlib.crc32(b"tRNS\x00\x80\xff"))])),
        "interlaced.png": png(8, 8, 6, 8, bytes(15 * 4 + 15 * 4) + filtered(8, 8, 4, [1]), interlace=1),
    }
    for name, data in made.items():
        put("picture", name, data)
        put("picture_chunks", name, data)
    put("picture", "photo.jpg", jpeg())


def jpeg():
    """A small JPEG through SDL_image (as the game's own tests make them)."""
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    img = ctypes.CDLL("libSDL2_image-2.0.so.0")
    sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.c_void_p
    surface = sdl.SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, 376840196)  # SDL_PIXELFORMAT_RGBA32
    sdl.SDL_FillRect(ctypes.c_void_p(surface), None, ctypes.c_uint32(0xFF3264C8))
    path = os.path.join(OUT, "photo.jpg.tmp")
    img.IMG_SaveJPG(ctypes.c_void_p(surface), path.encode(), 80)
    sdl.SDL_FreeSurface(ctypes.c_void_p(surface))
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def sounds():
    for name in ["sounds/selection.mp3", "sounds/bg.mp3", "sounds/mommy-treatment-scene/stethoscope.wav"]:
        put("sound", os.path.basename(name), pack(name))
    # An ID3 tag in front of the frames, as many encoders write.
    frames = pack("sounds/selection.mp3")
    tag = b"ID3\x03\x00\x00\x00\x00\x00\x0a" + b"\x00" * 10
    put("sound", "tagged.mp3", tag + frames)


def settings():
    path = os.path.join(OUT, "settings.tmp")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size=512")
    db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) WITHOUT ROWID")
    rows = [("touchState", "bool", 1), ("soundState", "bool", 1), ("totalCoins", "int", 20),
            ("volume", "float", 0.5), ("rulesMetaResponce", "string", "NULL"), ("scene_0", "bool", 1)]
    db.executemany("INSERT INTO settings VALUES (?, ?, ?)", rows)
    db.commit()
    db.execute("VACUUM")
    db.close()
    with open(path, "rb") as f:
        put("settings_file", "launch.db", f.read())
    os.remove(path)


def scenes():
    for name in ["scenes/levelUpMenu.csb", "scenes/exitMenuPort.csb", "scenes/mainAdPort.csb",
                 "scenes/S9_fishingLayer.csb", "Armatures/Skel_CallingGirl.csb", "scenes/NewLayerPopup.csb"]:
        put("scene_draw", os.path.basename(name), pack(name))


def fonts():
    """The pack's font cut down to the glyphs the target sets (fontTools' subsetter)."""
    out = os.path.join(OUT, "font", "small.ttf")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    try:
        subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", os.path.join(PACK, "misc/fonts/ARLRDBD_0.TTF"),
                        "--text=Quill 12ab\u00e9x", "--no-hinting", "--name-IDs=",
                        "--drop-tables+=GPOS,GSUB,GDEF,kern,FFTM", "--output-file=" + out], check=True)
    except (OSError, subprocess.CalledProcessError):
        print("fuzzseeds: fontTools is not available; the font seed is left as it is", file=sys.stderr)


if __name__ == "__main__":
    pictures()
    sounds()
    settings()
    scenes()
    fonts()
