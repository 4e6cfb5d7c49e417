#!/usr/bin/env bash
# Installs the Debian packages the build needs; with no root rights it names what is missing.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev liblua5.4-dev nlohmann-json3-dev
  libsqlite3-dev libssl-dev libcurl4-openssl-dev libpng-dev
  clang libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "horde needs these Debian packages, not installed here:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
