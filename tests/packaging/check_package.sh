#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build tree and checks it the way a distribution's packager would:
# - lintian, at --info --pedantic, says nothing above "info" and reports no missing hardening;
# - hardening-check finds every protection in the packaged program and web-engine module;
# - the AppStream description validates offline, carries the desktop entry's id and the package's
#   release, and the desktop entry validates;
# - the manual page made from --help has its sections and names every option and environment
#   variable --help names;
# - no folder of the build machine is written into the program or the module;
# - the lower-case command leads to the program.
#   check_package.sh <build-dir> <source-dir> <c++ compiler>
set -euo pipefail
build=$1
source=$2
compiler=$3
missing=""
for tool in lintian hardening-check appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
if [ -n "$missing" ]; then
  echo "not installed:$missing (packages lintian, devscripts, appstream, desktop-file-utils): the package check is skipped"
  exit 77
fi
fail() {
  echo "$*"
  exit 1
}

cd "$build"
rm -f pelmora_*.deb
cpack -G DEB >/dev/null
deb=$(ls pelmora_*.deb)
listing=$(dpkg-deb -c "$deb")
grep -q ' ./usr/share/man/man1/pelmora.1.gz$' <<<"$listing" || fail "no manual page in $deb"
grep -q ' ./usr/bin/pelmora -> Pelmora$' <<<"$listing" || fail "no /usr/bin/pelmora link in $deb"
grep -q ' ./usr/share/doc/pelmora/copyright$' <<<"$listing" || fail "no copyright file in $deb"
page=$(mktemp -d)
trap 'rm -rf "$page"' EXIT
dpkg-deb -x "$deb" "$page"
program=$page/usr/bin/Pelmora
module=$(ls "$page"/usr/lib/*/pelmora/libpelmora_webengine.so)

# Hardening. The program can carry the control-flow protection marking only when the C library's
# start files linked into it carry it too (Debian 12's do not); where they do, it is required.
cfprotection=--nocfprotection
if readelf -n "$("$compiler" -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'IBT, SHSTK'; then
  cfprotection=""
fi
hardening-check $cfprotection "$program" "$module" || fail "the program or the module lacks a protection"

# Nothing of the build machine: neither the sources' nor the build folder's path, in 8-bit text or in
# the UTF-16 that Qt's string literals are stored as.
for binary in "$program" "$module"; do
  for folder in "$(realpath "$source")" "$(realpath "$build")"; do
    for encoding in S l b; do
      if strings -a -e "$encoding" "$binary" | grep -F -- "$folder"; then
        fail "${binary#"$page"} holds the build machine's folder $folder"
      fi
    done
  done
done

# The software centres' entry: one desktop entry, and the AppStream description of the same id.
desktops=("$page"/usr/share/applications/*.desktop)
[ ${#desktops[@]} -eq 1 ] || fail "expected one desktop entry, found: ${desktops[*]#"$page"}"
id=$(basename "${desktops[0]}" .desktop)
metainfo=$page/usr/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no /usr/share/metainfo/$id.metainfo.xml for the desktop entry $id.desktop"
grep -qF "<id>$id</id>" "$metainfo" || fail "the AppStream description's id is not $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream description does not launch $id.desktop"
version=$(dpkg-deb -f "$deb" Version)
released=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -n 1)
release="<release version=\"${version%-*}\" date=\"$(date -u -d "$released" +%F)\""
grep -qF "$release" "$metainfo" || fail "the AppStream description has no $release/> (the changelog's last entry)"
validation=$(appstreamcli validate --no-net --explain "$metainfo") || fail "$validation"
if grep -E '^[EW]:' <<<"$validation"; then
  fail "appstreamcli: the description has errors or warnings"
fi
validation=$(desktop-file-validate "${desktops[0]}" 2>&1) || fail "$validation"
[ -z "$validation" ] || fail "desktop-file-validate: $validation"

# The manual page: its sections, and every option and variable of --help.
manual=$(zcat "$page/usr/share/man/man1/pelmora.1.gz")
section() {
  awk -v name="$1" '/^\.SH /{ title = $0; sub(/^\.SH /, "", title); gsub(/"/, "", title); on = title == name; next }
                    on' <<<"$manual" | sed 's/\\-/-/g; s/\\f[A-Z]//g; s/\\f[[][A-Z]*[]]//g; s/\\[,\/]//g'
}
for name in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SERIAL PORTS" ENVIRONMENT FILES COPYRIGHT "SEE ALSO"; do
  [ -n "$(section "$name")" ] || fail "the manual page has no $name section"
done
grep -qF 'pelmora - workbench' <<<"$(section NAME)" || fail "the manual page's NAME is not pelmora's"
grep -qF 'GPL' <<<"$(section COPYRIGHT)" || fail "the manual page does not name the licence"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$(sed -n '/^Options:/,/^$/p' <<<"$help")" | sort -u)
variables=$(sed -n '/^Environment:/,/^$/s/^  \([A-Z_][A-Z_]*\) .*/\1/p' <<<"$help" | sort -u)
[ -n "$options" ] && [ -n "$variables" ] || fail "--help lists no options or no environment variables"
for option in $options; do
  grep -qF -- "$option" <<<"$(section OPTIONS)" || fail "the manual page's OPTIONS do not name $option"
done
for variable in $variables; do
  grep -qx "$variable" <<<"$(section ENVIRONMENT)" || fail "the manual page's ENVIRONMENT does not list $variable"
done
for status in 0 1 2; do
  grep -qx "\.B $status" <<<"$(section "EXIT STATUS")" || fail "the manual page's EXIT STATUS does not give $status"
done
grep -qw dialout <<<"$(section "SERIAL PORTS")" || fail "the manual page does not say which group opens serial ports"
for file in pelmora.conf pelmora.conf.bad pelmora.conf.old libpelmora_webengine.so; do
  grep -q "/$file\$" <<<"$(section FILES)" || fail "the manual page's FILES do not list $file"
done
seealso=$(section "SEE ALSO" | sed 's/^\.BR \([^ ]*\) (\([0-9]\)).*/\1(\2)/')
for page_name in 'socat(1)' 'ser2net(8)' 'gpsd(8)' 'gpsbabel(1)'; do
  grep -qxF "$page_name" <<<"$seealso" || fail "the manual page's SEE ALSO does not name $page_name"
done

# lintian, as a distribution's packager runs it.
report=$(lintian --info --pedantic --fail-on error,warning --tag-display-limit 0 "$deb") || fail "$report"
[ -z "$report" ] || echo "$report"
if grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$report"; then
  fail "lintian: the package is not hardened"
fi
echo "package: clean ($deb)"
