#!/usr/bin/python3
"""Writes COUNT small TrueType families into FOLDER/fonts and a fontconfig
configuration FOLDER/fonts.conf that adds them to the system's fonts.

    font_collection.py FOLDER COUNT
"""
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def glyph(width, height, notch):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((width - 50, height))
    pen.lineTo((width - 50, notch))
    pen.closePath()
    return pen.glyph()


def build(family, variant):
    names = [".notdef", "space"] + ["g%d" % i for i in range(len(CHARACTERS))]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    cmap = {ord(" "): "space"}
    cmap.update({ord(c): "g%d" % i for i, c in enumerate(CHARACTERS)})
    builder.setupCharacterMap(cmap)
    glyphs = {".notdef": glyph(500, 700, 0), "space": TTGlyphPen(None).glyph()}
    for i in range(len(CHARACTERS)):
        # Each family draws its letters a little differently.
        glyphs["g%d" % i] = glyph(500 + (variant * 7 + i * 13) % 200, 700, (variant * 31 + i) % 600)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({n: (700, 0) for n in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    return builder.font


def main():
    folder = Path(sys.argv[1]).resolve()
    count = int(sys.argv[2])
    fonts = folder / "fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    for i in range(count):
        # Mixed case, so the list's case-free order is exercised.
        family = ("Bench Face %04d" if i % 2 else "bench face %04d") % i
        build(family, i).save(fonts / ("bench%04d.ttf" % i))
    (folder / "fonts.conf").write_text(
        '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
        "<fontconfig>\n"
        "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
        "  <dir>%s</dir>\n"
        "  <cachedir>%s</cachedir>\n"
        "</fontconfig>\n" % (fonts, folder / "cache"))


if __name__ == "__main__":
    main()
