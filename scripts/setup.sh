#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Safe to run twice: it installs only what dpkg-query reports missing.
set -euo pipefail

packages=(
  cmake ninja-build ccache mold pkg-config g++ clang clang-format libclang-rt-14-dev libclang-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev libzip-dev
  libjson-c-dev libogg-dev libvorbisidec-dev libvorbis-dev vorbis-tools
  libpcre3-dev libutf8proc-dev libbox2d-dev libcurl4-openssl-dev libsdl2-dev
  libegl-dev libgl-dev libgl1-mesa-dri xvfb openssl ca-certificates
  libepoxy-dev libegl-mesa0 libmpg123-dev lame fonts-dejavu-core python3-websockets
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
