"""Serves a directory on 127.0.0.1 for the update tests.

Prints the port it listens on and its process id, then for every request "BEGIN <path>" when the request has been read
and "ANSWER <path>" just before the answer goes out. An optional delay (seconds) holds each answer
back, so that requests running side by side would show up interleaved. Ends when its standard
input closes, so that it never outlives the test that started it.

    python3 httpserver.py DIRECTORY [DELAY]
"""
import functools
import http.server
import os
import sys
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    delay = 0.0

    def do_GET(self):
        print("BEGIN", self.path, flush=True)
        time.sleep(self.delay)
        print("ANSWER", self.path, flush=True)
        super().do_GET()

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
