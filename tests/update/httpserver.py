# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves a directory on 127.0.0.1 for the update tests.

Prints the port it listens on and its process id, then for every request "BEGIN <path>" when the request has been read
and "ANSWER <path>" just before the answer goes out. An optional delay (seconds) holds each answer
back, so that requests running side by side would show up interleaved. Ends when its standard
input closes, so that it never outlives the test that started it.

Files whose names start with one of these prefixes are sent the way a bad server or link would,
with the whole length announced:
    stall-    the first half at once, then nothing more (the connection stays open a minute)
    trickle-  one byte every 0.2 s
    slow-     2 KiB every 0.25 s: slow, but steady

    python3 httpserver.py DIRECTORY [DELAY]
"""
import functools
import http.server
import os
import posixpath
import sys
import threading
import time
import urllib.parse

# prefix -> (bytes per step, seconds between steps); None: half the file, then silence.
PACED = {"stall-": None, "trickle-": (1, 0.2), "slow-": (2048, 0.25)}
STALL_SECONDS = 60


class Handler(http.server.SimpleHTTPRequestHandler):
    delay = 0.0

    def do_GET(self):
        print("BEGIN", self.path, flush=True)
        time.sleep(self.delay)
        print("ANSWER", self.path, flush=True)
        name = posixpath.basename(urllib.parse.urlsplit(self.path).path)
        for prefix, pace in PACED.items():
            if name.startswith(prefix):
                self.send_paced(pace)
                return
        super().do_GET()

    def send_paced(self, pace):
        try:
            with open(self.translate_path(self.path), "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if pace is None:
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                time.sleep(STALL_SECONDS)
                return
            step, period = pace
            for start in range(0, len(body), step):
                self.wfile.write(body[start : start + step])
                self.wfile.flush()
                time.sleep(period)
        except OSError:
            pass  # the client gave up

    def log_message(self, *args):
        pass


def main():
    Handler.delay = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    print(server.server_address[1], os.getpid(), flush=True)
    server.serve_forever()


main()
