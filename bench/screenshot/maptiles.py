#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Map tiles for the pictures, drawn here and served on 127.0.0.1 only.

Every tile shows the same made-up town at every zoom: blocks of houses between white streets and a
few wider yellow roads, with parks and ponds here and there. The streets continue from tile
to tile, so the map looks whole.

    maptiles.py          picks a free port, prints it on its first line and ends when its standard
                         input closes, so it never outlives the program that started it
    maptiles.py PORT     serves on that port until it is stopped
"""
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from tilehttp import png, serve  # noqa: E402

PITCH = 72  # pixels from one street to the next, before some streets are left out

LAND = (242, 239, 233)
HOUSE = (217, 208, 201)
PARK = (200, 230, 178)
WATER = (170, 211, 223)
CASING = (200, 192, 180)
STREET = (255, 255, 255)
ROAD = (252, 214, 164)


def mix(*numbers):
    h = 2166136261
    for n in numbers:
        h = ((h ^ (n & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return h


def street_at(n, axis):
    """Where street n crosses the axis, its half width, and whether it is a main road; None when absent."""
    major = mix(n, axis, 7) % 5 == 0
    if not major and mix(n, axis, 11) % 4 == 0:
        return None
    return n * PITCH + 8 + mix(n, axis) % 24, 6 if major else 4, major


def across(g, axis):
    """What lies at global pixel g along one axis: (block number, offset into the block, kind) with
    kind 0 block, 1 street casing, 2 street, 3 main road."""
    n = g // PITCH
    for m in (n - 1, n, n + 1):
        s = street_at(m, axis)
        if s:
            at, half, major = s
            d = abs(g - at)
            if d < half:
                return m, 0, 3 if major else 2
            if d < half + 2:
                return m, 0, 1
    # Inside a block: it starts after the last street before g.
    m = n
    while True:
        s = street_at(m, axis)
        if s and s[0] < g:
            return m, g - s[0] - s[1] - 2, 0
        m -= 1


def block_colour(bx, by, ox, oy):
    k = mix(bx, by, 3) % 20
    if k < 2:
        return WATER
    if k < 5:
        return PARK
    # Houses in rows along the streets, with yards between them.
    if 3 <= ox % 22 < 17 and 3 <= oy % 18 < 14 and mix(bx, by, ox // 22, oy // 18) % 4:
        return HOUSE
    return LAND


def tile(x, y):
    size = 256
    cols = [across(x * size + i, 0) for i in range(size)]
    raw = bytearray()
    for j in range(size):
        by, oy, rk = across(y * size + j, 1)
        raw.append(0)
        for bx, ox, ck in cols:
            k = max(rk, ck)
            if k == 0:
                raw += bytes(block_colour(bx, by, ox, oy))
            else:
                raw += bytes((CASING, STREET, ROAD)[k - 1])
    return png(size, bytes(raw), alpha=False)


cache = {}
lock = threading.Lock()


def answer(path):
    # /{z}/{x}/{y}.png; the zoom does not change the picture.
    parts = path.strip("/").split("/")
    try:
        x, y = int(parts[1]), int(parts[2].split(".")[0])
    except (IndexError, ValueError):
        return None
    with lock:
        body = cache.get((x, y))
    if body is None:
        body = tile(x, y)
        with lock:
            cache[(x, y)] = body
    return body, "image/png"


if __name__ == "__main__":
    serve(answer, int(sys.argv[1]) if len(sys.argv) > 1 else None)
