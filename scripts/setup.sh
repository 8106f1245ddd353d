#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs. Idempotent: when everything
# is present it only asks dpkg and returns.
#   scripts/setup.sh          what building and running needs
#   scripts/setup.sh --all    also what the tests, benchmarks and packaging need
# Not root, it installs with sudo (which asks for the user's password). When
# that cannot be done (no sudo, sudo refused, apt-get failed), it lists what is
# missing and the command that installs it, and fails.
set -euo pipefail

# Building and running the two programs.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev libgl-dev
  libsqlite3-0 libsqlite3-dev
  libjpeg62-turbo-dev
  libcurl4-openssl-dev libssl-dev
  libqt6svg6 qt6-wayland qt6-translations-l10n
  fonts-wqy-microhei xdg-utils
  libtesseract-dev tesseract-ocr-chi-sim libxcb1-dev
  unicode-data fortunes-zh opencc
)
# Tests, benchmarks and the package's checks.
TEST_PACKAGES=(
  sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick trayer twm dbus-daemon
  fonts-arphic-gbsn00lp fonts-arphic-gkai00mp tesseract-ocr
  hyperfine ripgrep
  python3 curl
  # The one formatter, pinned so that every machine formats alike.
  clang-format-14
  dpkg-dev debhelper fakeroot file lintian desktop-file-utils appstream
  # Wayland test desktops: sway (headless) with its portal, which needs
  # PipeWire running and grim for screenshots; KWin (virtual) with the KDE
  # portal, a Qt 5 program that needs Qt's Wayland plugin and its QML modules.
  sway wtype grim pipewire wireplumber
  xdg-desktop-portal xdg-desktop-portal-wlr
  kwin-wayland xdg-desktop-portal-kde qtwayland5
  qml-module-org-kde-kirigami2 qml-module-qtquick-layouts qml-module-qtquick-controls2
  # The tests' key client for KWin, built from KDE's fake-input protocol.
  libwayland-dev plasma-wayland-protocols
)

PACKAGES=("${RUN_PACKAGES[@]}")
if [ "${1:-}" = "--all" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# What is missing and how to install it, for whoever can.
tell_missing() {
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Ask someone with root rights to install them:" >&2
  echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
}

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    tell_missing
    exit 1
  fi
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { "${SUDO[@]}" apt-get update -qq &&
       "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
  echo "Installing failed." >&2
  tell_missing
  exit 1
fi
