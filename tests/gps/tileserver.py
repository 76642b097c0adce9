#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A map tile server for tests: every tile of a layer is one solid colour.

/normal/... is red, /hybrid/... is green, /labels/... is transparent. It listens on 127.0.0.1 on a
free port, prints that port on its first line, and counts the tiles it served on /count. It ends when
its standard input closes, so it never outlives the test that started it.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tilehttp import png, serve  # noqa: E402


def solid(r, g, b, a, size=256):
    return png(size, (b"\x00" + bytes((r, g, b, a)) * size) * size, alpha=True)


TILES = {"normal": solid(255, 0, 0, 255), "hybrid": solid(0, 160, 0, 255), "labels": solid(0, 0, 0, 0)}
served = {"count": 0}


def answer(path):
    layer = path.strip("/").split("/")[0]
    if layer == "count":
        return str(served["count"]).encode(), "text/plain"
    if layer in TILES:
        served["count"] += 1
        return TILES[layer], "image/png"
    return None


serve(answer)
