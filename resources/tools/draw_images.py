#!/usr/bin/python3
"""Draws Quillet's pictures: logos, icons and the splash pictures.

Run with Debian's Python and python3-pil from the repository root:
    /usr/bin/python3 resources/tools/draw_images.py
Fonts: DejaVu (fonts-dejavu-core). The outputs are committed.
"""
import math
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


if __name__ == "__main__":
    logo(105, 23, 13, "resources/images/logo-small.png")
    logo(220, 48, 28, "resources/images/logo.png")
    icon(64, "resources/images/quillet.png")
    icon(256, "resources/images/quillet-256.png")
    engine_logo("Firebird", (200, 60, 20), "resources/images/firebird-logo.png")
    engine_logo("InterBase", (30, 90, 170), "resources/images/interbase-logo.png")
    welcome("resources/Images/Trabalhando.png")
    working_gif("resources/Images/Trabalhando.gif")
