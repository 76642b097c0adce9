#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the README's board commands and compares what they send with the pictures' boards.

    check_readme.py README.md path/to/readme_boards

The README's blocks run as a reader types them, with three changes that touch only where the bytes go
and how fast: the board's end `/tmp/board` becomes standard output (or a pseudo terminal of our own for
the modem), the endless serial loop stops after the picture's readings, and the frames' sleeps are
skipped. Every failure names the block and the first differing byte.
"""
import os
import re
import select
import signal
import subprocess
import sys
import time
import tty

FIRST_LINES = ["# TavrinPelmora", "", "```", "bash scripts/build.sh && build/Pelmora", "bash scripts/test.sh", "```"]

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def board(name):
    return subprocess.run([sys.argv[2], name], check=True, stdout=subprocess.PIPE).stdout


def block_with(blocks, marker):
    found = [b for b in blocks if marker in b]
    if len(found) != 1:
        fail(f"expected one sh block with {marker!r} in the README, found {len(found)}")
        return None
    return found[0]


def edited(block, old, new):
    if old not in block:
        fail(f"the README's block no longer holds {old!r}: update this check and bench/screenshot/scenes.*")
        return None
    return block.replace(old, new)


def compare(what, got, expected):
    if got == expected:
        print(f"ok: {what} ({len(got)} bytes)")
        return
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    fail(f"{what}: the README sends {len(got)} bytes, the picture {len(expected)}; first difference at "
         f"byte {at}: {got[at:at + 16]!r} against {expected[at:at + 16]!r}")


def run_shell(script):
    return subprocess.run(["bash", "-c", script], check=True, stdout=subprocess.PIPE, timeout=30).stdout


def check_modem(block, expected):
    """The modem runs on a pseudo terminal in raw mode, as socat's, and gets the tab's command lines."""
    commands, answers = expected.split(b"\n\n", 1)
    master, slave = os.openpty()
    tty.setraw(slave)
    modem = subprocess.Popen(["bash", "-c", block.replace("/tmp/board", os.ttyname(slave))],
                             start_new_session=True)
    got = b""
    try:
        for command in commands.split(b"\n"):
            os.write(master, command + b"\r\n")  # what the GSM tab sends
        deadline = time.monotonic() + 10
        while len(got) < len(answers) and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                got += os.read(master, 4096)
    finally:
        os.killpg(modem.pid, signal.SIGTERM)
        modem.wait()
        os.close(master)
        os.close(slave)
    compare("GSM modem answers", got, answers)


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    lines = text.split("\n")
    if lines[:len(FIRST_LINES)] != FIRST_LINES:
        fail(f"the README must open with {FIRST_LINES!r}, it opens with {lines[:len(FIRST_LINES)]!r}")
    blocks = re.findall(r"^```sh\n(.*?)^```", text, re.S | re.M)

    uart = block_with(blocks, 'echo "hello from the board"')
    if uart:
        uart = edited(uart, "while sleep 0.5", "while [ $n -lt %d ]" % board("uart").count(b"reading"))
    if uart:
        compare("serial board", run_shell(uart.replace("> /tmp/board", "")), board("uart"))

    image = block_with(blocks, r'b"\x01\xfe"')
    if image:
        compare("camera frame", run_shell(image.replace("> /tmp/board", "")), board("image"))

    frames = block_with(blocks, r'b"\x02\xfd"')
    if frames:
        frames = edited(frames, "time.sleep(", "(lambda s: None)(")
    if frames:
        compare("CCD and scope frames", run_shell(frames.replace("> /tmp/board", "")), board("ccd-scope"))

    pid = block_with(blocks, 'print(f"speed:')
    if pid:
        pid = edited(pid, "time.sleep(", "(lambda s: None)(")
    if pid:
        compare("text lines of the PID loop", run_shell(pid.replace("> /tmp/board", "")), board("pid"))

    modem = block_with(blocks, "answers = {")
    if modem:
        check_modem(modem, board("modem"))

    for line in board("clients").decode().splitlines():
        if f"`{line}`" not in text:
            fail(f"the README does not have the network client type `{line}`")

    if failures:
        sys.exit(1)


main()
