#!/usr/bin/env bash
# Installs the other programs that bench/side_by_side times beside kv2025: LibreCAD (its
# dxf2pdf command), GDAL's ogrinfo, ezdxf and GNU time. Not needed to build or test; safe to run
# again (packages already present are left alone, apt is not touched when nothing is missing).
set -euo pipefail

packages=(librecad gdal-bin python3-ezdxf python3-matplotlib time)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "bench-tools: all ${#packages[@]} packages present"
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "bench-tools: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
