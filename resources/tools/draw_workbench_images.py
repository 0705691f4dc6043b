#!/usr/bin/python3
"""Draws the workbench's pictures: the 18 pictures of the metadata tree, the
six script markers and the tool panel buttons.

Run with Debian's Python and python3-pil from the repository root:
    /usr/bin/python3 resources/tools/draw_workbench_images.py
The outputs are committed.
"""
import os
from PIL import Image, ImageDraw

TEAL = (0, 128, 128)
DARK = (0, 48, 64)
AMBER = (232, 150, 30)
RED = (200, 50, 40)
GREEN = (40, 150, 70)
BLUE = (40, 90, 170)
PURPLE = (120, 60, 150)
GREY = (110, 110, 120)
WHITE = (255, 255, 255)
OUT = "resources/images/workbench"


def canvas(size=16):
    img = Image.new("RGBA", (size * 4, size * 4), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def done(img, path, size=16):
    img.resize((size, size), Image.LANCZOS).save(path)


def cylinder(d, colour):
    d.rectangle([10, 14, 54, 52], fill=colour)
    d.ellipse([10, 44, 54, 60], fill=colour)
    d.ellipse([10, 6, 54, 22], fill=tuple(min(255, c + 60) for c in colour))


def grid(d, colour, rows=3):
    d.rectangle([6, 10, 58, 54], fill=WHITE, outline=colour, width=4)
    d.rectangle([6, 10, 58, 22], fill=colour)
    for r in range(1, rows):
        y = 22 + r * 32 // rows
        d.line([(6, y), (58, y)], fill=colour, width=3)
    d.line([(30, 22), (30, 54)], fill=colour, width=3)


def key(d, colour, x=0, y=0, scale=1.0):
    r = int(12 * scale)
    d.ellipse([x + 6, y + 20, x + 6 + 2 * r, y + 20 + 2 * r], outline=colour, width=int(7 * scale))
    d.line([(x + 6 + 2 * r, y + 20 + r), (x + 58, y + 20 + r)], fill=colour, width=int(8 * scale))
    d.line([(x + 50, y + 20 + r), (x + 50, y + 20 + r + int(12 * scale))], fill=colour, width=int(7 * scale))


def field(d, colour):
    d.rectangle([8, 22, 56, 42], fill=colour)
    d.rectangle([14, 28, 40, 36], fill=WHITE)


def tree_picture(index):
    img, d = canvas()
    if index == 0:    # domain
        d.polygon([(32, 6), (58, 32), (32, 58), (6, 32)], fill=PURPLE)
    elif index == 1:  # database
        cylinder(d, TEAL)
    elif index == 2:  # table field
        field(d, GREY)
    elif index == 3:  # table
        grid(d, TEAL)
    elif index == 4:  # view
        grid(d, BLUE)
        d.ellipse([34, 30, 58, 54], fill=AMBER)
    elif index == 5:  # procedure
        d.rectangle([8, 8, 56, 56], fill=DARK)
        d.polygon([(22, 18), (46, 32), (22, 46)], fill=WHITE)
    elif index == 6:  # generator
        d.ellipse([6, 6, 58, 58], fill=GREEN)
        d.line([(32, 16), (32, 48)], fill=WHITE, width=7)
        d.line([(16, 32), (48, 32)], fill=WHITE, width=7)
    elif index == 7:  # exception
        d.polygon([(32, 4), (60, 58), (4, 58)], fill=AMBER)
        d.line([(32, 22), (32, 42)], fill=DARK, width=7)
        d.ellipse([28, 47, 36, 55], fill=DARK)
    elif index == 8:  # UDF
        d.rectangle([6, 6, 58, 58], fill=PURPLE)
        d.text((14, 18), "f(x)", fill=WHITE)
        d.line([(16, 44), (48, 20)], fill=WHITE, width=6)
    elif index == 9:  # role, grant, unique
        d.ellipse([20, 6, 44, 30], fill=BLUE)
        d.pieslice([8, 30, 56, 78], 180, 360, fill=BLUE)
    elif index == 10:  # parameter, view field
        field(d, BLUE)
    elif index == 11:  # index
        for i, w in enumerate((48, 36, 24)):
            d.rectangle([8, 10 + i * 16, 8 + w, 20 + i * 16], fill=TEAL)
    elif index == 12:  # spare picture: a folder
        d.rectangle([6, 18, 58, 54], fill=AMBER)
        d.rectangle([6, 12, 28, 20], fill=AMBER)
    elif index == 13:  # field that is primary and foreign key
        key(d, AMBER, y=-10, scale=0.8)
        key(d, RED, y=14, scale=0.8)
    elif index == 14:  # trigger
        d.polygon([(36, 4), (12, 36), (30, 36), (24, 60), (52, 24), (34, 24)], fill=AMBER)
    elif index == 15:  # check
        d.line([(8, 34), (26, 52), (56, 12)], fill=GREEN, width=10)
    elif index == 16:  # primary key
        key(d, AMBER)
    elif index == 17:  # foreign key
        key(d, RED)
    done(img, f"{OUT}/tree/{index:02d}.png")


MARKER_COLOURS = [RED, AMBER, GREEN, BLUE, PURPLE, TEAL]


def marker_picture(index):
    img, d = canvas()
    d.polygon([(8, 6), (56, 6), (56, 58), (32, 42), (8, 58)], fill=MARKER_COLOURS[index])
    done(img, f"{OUT}/markers/{index}.png")


def tool_picture(name):
    img, d = canvas(20)
    s = 80
    if name in ("undo", "redo"):
        d.arc([14, 20, 66, 68], 180 if name == "undo" else 270, 90 if name == "undo" else 180,
              fill=TEAL, width=9)
        tip = [(6, 44), (22, 26), (30, 48)] if name == "undo" else [(74, 44), (58, 26), (50, 48)]
        d.polygon(tip, fill=TEAL)
    elif name == "cut":
        d.ellipse([8, 48, 30, 70], outline=DARK, width=6)
        d.ellipse([50, 48, 72, 70], outline=DARK, width=6)
        d.line([(26, 52), (58, 8)], fill=GREY, width=7)
        d.line([(54, 52), (22, 8)], fill=GREY, width=7)
    elif name == "copy":
        d.rectangle([8, 6, 48, 54], fill=WHITE, outline=DARK, width=5)
        d.rectangle([30, 26, 72, 74], fill=WHITE, outline=TEAL, width=5)
    elif name == "paste":
        d.rectangle([12, 12, 60, 74], fill=AMBER)
        d.rectangle([26, 6, 46, 18], fill=DARK)
        d.rectangle([34, 34, 72, 74], fill=WHITE, outline=TEAL, width=5)
    elif name in ("find", "replace"):
        d.ellipse([8, 8, 50, 50], outline=DARK, width=8)
        d.line([(44, 44), (72, 72)], fill=DARK, width=10)
        if name == "replace":
            d.polygon([(48, 6), (76, 6), (62, 26)], fill=AMBER)
    elif name == "date":
        d.rectangle([8, 14, 72, 72], fill=WHITE, outline=TEAL, width=6)
        d.rectangle([8, 14, 72, 30], fill=TEAL)
        for r in range(2):
            for c in range(3):
                d.rectangle([18 + c * 18, 38 + r * 16, 28 + c * 18, 48 + r * 16], fill=DARK)
    elif name == "open":
        d.polygon([(6, 22), (30, 22), (36, 30), (74, 30), (74, 70), (6, 70)], fill=AMBER)
        d.polygon([(14, 40), (78, 40), (70, 70), (6, 70)], fill=(245, 190, 90))
    done(img, f"{OUT}/tools/{name}.png", 20)


if __name__ == "__main__":
    for sub in ("tree", "markers", "tools"):
        os.makedirs(f"{OUT}/{sub}", exist_ok=True)
    for i in range(18):
        tree_picture(i)
    for i in range(6):
        marker_picture(i)
    for name in ("undo", "redo", "cut", "copy", "paste", "find", "replace", "date", "open"):
        tool_picture(name)
