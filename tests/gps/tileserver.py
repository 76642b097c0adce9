#!/usr/bin/env python3
"""A map tile server for tests: every tile of a layer is one solid colour.

/normal/... is red, /hybrid/... is green, /labels/... is transparent. It listens on 127.0.0.1 on a
free port, prints that port on its first line, and counts the tiles it served on /count. It ends when
its standard input closes, so it never outlives the test that started it.
"""
import http.server
import struct
import os
import sys
import threading
import zlib


def png(r, g, b, a, size=256):
    row = b"\x00" + bytes((r, g, b, a)) * size
    raw = zlib.compress(row * size)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


TILES = {"normal": png(255, 0, 0, 255), "hybrid": png(0, 160, 0, 255), "labels": png(0, 0, 0, 0)}
served = {"count": 0}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        layer = self.path.strip("/").split("/")[0]
        if layer == "count":
            body = str(served["count"]).encode()
            kind = "text/plain"
        elif layer in TILES:
            served["count"] += 1
            body = TILES[layer]
            kind = "image/png"
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def exit_with_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Thread(target=exit_with_stdin, daemon=True).start()
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
sys.exit(0)
