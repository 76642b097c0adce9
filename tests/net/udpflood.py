# SPDX-License-Identifier: GPL-3.0-or-later
# Sends numbered datagrams to 127.0.0.1 as fast as it can, then prints how many it sent.
#   udpflood.py PORT SECONDS SIZE
# Each datagram is its number in decimal, padded with dots to SIZE bytes.
import socket
import sys
import time

port, seconds, size = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
target = ("127.0.0.1", port)
sent = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    for _ in range(200):
        sock.sendto(str(sent).encode().ljust(size, b"."), target)
        sent += 1
print(sent, flush=True)
