#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from debian/ (scripts/package.sh) and inspects it: its files
# (dpkg-deb -c), its dependencies, lintian on it and on the source package (no
# error, no warning), the desktop entry (desktop-file-validate, not even a
# hint) and the AppStream metadata (appstreamcli), no self-upgrade program
# inside, and the unpacked package working in installed use. scripts/test.sh
# runs it when the packaging tools are present.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(scripts/package.sh "$@" | tail -n 1)
# The package's own build tree, where its sample bank was made.
built="$(dirname "$deb")/src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
# The web plugin sits in the package's private directory under the
# architecture's library directory, as debhelper's CMake build sets it.
plugindir="usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qlquery"

echo "== dpkg-deb -c $deb"
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | grep -v '/$' | sed 's|\./|/|' | sort > "$work/files"
cat > "$work/expected" <<'LIST'
-rw-r--r-- /@PLUGINDIR@/qlquery-web.so
-rw-r--r-- /usr/share/applications/org.qlquery.qlquery.desktop
-rw-r--r-- /usr/share/bash-completion/completions/qlq
-rw-r--r-- /usr/share/doc/qlquery/changelog.gz
-rw-r--r-- /usr/share/doc/qlquery/copyright
-rw-r--r-- /usr/share/fish/vendor_completions.d/qlq.fish
-rw-r--r-- /usr/share/icons/hicolor/128x128/apps/qlquery.png
-rw-r--r-- /usr/share/icons/hicolor/48x48/apps/qlquery.png
-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/qlquery.svg
-rw-r--r-- /usr/share/man/man1/qlq.1.gz
-rw-r--r-- /usr/share/man/man1/qlquery.1.gz
-rw-r--r-- /usr/share/metainfo/org.qlquery.qlquery.metainfo.xml
-rw-r--r-- /usr/share/qlquery/GameData.mdb
-rw-r--r-- /usr/share/qlquery/help.htm
-rw-r--r-- /usr/share/qlquery/qlquery.svg
-rw-r--r-- /usr/share/qlquery/start.htm
-rw-r--r-- /usr/share/zsh/vendor-completions/_qlq
-rwxr-xr-x /usr/bin/qlq
-rwxr-xr-x /usr/bin/qlquery
-rwxr-xr-x /usr/libexec/qlquery/qlq-helper
LIST
sed -i "s|/@PLUGINDIR@/|/$plugindir/|" "$work/expected"
sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list"

echo "== control"
dpkg-deb -f "$deb" Package Version Section Depends Recommends
[ "$(dpkg-deb -f "$deb" Version)" = "$(sed -n 's/^project(qlQuery VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] \
  || fail "the package's version is not CMake's"
depends=$(dpkg-deb -f "$deb" Depends)
for need in libsqlite3-0 fonts-wqy-microhei libqt6svg6 qt6-translations-l10n qt6-wayland tesseract-ocr-chi-sim libqt6webenginecore6; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need"
done
# The libraries the programs load when first needed, by the package that ships each.
[ -s "$built/run-time-libraries.txt" ] || fail "the build lists no libraries loaded at run time"
while read -r library; do
  owner=$(dpkg -S "$library" | sed -n '1s/:.*//p')
  [ -n "$owner" ] || fail "no package ships $library"
  grep -q "\b$owner\b" <<<"$depends" || fail "Depends lacks $owner, which ships $library"
done <"$built/run-time-libraries.txt"

echo "== lintian"
dsc=$(ls "$(dirname "$deb")"/qlquery_*.dsc)
lintian --fail-on error,warning "$dsc" "$deb" 2> >(grep -v 'root privileges' >&2) || fail "lintian found errors or warnings"
echo "lintian: no errors, no warnings"

echo "== unpacked"
dpkg-deb -x "$deb" "$work/root"
hints=$(desktop-file-validate "$work/root/usr/share/applications/org.qlquery.qlquery.desktop" 2>&1) \
  || fail "desktop-file-validate: $hints"
[ -z "$hints" ] || fail "desktop-file-validate has remarks: $hints"
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/org.qlquery.qlquery.metainfo.xml" >"$work/appstream" 2>&1 \
  || { cat "$work/appstream" >&2; fail "the AppStream metadata does not validate"; }
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$work/root/usr/share/doc/qlquery/copyright" \
  || fail "the copyright file is not machine-readable"
echo "desktop entry, AppStream metadata and copyright: fine"
# One program, no second one carried inside (no self-upgrade).
python3 -c 'import sys; sys.exit(open(sys.argv[1], "rb").read().count(b"\x7fELF") != 1)' "$work/root/usr/bin/qlquery" \
  || fail "qlquery carries another program"
# The web engine comes with the plugin only, loaded on the first web page.
if readelf -d "$work/root/usr/bin/qlquery" | grep -q 'NEEDED.*WebEngine'; then
  fail "qlquery links the web engine itself"
fi
# The single-instance socket is a plain local socket: Qt Network would bring
# its Kerberos and proxy libraries into every start.
if readelf -d "$work/root/usr/bin/qlquery" | grep -q 'NEEDED.*libQt6Network'; then
  fail "qlquery links Qt Network"
fi
readelf -d "$work/root/$plugindir/qlquery-web.so" | grep -q 'NEEDED.*libQt6WebEngineCore' \
  || fail "the web plugin does not carry the web engine"
mkdir "$work/home"
out=$(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" "$work/root/usr/bin/qlq" search 明月)
grep -q 床前明月光 <<<"$out" || fail "qlq search in the unpacked package found nothing: $out"
out=$(HOME="$work/home" "$work/root/usr/bin/qlq" release-key new "$work/home/release.key") \
  || fail "qlq release-key in the unpacked package failed (qlq-helper not found?): $out"
[ -f "$work/home/.local/share/qlquery/GameData.mdb" ] || fail "no per-user bank was made"
cmp -s "$work/root/usr/share/qlquery/GameData.mdb" "$built/bin/GameData.mdb" \
  || fail "the shipped bank is not the build's"
echo "check-package: $deb is fine"
