# SPDX-License-Identifier: GPL-3.0-or-later
"""Map tiles over HTTP on 127.0.0.1, for the tests and the README's pictures: a PNG writer and the
server around a function that answers one path."""
import http.server
import os
import struct
import sys
import threading
import zlib


def png(size, raw, alpha):
    """A size x size PNG from raw scanlines (each a filter byte, then RGB or RGBA pixels)."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def serve(answer, port=None):
    """Serves answer(path) -> (body, content type), or None for a 404. Without a port it takes a free
    one, prints it on its first line and ends when its standard input closes, so it never outlives
    the program that started it; with a port it serves until it is stopped."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            found = answer(self.path.split("?")[0])
            if found is None:
                self.send_error(404)
                return
            body, kind = found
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

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port or 0), Handler)
    print(server.server_address[1], flush=True)
    if port is None:
        threading.Thread(target=exit_with_stdin, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
