#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need; with
# --fuzz, also the compiler `make fuzz` builds the fuzz harnesses with (clang
# 16 and its libFuzzer and sanitizer runtimes: Debian 12's default clang lacks
# std::source_location).
# Only missing packages are installed, so running it again is cheap and safe.
# Every failure says what went wrong and what to do about it.
set -uo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git lld
  # Qt 6 and friends
  qt6-base-dev libgl-dev qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev
  qt6-websockets-dev qt6-image-formats-plugins qcoro-qt6-dev qtkeychain-qt6-dev
  # libraries
  nlohmann-json3-dev libssl-dev libsqlite3-dev libqrencode-dev libzxing-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # runtime: Chinese fonts, a session bus, and the keyring the
  # desktop-labelled tests talk to for real
  fonts-noto-cjk dbus dbus-x11 gnome-keyring
  # the chat composer's emoji in colour
  fonts-noto-color-emoji
  # Qt's own texts (the file dialog) in Chinese
  qt6-translations-l10n
  # an X server and a window manager for the main window's placement tests
  xvfb openbox x11-utils
)
case ${1:-} in
  --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
  "") ;;
  *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
esac

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

if ! command -v dpkg-query >/dev/null; then
  fail "dpkg-query not found: this script needs a Debian 12 machine (or install the packages listed in $0 by hand)"
fi

# One query for the lot: this runs before every build. dpkg-query exits 1 when
# any package is unknown to it (the usual case on a fresh machine) and still
# prints the ones it knows, so its status says nothing here.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "ii" {sub(/:.*/, "", $1); print $1}')
# Looked up in bash itself: this runs before every build, so no process per package.
declare -A have=()
while read -r name; do
  [ -n "$name" ] && have[$name]=1
done <<<"$installed"
missing=()
for p in "${packages[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    fail "these packages are missing and only root can install them: ${missing[*]}
install-deps: run 'make' as root, install sudo, or run: apt-get install ${missing[*]}"
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
as_root=${sudo_cmd[*]:+sudo }
if ! "${sudo_cmd[@]}" apt-get update -qq; then
  fail "'${as_root}apt-get update' failed: check the network and /etc/apt/sources.list${as_root:+ (and that sudo may run apt-get for you)}, then run 'make' again"
fi
if ! "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  fail "'${as_root}apt-get install' failed for: ${missing[*]}
install-deps: read apt's message above, mend it (disk space, a held package, a dpkg lock), then run 'make' again"
fi
echo "install-deps: done"
