#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run, and the npm packages
# of the test tools (tests/tools, from its lock file). Safe to run again: packages already
# present are left alone and apt is not touched when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  rapidjson-dev libfreeimage-dev libmimalloc-dev zlib1g-dev libdeflate-dev libfontconfig-dev libfreetype-dev libxml2-utils
  libcairo2-dev libqpdf-dev libfccp-dev libpugixml-dev libxml2-dev libpoppler-private-dev
  imagemagick fonts-dejavu-core fonts-liberation2 locales poppler-utils qpdf
  python3 python3-ezdxf python3-matplotlib python3-pypdf gdal-bin
  chromium nodejs
)
# Debian ships npm as its own package; a Node.js from elsewhere brings its own npm.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
else
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/test-tools.sh"
