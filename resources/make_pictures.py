#!/usr/bin/python3
"""Draws the built-in pictures: the placeholder, the six prompts and the application icon.

Run by hand, not by the build: the outputs are committed so that building needs no fonts.
Needs Debian's python3 with python3-pil, fonts-dejavu-core (or -extra) and fonts-arphic-uming.

    /usr/bin/python3 resources/make_pictures.py [OUTPUT_DIR]
"""

import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))

SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
SERIF_BOLD_CONDENSED = "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf"
SONG = "/usr/share/fonts/truetype/arphic/uming.ttc"

# Standard 16-colour palette, in the order the prompt pictures store it.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, TEAL, SILVER, GREY = 0, 6, 7, 8

PROMPT_W, PROMPT_H = 303, 85
# Outline corners, inclusive, from the top left.
OUTLINE = (7, 6, 298, 78)
# Line height bounds, and the widest the ink may be, leaving air inside the outline.
TEXT_MIN_H, TEXT_MAX_H = 15, 27
TEXT_MAX_W = OUTLINE[2] - OUTLINE[0] - 1 - 4

# Resource name (lower case) -> (text, font file, preferred face name in a collection).
PROMPTS = {
    "idb_load_prompt_zh_cn": ("选择要提取的文件", SONG, "AR PL UMing CN"),
    "idb_load_prompt_en": ("Select the picture you want to load", SERIF_BOLD, None),
    "idb_load_prompt_zh_tw": ("選擇要提取的圖片", SONG, "AR PL UMing TW"),
    "idb_cover_prompt_zh_cn": ("选择要覆盖的图片", SONG, "AR PL UMing CN"),
    "idb_cover_prompt_en": ("Select the picture you want to cover", SERIF_BOLD, None),
    "idb_cover_prompt_zh_tw": ("選擇要覆蓋的圖片", SONG, "AR PL UMing TW"),
}


def row_stride(width, bpp):
    return (width * bpp + 31) // 32 * 4


def bmp_bytes(width, height, bpp, palette, rows):
    """Uncompressed bottom-up DIB with a 40-byte header; rows are top-down lists of indices."""
    stride = row_stride(width, bpp)
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        if bpp == 8:
            line[:width] = bytes(row)
        elif bpp == 4:
            for x, v in enumerate(row):
                line[x // 2] |= (v & 0x0F) << (4 if x % 2 == 0 else 0)
        else:
            raise ValueError(bpp)
        pixels += line
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(pixels), 2835, 2835,
                       len(palette), 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + pal + bytes(pixels)


def ico_bytes(size, palette, rows, opaque):
    """One 4-bit image with its AND mask; the header height is doubled as the format requires."""
    xor_stride = row_stride(size, 4)
    and_stride = row_stride(size, 1)
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x in range(size):
            line[x // 2] |= (rows[y][x] & 0x0F) << (4 if x % 2 == 0 else 0)
            if not opaque[y][x]:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    image_len = 40 + len(pal) + len(xor) + len(mask)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 0, 0)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, image_len, 6 + 16)
    return header + entry + info + pal + bytes(xor) + bytes(mask)


def load_font(path, size, face_name):
    if face_name is None:
        return ImageFont.truetype(path, size)
    for index in range(8):
        try:
            font = ImageFont.truetype(path, size, index=index)
        except OSError:
            break
        if font.getname()[0] == face_name:
            return font
    raise SystemExit(f"face {face_name!r} not found in {path}")


def render_1bit(text, font):
    """Text in 1 bit with no antialiasing, cropped to its ink."""
    left, top, right, bottom = font.getbbox(text)
    canvas = Image.new("1", (right - left + 4, bottom - top + 4), 0)
    draw = ImageDraw.Draw(canvas)
    draw.fontmode = "1"
    draw.text((2 - left, 2 - top), text, font=font, fill=1)
    box = canvas.getbbox()
    if box is None:
        raise SystemExit(f"nothing drawn for {text!r}")
    return canvas.crop(box)


def fit_text(text, path, face_name):
    """The largest rendering that fits the width, with a line height (ascent plus descent, as a
    font's pixel height is usually given) within the bounds."""
    candidates = [(path, face_name)]
    if path == SERIF_BOLD:
        candidates.append((SERIF_BOLD_CONDENSED, None))
    for font_path, face in candidates:
        for size in range(40, 8, -1):
            font = load_font(font_path, size, face)
            line = sum(font.getmetrics())
            ink = render_1bit(text, font)
            if line > TEXT_MAX_H or ink.height > TEXT_MAX_H or ink.width > TEXT_MAX_W:
                continue
            if line >= TEXT_MIN_H:
                return ink
            break
    raise SystemExit(f"{text!r} does not fit {TEXT_MAX_W} pixels at {TEXT_MIN_H}+ pixels high")


def prompt_rows(text, path, face_name):
    rows = [[SILVER] * PROMPT_W for _ in range(PROMPT_H)]
    left, top, right, bottom = OUTLINE
    for x in range(left, right + 1):
        rows[top][x] = rows[bottom][x] = GREY
    for y in range(top, bottom + 1):
        rows[y][left] = rows[y][right] = GREY
    ink = fit_text(text, path, face_name)
    ox = (PROMPT_W - ink.width) // 2
    oy = (PROMPT_H - ink.height) // 2
    assert left < ox and ox + ink.width - 1 < right and top < oy and oy + ink.height - 1 < bottom
    data = ink.load()
    for y in range(ink.height):
        for x in range(ink.width):
            if data[x, y]:
                rows[oy + y][ox + x] = TEAL
    return rows


def eclipse_rows(width=1024, height=768):
    """Total eclipse: a black moon, a thin bright limb, a corona falling off with streamers."""
    cx, cy = (width - 1) / 2, (height - 1) / 2
    moon = 118.0
    # Streamers: (angle in degrees from the right, counter-clockwise; angular width; strength;
    # reach in moon radii). Fixed so every run gives the same picture.
    streamers = [
        (12, 9, 1.6, 3.2), (35, 5, 0.7, 1.9), (168, 10, 1.5, 3.0), (195, 6, 0.9, 2.2),
        (78, 4, 0.45, 1.4), (262, 4, 0.4, 1.3), (-20, 7, 1.1, 2.6), (145, 5, 0.6, 1.8),
        (318, 3, 0.35, 1.5), (110, 3, 0.3, 1.2),
    ]
    streamers = [(math.radians(a), math.radians(w), s, reach) for a, w, s, reach in streamers]
    rows = []
    for y in range(height):
        dy = cy - y
        row = bytearray(width)
        for x in range(width):
            dx = x - cx
            r = math.hypot(dx, dy)
            if r < moon - 1.0:
                continue
            rho = r / moon
            theta = math.atan2(dy, dx)
            # Slightly oblate, as the corona near solar minimum is stretched along the equator.
            flatten = 1.0 + 0.35 * math.cos(theta) ** 2
            corona = 0.95 * rho ** -7.0 + 0.55 * (rho ** -3.2) * flatten
            for angle, spread, strength, reach in streamers:
                d = (theta - angle + math.pi) % (2 * math.pi) - math.pi
                # Streamers narrow outwards and fade beyond their reach.
                w = spread * (1.0 + 0.8 / rho)
                corona += strength * 0.45 * math.exp(-(d / w) ** 2) * rho ** -2.2 * math.exp(
                    -max(0.0, rho - 1.0) / reach)
            corona *= 1.0 + 0.06 * math.sin(23 * theta) * math.sin(7 * theta)
            v = 255.0 * min(1.0, corona * 1.05) - 3.0
            # Soft limb: the moon's edge is a pixel wide.
            edge = min(1.0, max(0.0, r - (moon - 1.0)))
            row[x] = max(0, min(255, int(round(v * edge))))
        rows.append(row)
    return rows


ICON = [
    ".......XX.......",
    "......XXXX......",
    "......XXXX......",
    ".......XX.......",
    "................",
    ".....X....X.....",
    ".....XX..XX.....",
    "......XXXX......",
    "................",
    "...X........X...",
    "...XX......XX...",
    "....XXXXXXXX....",
    "................",
    ".X............X.",
    ".XX..........XX.",
    "..XXXXXXXXXXXX..",
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    for name, (text, path, face) in PROMPTS.items():
        write(name + ".bmp", bmp_bytes(PROMPT_W, PROMPT_H, 4, PALETTE16, prompt_rows(text, path, face)))

    greys = [(i, i, i) for i in range(256)]
    write("placeholder.bmp", bmp_bytes(1024, 768, 8, greys, eclipse_rows()))

    opaque = [[c == "X" for c in line] for line in ICON]
    write("app.ico", ico_bytes(16, PALETTE16, [[BLACK] * 16 for _ in ICON], opaque))


if __name__ == "__main__":
    main()
