#!/usr/bin/python3
"""Draws the program's pictures into Graphics/: the menu icons (Images/*.png, 16 x 16), the
program icon (Icon.png, 64 x 64) and the splash and About picture (Logo.png, 512 x 384).

Run from the repository root: tools/make-graphics.py  (needs Debian's python3-pil and
fonts-dejavu-core). Every icon is drawn at 4x its size on a 64 x 64 grid and scaled down, so the
shapes stay smooth. The PNGs are committed; run this only after changing a drawing.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "Graphics")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Tango-like palette.
BLUE, BLUE_D = (52, 101, 164), (32, 74, 135)
GREEN, GREEN_D = (115, 210, 22), (78, 154, 6)
RED, RED_D = (239, 41, 41), (164, 0, 0)
ORANGE = (245, 121, 0)
YELLOW, YELLOW_D = (252, 233, 79), (196, 160, 0)
GREY, GREY_D, GREY_L = (136, 138, 133), (85, 87, 83), (238, 238, 236)
WHITE, BLACK = (255, 255, 255), (46, 52, 54)
BROWN = (193, 125, 17)


def document(d, x0=12, y0=6, x1=46, y1=58, fill=WHITE, lines=True):
    d.polygon([(x0, y0), (x1 - 10, y0), (x1, y0 + 10), (x1, y1), (x0, y1)], fill=fill, outline=GREY_D, width=3)
    d.polygon([(x1 - 10, y0), (x1 - 10, y0 + 10), (x1, y0 + 10)], fill=GREY_L, outline=GREY_D, width=2)
    if lines:
        for y in range(y0 + 16, y1 - 6, 8):
            d.line([(x0 + 6, y), (x1 - 6, y)], fill=GREY, width=3)


def folder(d, fill=YELLOW, outline=YELLOW_D):
    d.polygon([(4, 14), (24, 14), (30, 20), (60, 20), (60, 56), (4, 56)], fill=fill, outline=outline, width=3)
    d.line([(4, 26), (60, 26)], fill=outline, width=3)


def arrow(d, x0, y, x1, color, width=8, head=10):
    sign = 1 if x1 > x0 else -1
    d.line([(x0, y), (x1 - sign * head, y)], fill=color, width=width)
    d.polygon([(x1, y), (x1 - sign * head * 1.6, y - head * 1.3), (x1 - sign * head * 1.6, y + head * 1.3)], fill=color)


def gear(d, cx, cy, r, color, hole=WHITE):
    teeth = 8
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4)
        rr = r if (i % 4) in (0, 1) else r * 0.72
        points.append((cx + rr * math.cos(angle), cy + rr * math.sin(angle)))
    d.polygon(points, fill=color)
    d.ellipse([cx - r * 0.3, cy - r * 0.3, cx + r * 0.3, cy + r * 0.3], fill=hole)


def magnifier(d, cx, cy, r):
    d.line([(cx + r * 0.6, cy + r * 0.6), (cx + r * 1.6, cy + r * 1.6)], fill=BROWN, width=8)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(200, 225, 250), outline=GREY_D, width=4)


def letter(d, text, box, color, size):
    font = ImageFont.truetype(FONT, size)
    x0, y0, x1, y1 = box
    left, top, right, bottom = d.textbbox((0, 0), text, font=font)
    d.text(((x0 + x1 - (right - left)) / 2 - left, (y0 + y1 - (bottom - top)) / 2 - top), text, font=font, fill=color)


def person(d, cx, top, color):
    d.ellipse([cx - 9, top, cx + 9, top + 18], fill=color)
    d.pieslice([cx - 17, top + 20, cx + 17, top + 54], 180, 360, fill=color)


def bubble(d, box, fill, outline, tail_left=True):
    x0, y0, x1, y1 = box
    d.rounded_rectangle(box, radius=10, fill=fill, outline=outline, width=3)
    tx = x0 + 12 if tail_left else x1 - 12
    d.polygon([(tx - 5, y1 - 2), (tx + 5, y1 - 2), (tx - 8 if tail_left else tx + 8, y1 + 10)], fill=fill, outline=outline)
    d.line([(tx - 4, y1 - 2), (tx + 4, y1 - 2)], fill=fill, width=3)


def refresh(d, color):
    d.arc([10, 10, 54, 54], 200, 520, fill=color, width=9)
    d.polygon([(4, 18), (26, 20), (12, 36)], fill=color)


# ---- the icons, by menu item name (the icon search strips digits and cuts at capitals) ----

def Exit(d):
    d.rectangle([8, 6, 36, 58], fill=BROWN, outline=(143, 89, 2), width=3)
    d.ellipse([28, 30, 33, 35], fill=YELLOW)
    arrow(d, 30, 32, 62, RED, width=9)


def GlobalOptions(d):
    gear(d, 32, 32, 28, GREY_D)


def Sounds(d):
    d.polygon([(6, 24), (18, 24), (32, 10), (32, 54), (18, 40), (6, 40)], fill=GREY_D)
    for r in (10, 20):
        d.arc([32 - r, 32 - r - 4, 40 + r, 32 + r + 4], -50, 50, fill=BLUE, width=5)


def ViewIniFile(d):
    document(d)
    gear(d, 44, 44, 16, BLUE_D, hole=WHITE)


def Log(d):
    d.rounded_rectangle([10, 4, 52, 60], radius=4, fill=(233, 185, 110), outline=BROWN, width=3)
    d.rectangle([16, 10, 48, 54], fill=WHITE)
    for y in range(18, 52, 8):
        d.line([(20, y), (44, y)], fill=GREY, width=3)
    for y in (12, 24, 36, 48):
        d.line([(6, y), (14, y)], fill=GREY_D, width=3)


def ViewLogFile(d):
    document(d, x0=6, x1=40)
    magnifier(d, 40, 38, 13)


def ViewAllLogFiles(d):
    folder(d)
    document(d, x0=14, y0=4, x1=40, y1=34, lines=False)
    document(d, x0=26, y0=8, x1=52, y1=38, lines=False)


def LoggingLevel(d):
    for i, color in enumerate((GREEN, YELLOW_D, ORANGE, RED)):
        x = 6 + i * 14
        d.rectangle([x, 50 - i * 12 - 10, x + 10, 58], fill=color, outline=GREY_D, width=2)


def WebHomepage(d):
    d.ellipse([4, 4, 60, 60], fill=(114, 159, 207), outline=BLUE_D, width=3)
    d.ellipse([18, 4, 46, 60], outline=BLUE_D, width=3)
    d.line([(32, 4), (32, 60)], fill=BLUE_D, width=3)
    d.line([(6, 24), (58, 24)], fill=BLUE_D, width=3)
    d.line([(6, 40), (58, 40)], fill=BLUE_D, width=3)


def LocalHomepage(d):
    d.polygon([(32, 4), (62, 30), (2, 30)], fill=RED_D)
    d.rectangle([10, 30, 54, 60], fill=GREY_L, outline=GREY_D, width=3)
    d.rectangle([26, 40, 38, 60], fill=BROWN)


def Messages(d):
    bubble(d, [4, 6, 54, 42], (114, 159, 207), BLUE_D)
    for y in (18, 28):
        d.line([(14, y), (44, y)], fill=WHITE, width=4)


def Parameters(d):
    d.rounded_rectangle([4, 8, 60, 56], radius=5, fill=BLACK, outline=GREY_D, width=3)
    d.line([(12, 22), (22, 30), (12, 38)], fill=GREEN, width=5)
    d.line([(28, 40), (44, 40)], fill=WHITE, width=5)


def CheckForUpdate(d):
    refresh(d, GREEN_D)


def About(d):
    d.ellipse([4, 4, 60, 60], fill=BLUE, outline=BLUE_D, width=3)
    d.ellipse([28, 12, 37, 21], fill=WHITE)
    d.rounded_rectangle([28, 26, 37, 52], radius=2, fill=WHITE)


def Language(d):
    bubble(d, [4, 4, 44, 36], (114, 159, 207), BLUE_D)
    letter(d, "A", (4, 4, 44, 36), WHITE, 26)
    bubble(d, [24, 26, 60, 56], YELLOW, YELLOW_D, tail_left=False)
    letter(d, "\u00e9", (24, 24, 60, 54), BLACK, 24)


def Default(d):
    d.arc([12, 12, 56, 56], 160, 450, fill=BLUE_D, width=8)
    d.polygon([(2, 24), (24, 26), (10, 44)], fill=BLUE_D)


def Source(d):
    document(d, x0=4, x1=36)
    arrow(d, 28, 40, 62, GREEN_D, width=8)


def Target(d):
    folder(d)
    arrow(d, 2, 40, 40, BLUE_D, width=8)


def ContactList(d):
    document(d, x0=8, x1=56, lines=False)
    person(d, 32, 14, BLUE)


def Start(d):
    d.polygon([(14, 6), (58, 32), (14, 58)], fill=GREEN, outline=GREEN_D)


def Merge(d):
    d.line([(6, 12), (30, 32)], fill=BLUE_D, width=8)
    d.line([(6, 52), (30, 32)], fill=BLUE_D, width=8)
    arrow(d, 28, 32, 62, BLUE_D, width=8)


ICONS = [Exit, GlobalOptions, Sounds, ViewIniFile, Log, ViewLogFile, ViewAllLogFiles, LoggingLevel,
         WebHomepage, LocalHomepage, Messages, Parameters, CheckForUpdate, About, Language,
         Default, Source, Target, ContactList, Start, Merge]


def draw_hi(fn, size):
    # A sharper version: draw at 4x by scaling the coordinates of a 256 canvas.
    image = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    scaled = ScaledDraw(d, 4)
    fn(scaled)
    return image.resize((size, size), Image.LANCZOS)


class ScaledDraw:
    """An ImageDraw whose coordinates and widths are multiplied by a factor."""

    def __init__(self, draw, factor):
        self.d, self.f = draw, factor

    def _p(self, pts):
        if pts and isinstance(pts[0], (tuple, list)):
            return [(x * self.f, y * self.f) for x, y in pts]
        return [v * self.f for v in pts]

    def _kw(self, kw):
        kw = dict(kw)
        if "width" in kw:
            kw["width"] = int(kw["width"] * self.f)
        if "radius" in kw:
            kw["radius"] = kw["radius"] * self.f
        return kw

    def polygon(self, pts, **kw):
        self.d.polygon(self._p(pts), **self._kw(kw))

    def line(self, pts, **kw):
        self.d.line(self._p(pts), **self._kw(kw))

    def rectangle(self, box, **kw):
        self.d.rectangle(self._p(box), **self._kw(kw))

    def rounded_rectangle(self, box, **kw):
        self.d.rounded_rectangle(self._p(box), **self._kw(kw))

    def ellipse(self, box, **kw):
        self.d.ellipse(self._p(box), **self._kw(kw))

    def arc(self, box, start, end, **kw):
        self.d.arc(self._p(box), start, end, **self._kw(kw))

    def pieslice(self, box, start, end, **kw):
        self.d.pieslice(self._p(box), start, end, **self._kw(kw))

    def textbbox(self, xy, text, font):
        big = ImageFont.truetype(FONT, int(font.size * self.f))
        return [v / self.f for v in self.d.textbbox(xy, text, font=big)]

    def text(self, xy, text, font, fill):
        big = ImageFont.truetype(FONT, int(font.size * self.f))
        self.d.text((xy[0] * self.f, xy[1] * self.f), text, font=big, fill=fill)


def logo():
    w, h = 512, 384
    image = Image.new("RGB", (w, h))
    top, bottom = (32, 74, 135), (114, 159, 207)
    for y in range(h):
        t = y / (h - 1)
        color = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        ImageDraw.Draw(image).line([(0, y), (w, y)], fill=color)
    d = ImageDraw.Draw(image)
    # Two chat bubbles, one going in and one coming out, and the arrow that carries them over.
    d.rounded_rectangle([56, 48, 236, 150], radius=22, fill=WHITE, outline=BLUE_D, width=5)
    d.polygon([(80, 146), (110, 146), (70, 186)], fill=WHITE)
    for y in (80, 104, 128):
        d.line([(82, y), (210, y)], fill=GREY, width=7)
    d.rounded_rectangle([276, 48, 456, 150], radius=22, fill=YELLOW, outline=YELLOW_D, width=5)
    d.polygon([(402, 146), (432, 146), (442, 186)], fill=YELLOW)
    for y in (80, 104, 128):
        d.line([(302, y), (430, y)], fill=YELLOW_D, width=7)
    arrow(d, 226, 99, 290, GREEN, width=14, head=14)
    letter(d, "Parlovex", (0, 196, w, 276), WHITE, 64)
    small = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 22)
    text = "Chat history: ICQ 2003b, ICQ 5 - 6.1, QIP"
    left, t0, right, b0 = d.textbbox((0, 0), text, font=small)
    d.text(((w - (right - left)) / 2, 296), text, font=small, fill=GREY_L)
    return image


def main():
    images = os.path.join(OUT, "Images")
    os.makedirs(images, exist_ok=True)
    for fn in ICONS:
        draw_hi(fn, 16).save(os.path.join(images, fn.__name__ + ".png"), optimize=True)
    icon = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    d = ScaledDraw(ImageDraw.Draw(icon), 4)
    bubble(d, [4, 6, 42, 36], WHITE, BLUE_D)
    bubble(d, [22, 28, 60, 56], YELLOW, YELLOW_D, tail_left=False)
    icon.resize((64, 64), Image.LANCZOS).save(os.path.join(OUT, "Icon.png"), optimize=True)
    logo().save(os.path.join(OUT, "Logo.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
