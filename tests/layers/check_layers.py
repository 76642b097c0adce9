#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every include runs down the floors, never up or sideways.

usage: check_layers.py SOURCE_DIR

Floors, lowest first: common, serial, then each tool and update side by side, then app. A file may
include its own unit and the floors below it; a tool never includes another tool or the update.
Includes in Designer forms (custom widget headers) count as well. Prints every include that breaks
the rule and exits non-zero when there is one.
"""
import re
import sys
from pathlib import Path

RANK = {'common': 0, 'serial': 1, 'tools': 2, 'update': 2, 'app': 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
UI_HEADER = re.compile(r'<header>([^<]+)</header>')


def unit_of(relative):
    """The unit a path belongs to: ('tools', 'gps') for tools/gps/..., ('common', '') for common/..."""
    parts = Path(relative).parts
    if not parts or parts[0] not in RANK:
        return None
    if parts[0] == 'tools':
        return ('tools', parts[1]) if len(parts) > 2 else None
    return (parts[0], '')


def allowed(own, included):
    if own == included:
        return True
    if RANK[included[0]] < RANK[own[0]]:
        return True
    return False


def violations(root):
    found = []
    for floor in RANK:
        for path in sorted((root / floor).rglob('*')):
            if path.suffix not in ('.h', '.cpp', '.ui'):
                continue
            relative = path.relative_to(root)
            own = unit_of(relative)
            if own is None:
                continue
            text = path.read_text(encoding='utf-8', errors='replace')
            pattern = UI_HEADER if path.suffix == '.ui' else INCLUDE
            for name in pattern.findall(text):
                included = unit_of(name)
                if included is not None and not allowed(own, included):
                    found.append(f'{relative}: includes {name}')
    return found


def main():
    root = Path(sys.argv[1])
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f'{len(found)} include(s) run up or across the floors', file=sys.stderr)
        return 1
    print('every include runs down the floors')
    return 0


if __name__ == '__main__':
    sys.exit(main())
