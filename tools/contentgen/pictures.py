"""Greybox pictures, painted with Pillow: rounded boxes with their name written on them in a real
font (anti-aliased, wrapped to the box), faces with two eyes and a smile, the eyes' pupils and
whites, round dots for particles, and plain PNG files from pixels.

Text sizes are in design pixels: every label is written at one size for its kind of thing (a thing
the child meets, or a big piece of scenery), its capitals at least MIN_CAPITALS high on the screen;
the caller gives the scale the picture is shown at. A label that does not fit its box at that size,
wrapped at its spaces, raises LabelError.
"""
import io
import os
import zlib

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:  # the build says what to install
    Image = ImageDraw = ImageFont = None

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
CAPITALS = 0.729  # DejaVu Sans Condensed Bold: the capitals' height in ems
MIN_CAPITALS = 14  # design pixels
THING_TEXT = 20  # the font size of a thing's label, in design pixels (capitals 14.6 px)
SCENERY_TEXT = 36  # a big piece of scenery's label (a box at least SCENERY_SIDE on both sides)
SCENERY_SIDE = 160

# Box colours picked by name when a description gives none.
PALETTE = ["#5b8def", "#e8735a", "#58b368", "#c77dd7", "#f0b23e", "#4bb8c4",
           "#e35d8f", "#8a9a5b", "#7f7fd5", "#d98c4a", "#3f9e8f", "#b05f6d"]


class LabelError(ValueError):
    pass


def available():
    """Whether the painter (Pillow, python3-pil) and its font (fonts-dejavu-core) are installed."""
    return Image is not None and os.path.exists(FONT)


def parse_colour(text):
    """'#rrggbb' -> (r, g, b)."""
    if not (isinstance(text, str) and len(text) == 7 and text[0] == "#"):
        raise ValueError(f"colour {text!r} should be '#rrggbb'")
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def colour_for(name):
    return parse_colour(PALETTE[zlib.crc32(name.encode()) % len(PALETTE)])


def _png(image):
    out = io.BytesIO()
    image.save(out, format="PNG", compress_level=6)
    return out.getvalue()


def png_bytes(w, h, rgba):
    """PNG file bytes of straight RGBA8 pixels, rows top to bottom."""
    return _png(Image.frombytes("RGBA", (w, h), bytes(rgba)))


_fonts = {}


def font(px):
    if px not in _fonts:
        _fonts[px] = ImageFont.truetype(FONT, px)
    return _fonts[px]


def text_size(w, h, scale=1.0, label=None, look="box"):
    """The font size (picture pixels) of a label on a box of w x h shown at `scale`: the scenery's
    size on a big box where the label fits at it across the middle, else a thing's."""
    if label and look not in ("top", "bubble") and min(w, h) * scale >= SCENERY_SIDE:
        px = max(1, round(SCENERY_TEXT / scale))
        if layout(label, frame(w, h)[2], px):
            return px
    return max(1, round(THING_TEXT / scale))


def lettering(label):
    """What is written: the label as given, each line starting with a capital."""
    return "\n".join(line[:1].upper() + line[1:] for line in label.split("\n"))


def wrap(label, px, width):
    """The label's lines at font size px within `width` pixels (at its spaces and newlines), or None."""
    f = font(px)
    lines = []
    for paragraph in lettering(label).split("\n"):
        line = ""
        for word in paragraph.split():
            trial = f"{line} {word}" if line else word
            if f.getlength(trial) <= width:
                line = trial
            elif f.getlength(word) <= width and line:
                lines.append(line)
                line = word
            else:
                return None
        lines.append(line)
    return lines


def edge_of(fill):
    return tuple(v * 3 // 5 for v in fill)


def ink_for(fill):
    light = fill[0] * 299 + fill[1] * 587 + fill[2] * 114 > 150000
    return (25, 25, 35) if light else (250, 250, 250)


def frame(w, h):
    """The border width, corner radius and the text area (x0, y0, x1, y1) of a w x h box."""
    t = max(2, min(4, min(w, h) // 24))
    pad = t + 1
    return t, max(2, min(14, min(w, h) // 5)), (pad, pad, w - pad, h - pad)


def layout(label, area, px):
    """The label's lines and line step in the area at font size px, or None when it does not fit."""
    x0, y0, x1, y1 = area
    lines = wrap(label, px, x1 - x0)
    step = round(px * 1.15)
    if lines is None or step * len(lines) - (step - px) > (y1 - y0):
        return None
    return lines, step


def text_area(w, h, px, look):
    """Where a box of that look writes its label."""
    x0, y0, x1, y1 = frame(w, h)[2]
    if look == "top":
        return x0, y0, x1, y0 + round(px * 1.3)
    if look == "bubble":
        return x0, y0, x1, y1 - min(h // 4, 18)
    return x0, y0, x1, y1


def label_problem(w, h, fill, label, scale=1.0, look="box"):
    """Why the label cannot be written on a w x h box of that look shown at `scale`, or None."""
    if look in ("dots", "glow"):
        return None
    px = text_size(w, h, scale, label, look)
    across = text_area(w, h, px, look)
    fits = layout(label, across, px) is not None
    if not fits and h > w and look in ("box", "scenery", "place"):
        fits = layout(label, frame(h, w)[2], px) is not None
    if not fits:
        return (f"{label!r} does not fit {w} x {h} at {px} px (capitals {px * CAPITALS * scale:.1f} design px; "
                f"make the box bigger or the label shorter)")
    return None


def write(draw, label, area, px, ink):
    """The label centred in the area (x0, y0, x1, y1), wrapped; LabelError when it does not fit."""
    x0, y0, x1, y1 = area
    fitted = layout(label, area, px)
    if fitted is None:
        raise LabelError(f"label {label!r} does not fit {x1 - x0} x {y1 - y0} px at {px} px")
    lines, step = fitted
    f = font(px)
    y = (y0 + y1) / 2 - (step * len(lines) - (step - px)) / 2
    for line in lines:
        draw.text(((x0 + x1) / 2, y + px * 0.5), line, font=f, fill=ink, anchor="mm")
        y += step


LOOKS = ("box", "top", "scenery", "text", "bubble", "place", "dots", "glow")


def box(w, h, fill, label, scale=1.0, look="box"):
    """A picture of w x h with the label on it, by its look:

    - box: a rounded box of the fill colour with a darker border, as a thing the child can touch;
    - top: the same with its label along the top (a thing with parts drawn over its middle);
    - scenery: a rounded flat shape without a border, a thing that is only there to be seen;
    - text: the lettering alone (ink for the fill colour it is written over);
    - bubble: a speech bubble, white with a tail;
    - place: a faint dashed outline of the fill colour, where something is to be put or rubbed;
    - dots: round dots of the fill colour scattered over the box (foam, drops), see-through between;
    - glow: a soft round light of the fill colour, fading out to the rim.

    Without a label: a plain fill (backgrounds, bands, flat shapes; a place's outline)."""
    if look == "dots":
        return _png(dots(w, h, fill))
    if look == "glow":
        return glow(w, h, fill)
    if not label and look != "place":
        return _png(Image.new("RGBA", (w, h), (*fill, 255)))
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    t, radius, _ = frame(w, h)
    px = text_size(w, h, scale, label, look)
    area = text_area(w, h, px, look)
    ink = ink_for(fill)
    if look in ("box", "top"):
        draw.rounded_rectangle((0, 0, w - 1, h - 1), radius, fill=(*fill, 255), outline=(*edge_of(fill), 255),
                               width=t)
    elif look == "scenery":
        draw.rounded_rectangle((0, 0, w - 1, h - 1), radius, fill=(*fill, 255))
    elif look == "bubble":
        tail = min(h // 4, 18)
        draw.rounded_rectangle((0, 0, w - 1, h - 1 - tail), radius * 2, fill=(255, 255, 255, 255),
                               outline=(150, 150, 160, 255), width=2)
        draw.polygon([(w * 0.18, h - 2 - tail), (w * 0.3, h - 2 - tail), (w * 0.14, h - 1)], fill=(255, 255, 255, 255),
                     outline=(150, 150, 160, 255))
        draw.line([(w * 0.18 + 1, h - 2 - tail), (w * 0.3 - 1, h - 2 - tail)], fill=(255, 255, 255, 255), width=3)
        ink = (40, 40, 50)
    elif look == "place":
        draw.rounded_rectangle((0, 0, w - 1, h - 1), radius, fill=(*fill, 60))
        dash, gap = 10, 7
        edge = (*edge_of(fill), 200)
        for x0, y0, x1, y1 in ((0, 0, w - 1, 0), (0, h - 1, w - 1, h - 1), (0, 0, 0, h - 1), (w - 1, 0, w - 1, h - 1)):
            length = max(x1 - x0, y1 - y0)
            for a in range(0, length, dash + gap):
                b = min(length, a + dash)
                if x0 == x1:
                    draw.line([(x0, y0 + a), (x0, y0 + b)], fill=edge, width=t)
                else:
                    draw.line([(x0 + a, y0), (x0 + b, y0)], fill=edge, width=t)
        ink = edge_of(fill)
    if not label:
        return _png(image)
    if layout(label, area, px) is not None or not (h > w and look in ("box", "scenery", "place")):
        write(draw, label, area, px, ink)
        return _png(image)
    text = Image.new("RGBA", (h, w), (0, 0, 0, 0))
    write(ImageDraw.Draw(text), label, frame(h, w)[2], px, ink)
    image.alpha_composite(text.rotate(90, expand=True))
    return _png(image)


def dots(w, h, fill):
    """Dots of the fill colour, from small to big, in a fixed scatter over w x h."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    r = max(4, min(w, h) // 9)
    for i in range(int(w * h / (r * r * 2.2))):
        x = (i * 0.618034 % 1) * w
        y = ((i * 0.7548776 + 0.31) % 1) * h
        rr = r * (0.6 + 0.5 * ((i * 0.5698403) % 1))
        x, y = min(max(x, rr), w - rr), min(max(y, rr), h - rr)
        draw.ellipse((x - rr, y - rr, x + rr, y + rr), fill=(*fill, 215), outline=(*edge_of(fill), 120))
    return image


def face(w, h, fill, eyes, radius, pupils=(True, True), smile=True):
    """A head: a round face with two eyes (centres in picture pixels, top-left origin) and a pupil
    in each eye whose moving lens does not draw one, rosy cheeks and a smile (unless the head has
    moving lips of its own)."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    t = max(2, min(w, h) // 36)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), min(w, h) // 3, fill=(*fill, 255),
                           outline=(*edge_of(fill), 255), width=t)
    r = radius
    for (ex, ey), pupil in zip(eyes, pupils):
        draw.ellipse((ex - r, ey - r * 0.85, ex + r, ey + r * 0.85), fill=(255, 255, 255, 255),
                     outline=(90, 70, 60, 255), width=max(1, t // 2))
        if pupil:
            p = r * 0.5
            draw.ellipse((ex - p, ey - p, ex + p, ey + p), fill=(34, 34, 34, 255))
    cy = max(ey for _, ey in eyes) + r * 1.5
    for ex, _ in eyes:
        draw.ellipse((ex - r * 0.7, cy - r * 0.35, ex + r * 0.7, cy + r * 0.35), fill=(240, 140, 140, 140))
    if smile:
        mx, mw = w / 2, w * 0.2
        draw.arc((mx - mw, cy - mw * 0.9, mx + mw, cy + mw * 0.6), 20, 160, fill=(150, 60, 70, 255),
                 width=max(2, t))
    return _png(image)


def eye(w, h, colour, outline=None, shown=True):
    """An eye node's picture: a pupil (two thirds of the picture's height) or, with an outline, an
    eye's white; transparent where the face paints its eyes itself."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if shown:
        rx, ry = (w / 2, h / 2) if outline else (h / 3, h / 3)
        ImageDraw.Draw(image).ellipse((w / 2 - rx, h / 2 - ry, w / 2 + rx - 1, h / 2 + ry - 1), fill=(*colour, 255),
                                      outline=(*outline, 255) if outline else None, width=1)
    return _png(image)


def sheet(parts, w, h):
    """Sprite-sheet frames side by side on a transparent picture, each a box with its name."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for x, fw, fh, fill, label in parts:
        image.paste(Image.open(io.BytesIO(box(fw, fh, fill, label))), (x, 0))
    return _png(image)


def glow(w, h, colour):
    """A soft light: opaque at the middle, fading out to the rim of the ellipse within w x h."""
    px = bytearray()
    for y in range(h):
        for x in range(w):
            d = (((x + 0.5) / w * 2 - 1) ** 2 + ((y + 0.5) / h * 2 - 1) ** 2) ** 0.5
            px += bytes((*colour, max(0, min(255, int(230 * (1 - d) ** 1.5)))) if d < 1 else (0, 0, 0, 0))
    return png_bytes(w, h, px)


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
    return png_bytes(size, size, px)
