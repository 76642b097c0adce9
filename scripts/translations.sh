#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings translations/pelmora_en.ts up to date with the sources: new texts come in unfinished (fill
# them in with Qt Linguist or an editor), texts gone from the sources are dropped.
set -euo pipefail
cd "$(dirname "$0")/.."
"${LUPDATE:-/usr/lib/qt5/bin/lupdate}" -I . -locations none -no-obsolete app common serial tools update \
  -ts translations/pelmora_en.ts
