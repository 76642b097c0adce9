#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one commit twice, from two copies of its sources in two folders of different names and
# depths (the second with its build folder inside the sources, as Debian builds), each a plain Release
# build without ccache, makes the Debian package of each, and compares the program, the web-engine
# module, the signing tool, the package and every file in it. Prints their SHA-256 sums; exits 1 when
# anything differs. Two full builds take a while: run it by hand, not in every test run.
#   scripts/reproducible.sh [commit]   (HEAD when not given; keeps the trees with KEEP=1)
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-reproducible.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
umask 022
export CCACHE_DISABLE=1

# build <source folder> <build folder>: the sources of the commit, built and packaged.
build() {
  mkdir -p "$1"
  git archive "$commit" | tar -x -C "$1"
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF \
    >"$work/$(basename "$2").log"
  cmake --build "$2" -j"$(nproc)" >>"$work/$(basename "$2").log"
  (cd "$2" && cpack -G DEB >>"$work/$(basename "$2").log")
}

# sums <build folder>: "<sha256>  <name>" of the built files, the package and what it holds.
sums() {
  local deb
  deb=$(ls "$1"/pelmora_*.deb)
  (cd "$1" && sha256sum bin/Pelmora lib/*/pelmora/libpelmora_webengine.so update/signtool/pelmora-signupdate)
  (cd "$1" && sha256sum "$(basename "$deb")")
  rm -rf "$1/unpacked"
  dpkg-deb -R "$deb" "$1/unpacked"
  (cd "$1/unpacked" && find . -type f | LC_ALL=C sort | xargs sha256sum | sed 's|  \./|  deb:/|')
  # Names, modes, owners, sizes and times of the package's files, as dpkg-deb lists them.
  echo "$(dpkg-deb -c "$deb" | sha256sum | cut -d' ' -f1)  deb listing"
}

echo "building $commit in $work/one and $work/a-longer-folder/sources (a few minutes each)"
build "$work/one/src" "$work/one/build"
build "$work/a-longer-folder/sources" "$work/a-longer-folder/sources/obj-release"
sums "$work/one/build" >"$work/one.sums"
sums "$work/a-longer-folder/sources/obj-release" >"$work/two.sums"
cat "$work/one.sums"
if ! diff -u "$work/one.sums" "$work/two.sums"; then
  echo "not reproducible: the lines above differ between the two builds (diffoscope shows how)"
  exit 1
fi
echo "reproducible: both builds gave the files above, byte for byte"
