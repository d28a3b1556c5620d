#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need.
# Only missing packages are installed, so running it again is cheap and safe.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6 and friends
  qt6-base-dev libgl-dev qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev
  qt6-image-formats-plugins qcoro-qt6-dev qtkeychain-qt6-dev
  # libraries
  nlohmann-json3-dev libssl-dev libsqlite3-dev libqrencode-dev libzxing-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # runtime: Chinese fonts, a session bus, and the keyring the
  # desktop-labelled tests talk to for real
  fonts-noto-cjk dbus dbus-x11 gnome-keyring
)

# One dpkg query for the lot: this runs before every build.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "ii" {print $1}')
missing=()
for p in "${packages[@]}"; do
  if ! grep -qx -- "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: run as root, or install sudo, to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
