#!/usr/bin/env bash
# Installs what building and testing crumble needs on Debian 12. Only missing packages are fetched.
set -euo pipefail
# python3-matplotlib and python3-distributed: `crumble sim`'s chart and its Dask driver, which Debian's
# /usr/bin/python3 runs (the python3 first on a PATH may be another interpreter); python3-numpy:
# the sounds' listening check.
pkgs=(cmake ninja-build g++ pkg-config git python3 python3-numpy
      python3-matplotlib python3-distributed
      nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev librsvg2-dev libcurl4-openssl-dev)
case "${1:-}" in
  # Tiled exports every level to show it opens and saves them as a designer's Tiled would.
  --window-tests) pkgs+=(xvfb xdotool imagemagick tiled) ;;
  --fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
