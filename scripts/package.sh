#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from debian/ with dpkg-buildpackage, in a copy of
# the source tree under build-deb/ (dpkg-buildpackage writes its results
# beside the tree it builds), and prints the .deb's path on the last line;
# the source package (.dsc) lies beside it.
#   scripts/package.sh [BUILD_DIR]
# Needs debhelper, dpkg-dev and fakeroot: scripts/setup.sh --all.
#
# The tests are not built nor run here (DEB_BUILD_OPTIONS=nocheck): this is
# the route of scripts/test.sh, which has just run the whole suite on its own
# build. Set QL_PACKAGE_CHECK=1 to have dh_auto_test run it in the package's
# build as a distribution would. Debug information is left out (the package
# strips it anyway), which keeps the build short.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
src="$out/src"

rm -rf "$src"
rm -f "$out"/qlquery_*.deb "$out"/qlquery-dbgsym_*.deb "$out"/qlquery_*.changes "$out"/qlquery_*.buildinfo \
      "$out"/qlquery_*.dsc "$out"/qlquery_*.tar.*
mkdir -p "$src"
# The tree as it is now, changes not yet committed included; no build output.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | grep -zv '^build' | \
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | \
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude='./obj-*' --exclude='./.git' -cf - . | tar -xf - -C "$src"
fi

# The source package too, from the clean tree, for lintian to read its
# debian/ (the copyright file's patterns are checked against the tree).
(cd "$out" && dpkg-source -b src >"$out/source.log" 2>&1) \
  || { cat "$out/source.log" >&2; echo "package: dpkg-source failed" >&2; exit 1; }

options="${DEB_BUILD_OPTIONS:-} parallel=$(nproc) noddebs"
[ "${QL_PACKAGE_CHECK:-0}" = 1 ] || options+=" nocheck"
# debhelper gives the build a home of its own: keep the compiler cache where it is.
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
fi
(cd "$src" && DEB_BUILD_OPTIONS="$options" DEB_CFLAGS_APPEND=-g0 DEB_CXXFLAGS_APPEND=-g0 \
   dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) \
  || { tail -n 60 "$out/build.log" >&2; echo "package: dpkg-buildpackage failed; see $out/build.log" >&2; exit 1; }
ls "$out"/qlquery_*.deb
