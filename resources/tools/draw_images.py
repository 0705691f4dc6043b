#!/usr/bin/python3
"""Draws Quillet's pictures: logos, icons and the splash pictures.

Run with Debian's Python and python3-pil from the repository root:
    /usr/bin/python3 resources/tools/draw_images.py
Fonts: DejaVu (fonts-dejavu-core). The outputs are committed.
"""
import math
import os
from PIL import Image, ImageDraw, ImageFont

TEAL = (0, 128, 128)
DARK = (0, 48, 64)
AMBER = (232, 150, 30)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def quill(draw, cx, cy, size, colour=TEAL):
    """A stylised quill: a leaf-shaped vane with a nib line."""
    pts = []
    for i in range(0, 181, 10):
        t = math.radians(i)
        pts.append((cx + math.cos(t) * size * 0.25, cy - math.sin(t) * size * 0.5))
    vane = [(cx - size * 0.25, cy), (cx, cy - size * 0.5), (cx + size * 0.25, cy),
            (cx, cy + size * 0.45)]
    draw.polygon(vane, fill=colour)
    draw.line([(cx, cy - size * 0.4), (cx, cy + size * 0.5)], fill=(255, 255, 255), width=max(1, size // 16))


def logo(width, height, text_size, path):
    img = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    quill(d, height // 2, height // 2, height - 4)
    f = ImageFont.truetype(FONT, text_size)
    d.text((height + 2, (height - text_size) // 2 - 1), "Quillet", font=f, fill=DARK)
    img.save(path)


def icon(size, path):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([1, 1, size - 2, size - 2], radius=size // 6, fill=TEAL)
    quill(d, size // 2, size // 2, int(size * 0.8), colour=(255, 255, 255))
    img.save(path)


def engine_logo(label, colour, path):
    img = Image.new("RGBA", (150, 50), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([4, 5, 44, 45], fill=colour)
    d.polygon([(24, 12), (34, 32), (24, 40), (14, 32)], fill=(255, 255, 255))
    f = ImageFont.truetype(FONT, 17)
    d.text((52, 14), label, font=f, fill=DARK)
    img.save(path)


def cylinder(d, x, y, w, h, colour):
    d.rectangle([x, y + 6, x + w, y + h - 6], fill=colour)
    d.ellipse([x, y + h - 12, x + w, y + h], fill=colour)
    d.ellipse([x, y, x + w, y + 12], fill=tuple(min(255, c + 50) for c in colour))


def welcome(path):
    img = Image.new("RGBA", (240, 90), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    cylinder(d, 8, 10, 50, 70, TEAL)
    for i in range(3):
        d.line([(70 + i * 8, 45), (150 + i * 8, 45)], fill=AMBER, width=3)
    f = ImageFont.truetype(FONT, 16)
    d.text((96, 56), "Trabalhando", font=f, fill=DARK)
    img.save(path)


def working_gif(path):
    frames = []
    for k in range(12):
        img = Image.new("RGB", (64, 64), (236, 244, 244))
        d = ImageDraw.Draw(img)
        for i in range(12):
            a = math.radians(i * 30)
            shade = 210 - ((i - k) % 12) * 16
            col = (0, max(40, shade // 2 + 40), max(40, shade // 2 + 40))
            x, y = 32 + math.cos(a) * 22, 32 + math.sin(a) * 22
            d.ellipse([x - 4, y - 4, x + 4, y + 4], fill=col)
        frames.append(img)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=80, loop=0)


def action_base(colour):
    img = Image.new("RGBA", (128, 128), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([6, 6, 121, 121], radius=20, fill=colour)
    return img, d


def action_picture(kind, path):
    """The action pictures of the main window (128 by 128)."""
    white = (255, 255, 255)
    if kind == "ini":
        img, d = action_base(TEAL)
        d.rectangle([34, 24, 94, 104], fill=white)
        for i, w in enumerate((44, 30, 40, 24, 36)):
            d.line([(42, 38 + i * 13), (42 + w, 38 + i * 13)], fill=DARK, width=4)
    elif kind == "script":
        img, d = action_base(DARK)
        cylinder(d, 24, 30, 48, 66, TEAL)
        f = ImageFont.truetype(FONT, 26)
        d.text((70, 66), "SQL", font=f, fill=AMBER)
    elif kind == "notes":
        img, d = action_base(AMBER)
        d.polygon([(30, 22), (86, 22), (100, 36), (100, 106), (30, 106)], fill=white)
        for i in range(5):
            d.line([(40, 44 + i * 12), (88, 44 + i * 12)], fill=DARK, width=3)
    elif kind == "users":
        img, d = action_base((40, 90, 150))
        for cx, cy, r in ((48, 48, 15), (82, 52, 13)):
            d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=white)
            d.pieslice([cx - 2 * r, cy + r + 4, cx + 2 * r, cy + 5 * r], 180, 360, fill=white)
    elif kind == "monitor":
        img, d = action_base((150, 45, 45))
        d.rounded_rectangle([20, 28, 108, 92], radius=6, fill=white)
        pulse = [(26, 64), (44, 64), (52, 44), (62, 82), (72, 52), (80, 64), (102, 64)]
        d.line(pulse, fill=(150, 45, 45), width=5, joint="curve")
        d.rectangle([56, 92, 72, 102], fill=white)
        d.rectangle([40, 100, 88, 106], fill=white)
    elif kind == "compare":
        img, d = action_base((70, 110, 60))
        cylinder(d, 14, 34, 38, 56, white)
        cylinder(d, 76, 34, 38, 56, white)
        d.line([(56, 54), (72, 54)], fill=AMBER, width=5)
        d.polygon([(72, 46), (82, 54), (72, 62)], fill=AMBER)
        d.line([(56, 74), (72, 74)], fill=AMBER, width=5)
        d.polygon([(56, 66), (46, 74), (56, 82)], fill=AMBER)
    else:
        img, d = action_base((90, 90, 100))
        cx, cy = 64, 64
        for i in range(8):
            a = math.radians(i * 45)
            x, y = cx + math.cos(a) * 34, cy + math.sin(a) * 34
            d.ellipse([x - 11, y - 11, x + 11, y + 11], fill=white)
        d.ellipse([cx - 30, cy - 30, cx + 30, cy + 30], fill=white)
        d.ellipse([cx - 12, cy - 12, cx + 12, cy + 12], fill=(90, 90, 100))
    img.save(path)


def indicator(look, path):
    """The connection indicator: a plug on grey, green or red (48 by 48)."""
    colours = {"disconnected": (150, 150, 150), "connected": (40, 160, 70), "failed": (200, 40, 40)}
    img = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([2, 2, 45, 45], fill=colours[look])
    d.rectangle([16, 18, 32, 30], fill=(255, 255, 255))
    d.line([(20, 10), (20, 18)], fill=(255, 255, 255), width=3)
    d.line([(28, 10), (28, 18)], fill=(255, 255, 255), width=3)
    d.line([(24, 30), (24, 39)], fill=(255, 255, 255), width=3)
    if look == "failed":
        d.line([(10, 38), (38, 10)], fill=(255, 255, 255), width=3)
    img.save(path)


HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def hicolor_icons():
    """The desktop icon at the usual sizes of the hicolor theme."""
    for size in HICOLOR_SIZES:
        folder = "resources/icons/hicolor/%dx%d/apps" % (size, size)
        os.makedirs(folder, exist_ok=True)
        icon(size, folder + "/quillet.png")


if __name__ == "__main__":
    logo(105, 23, 13, "resources/images/logo-small.png")
    logo(220, 48, 28, "resources/images/logo.png")
    icon(64, "resources/images/quillet.png")
    icon(256, "resources/images/quillet-256.png")
    engine_logo("Firebird", (200, 60, 20), "resources/images/firebird-logo.png")
    engine_logo("InterBase", (30, 90, 170), "resources/images/interbase-logo.png")
    welcome("resources/Images/Trabalhando.png")
    working_gif("resources/Images/Trabalhando.gif")
    for kind in ("ini", "script", "notes", "users", "monitor", "compare", "config"):
        action_picture(kind, "resources/images/action-%s.png" % kind)
    for look in ("disconnected", "connected", "failed"):
        indicator(look, "resources/images/indicator-%s.png" % look)
    hicolor_icons()
