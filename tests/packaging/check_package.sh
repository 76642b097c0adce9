#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build tree and checks it the way Debian does: lintian must find
# nothing to say above "info", the manual page made from --help must be in it and name the options,
# and the lower-case command must lead to the program.
#   check_package.sh <build-dir>
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed: the package check is skipped"
  exit 77
fi
cd "$build"
rm -f pelmora_*.deb
cpack -G DEB >/dev/null
deb=$(ls pelmora_*.deb)
listing=$(dpkg-deb -c "$deb")
grep -q ' ./usr/share/man/man1/pelmora.1.gz$' <<<"$listing" || { echo "no manual page in $deb"; exit 1; }
grep -q ' ./usr/bin/pelmora -> Pelmora$' <<<"$listing" || { echo "no /usr/bin/pelmora link in $deb"; exit 1; }
grep -q ' ./usr/share/doc/pelmora/copyright$' <<<"$listing" || { echo "no copyright file in $deb"; exit 1; }
page=$(mktemp -d)
trap 'rm -rf "$page"' EXIT
dpkg-deb -x "$deb" "$page"
manual=$(zcat "$page/usr/share/man/man1/pelmora.1.gz" | sed 's/\\-/-/g')
for text in 'pelmora - workbench' --lang --reset-settings --help --version PELMORA_EXTRA_PORTS 'GPL'; do
  grep -qF -- "$text" <<<"$manual" || { echo "the manual page does not say: $text"; exit 1; }
done
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: clean"
