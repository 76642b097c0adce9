#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The floors hold in the tree, and the check catches an include planted up or across them.

usage: tst_layers.py SOURCE_DIR
"""
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402

SOURCE = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
FLOORS = ('common', 'serial', 'tools', 'update', 'app')


class Layers(unittest.TestCase):
    def test_the_tree_keeps_its_floors(self):
        self.assertEqual(check_layers.violations(SOURCE), [])

    def test_a_planted_include_is_caught(self):
        cases = [
            ('common/settingsstore.h', '#include "app/mainwindow.h"', True),
            ('serial/portlists.cpp', '#include "tools/uart/uarttab.h"', True),
            ('tools/gps/gpstab.cpp', '#include "tools/net/nettab.h"', True),
            ('tools/gsm/gsmtab.cpp', '#include "update/updater.h"', True),
            ('update/updater.cpp', '#include "tools/gps/mapview.h"', True),
            ('tools/gsm/gsmtab.ui', '<header>tools/net/nettab.h</header>', True),
            ('tools/gps/gpstab.cpp', '#include "serial/serialport.h"', False),
            ('app/mainwindow.cpp', '#include "tools/gps/gpstab.h"', False),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            for floor in FLOORS:
                shutil.copytree(SOURCE / floor, root / floor)
            for file, line, caught in cases:
                with self.subTest(file=file, line=line):
                    path = root / file
                    original = path.read_text(encoding='utf-8')
                    path.write_text(original + '\n' + line + '\n', encoding='utf-8')
                    found = check_layers.violations(root)
                    path.write_text(original, encoding='utf-8')
                    self.assertEqual(bool(found), caught, found)


if __name__ == '__main__':
    unittest.main()
