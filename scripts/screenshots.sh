#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures: the program takes each one itself under a virtual X server, while a
# simulated board or peer (bench/screenshot) feeds the tool over a pseudo terminal or 127.0.0.1.
#   scripts/screenshots.sh [uart|car|gsm|gps|net ...]      (default: all five)
# Each picture plays the README's first five minutes for its tool (bench/screenshot/scenes.h).
# Writes docs/screenshots/<picture>.png. The environment reaches the program as it is, so that
# PELMORA_LANG=en gives the English interface; the pictures are then named uart-en.png and so on.
# PELMORA_BUILD_DIR names the build folder (build/ when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=(uart car gsm gps net)
# Chinese is the interface's own language; any other gets its code in the names (en_GB.UTF-8: -en).
lang="${PELMORA_LANG:-}"
lang="${lang%%[_.@]*}"
suffix=""
[ -z "$lang" ] || [ "$lang" = zh ] || suffix="-$lang"

build="${PELMORA_BUILD_DIR:-build}"
cmake -S . -B "$build" -DPELMORA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pelmora_screenshot
mkdir -p docs/screenshots
for tool in "${tools[@]}"; do
  echo "== $tool"
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build"/bench/screenshot/pelmora_screenshot "$tool" docs/screenshots "$suffix" |
    while read -r picture; do
      if command -v optipng >/dev/null; then
        optipng -quiet -o2 "$picture"
      fi
      echo "$picture ($(stat -c %s "$picture") bytes)"
    done
done
