"""Greybox pictures: PNG files written with zlib, boxes with their name on them, round dots."""
import struct
import zlib

# 5x7 capitals, digits, a little punctuation and two arrow heads (up, down); lower case is drawn in
# capitals.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001",
    "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110",
    "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110",
    "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001",
    "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001",
    "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110",
    "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101",
    "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110",
    "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110",
    "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010",
    "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 10001 01010 00100 00100 00100",
    "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110",
    "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111",
    "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010",
    "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110",
    "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110",
    "9": "01110 10001 10001 01111 00001 00010 01100",
    " ": "00000 00000 00000 00000 00000 00000 00000",
    ".": "00000 00000 00000 00000 00000 01100 01100",
    ",": "00000 00000 00000 00000 01100 00100 01000",
    "-": "00000 00000 00000 11111 00000 00000 00000",
    "_": "00000 00000 00000 00000 00000 00000 11111",
    "/": "00001 00001 00010 00100 01000 10000 10000",
    ":": "00000 01100 01100 00000 01100 01100 00000",
    "!": "00100 00100 00100 00100 00100 00000 00100",
    "?": "01110 10001 00001 00010 00100 00000 00100",
    "+": "00000 00100 00100 11111 00100 00100 00000",
    "(": "00010 00100 01000 01000 01000 00100 00010",
    ")": "01000 00100 00010 00010 00010 00100 01000",
    "'": "00100 00100 01000 00000 00000 00000 00000",
    "&": "01100 10010 10100 01000 10101 10010 01101",
    "\u25b2": "00100 00100 01110 01110 11111 11111 00000",
    "\u25bc": "00000 11111 11111 01110 01110 00100 00100",
}
GLYPH_ROWS = {ch: [row for row in rows.split()] for ch, rows in GLYPHS.items()}

# Box colours picked by name when a description gives none.
PALETTE = ["#5b8def", "#e8735a", "#58b368", "#c77dd7", "#f0b23e", "#4bb8c4",
           "#e35d8f", "#8a9a5b", "#7f7fd5", "#d98c4a", "#3f9e8f", "#b05f6d"]


def parse_colour(text):
    """'#rrggbb' -> (r, g, b)."""
    if not (isinstance(text, str) and len(text) == 7 and text[0] == "#"):
        raise ValueError(f"colour {text!r} should be '#rrggbb'")
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def colour_for(name):
    return parse_colour(PALETTE[zlib.crc32(name.encode()) % len(PALETTE)])


def png_bytes(w, h, rgba):
    """PNG file bytes of straight RGBA8 pixels, rows top to bottom."""
    stride = w * 4
    raw = b"".join(b"\x00" + rgba[y * stride:(y + 1) * stride] for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0), alpha=255):
        self.w, self.h = w, h
        self.px = bytearray(bytes((*colour, alpha)) * (w * h))

    def rect(self, x, y, w, h, colour, alpha=255):
        """Fills a rectangle (top-left origin), clipped to the canvas."""
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, self.w), min(y + h, self.h)
        if x0 >= x1 or y0 >= y1:
            return
        row = bytes((*colour, alpha)) * (x1 - x0)
        for yy in range(y0, y1):
            off = (yy * self.w + x0) * 4
            self.px[off:off + len(row)] = row

    def text(self, s, colour, max_w, max_h):
        """Draws s centred, as large as fits in max_w x max_h (at least 1 px a dot, cut when longer);
        a newline starts another line, each centred, one dot-row and a gap below the one before."""
        lines = s.upper().split("\n")
        longest = max(len(line) for line in lines)
        rows = 9 * len(lines) - 2
        scale = max(1, min(max_w // max(1, 6 * longest - 1), max_h // rows))
        fit = max(1, (max_w + scale) // (6 * scale))
        y = (self.h - rows * scale) // 2
        for line in lines:
            line = line[:fit]
            x = (self.w - (6 * len(line) - 1) * scale) // 2
            for ch in line:
                for r, bits in enumerate(GLYPH_ROWS.get(ch, GLYPH_ROWS["?"])):
                    for c, bit in enumerate(bits):
                        if bit == "1":
                            self.rect(x + c * scale, y + r * scale, scale, scale, colour)
                x += 6 * scale
            y += 9 * scale

    def png(self):
        return png_bytes(self.w, self.h, bytes(self.px))


def box(w, h, fill, label):
    """A box of the fill colour with a darker border and the label on it; a plain fill without label."""
    c = Canvas(w, h, fill)
    if label:
        edge = tuple(v * 3 // 5 for v in fill)
        t = max(1, min(4, min(w, h) // 30))
        for rect in ((0, 0, w, t), (0, h - t, w, t), (0, 0, t, h), (w - t, 0, t, h)):
            c.rect(*rect, edge)
        light = fill[0] * 299 + fill[1] * 587 + fill[2] * 114 > 150000
        c.text(label, (20, 20, 20) if light else (250, 250, 250), int(w * 0.86), int(h * 0.5))
    return c.png()


def hand(w, h, fill):
    """A hand pointing up with its index finger (the fingertip at the top, 30 % from the left), in
    the fill colour with a dark outline, on a transparent picture: the idle hint's hand."""
    def rounded(x, y, x0, y0, x1, y1, r):  # signed distance to a rounded rectangle
        cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
        return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r

    def circle(x, y, cx, cy, r):
        return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r

    sx, sy = w / 90, h / 120
    edge = tuple(v * 2 // 5 for v in fill)
    t = max(2, round(3 * min(sx, sy)))
    px = bytearray()
    for yy in range(h):
        for xx in range(w):
            x, y = (xx + 0.5) / sx, (yy + 0.5) / sy
            d = min(rounded(x, y, 17, 1, 38, 72, 10.5),  # the index finger
                    rounded(x, y, 12, 50, 80, 118, 16),  # the palm
                    circle(x, y, 48, 57, 10), circle(x, y, 63, 59, 10), circle(x, y, 75, 64, 8),  # curled fingers
                    circle(x, y, 12, 82, 12))  # the thumb
            d *= min(sx, sy)
            px += bytes((*fill, 255)) if d <= -t else bytes((*edge, 255)) if d <= 0 else bytes((0, 0, 0, 0))
    return png_bytes(w, h, bytes(px))


def dot(size, colour=(255, 255, 255)):
    """A soft round dot (particle texture): opaque centre fading out at the rim."""
    px = bytearray()
    r = size / 2
    for y in range(size):
        for x in range(size):
            d = ((x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2) ** 0.5 / r
            px += bytes((*colour, max(0, min(255, int(255 * (1 - d) * 1.6)))))
    return png_bytes(size, size, bytes(px))
