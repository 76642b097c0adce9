#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the manual page from the program's own --help and --version with help2man, named after the
# command people type (pelmora), not after the program file, with the sections of <include> (exit
# status, serial ports, files, see also). Without a display, so that a help that tried to open the
# window fails the build instead of hanging it. help2man dates the page by SOURCE_DATE_EPOCH when set.
#   manpage.sh <program> <page.1> <include.h2m>   (writes <page.1>.gz)
set -euo pipefail
# The page's date is written in the locale's words: always in English, whoever builds.
export LC_ALL=C
program=$1
page=$2
include=$3
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version | sed '1s/^TavrinPelmora /pelmora /')
env -u DISPLAY -u WAYLAND_DISPLAY help2man --no-info --section=1 \
  --name="workbench for small embedded boards" --version-string="$version" --include="$include" \
  --output="$page" "$program"
gzip -9nf "$page"
