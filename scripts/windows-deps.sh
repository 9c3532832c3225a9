#!/usr/bin/env bash
# Installs what the Windows build needs, from Debian only:
#  - the mingw-w64 cross compiler and mingw zlib, Wine to run the result;
#  - libpng, built statically from Debian's own libpng1.6 source package;
#  - GoogleTest, built from Debian's googletest sources (/usr/src/googletest);
#  - the header-only Boost (Beast and Asio, the live view's HTTP server), JSON
#    for Modern C++ and CLI11, whose Debian headers the cross build takes as
#    they are.
# libpng and GoogleTest are installed into build/win-deps/prefix, which the
# toolchain file cmake/mingw-w64.cmake searches. Does nothing that is already
# done; works as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/win-deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64.cmake

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

packages=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 googletest
          nlohmann-json3-dev libcli11-dev libboost1.81-dev dpkg-dev cmake xvfb imagemagick zip)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  updated=1
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)

if [ ! -f "$prefix/lib/libpng.a" ]; then
  # Debian's source entry for the archive, when the system has none.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding Debian's source entry"
    "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    updated=0
  fi
  [ $updated -eq 1 ] || "${sudo[@]}" apt-get update -qq
  mkdir -p "$deps/src"
  rm -rf "$deps/src/libpng"
  mkdir -p "$deps/src/libpng"
  # The plain name may point at a security version whose source is not served.
  (cd "$deps/src/libpng" && apt-get source -qq libpng1.6/bookworm >/dev/null)
  src=$(find "$deps/src/libpng" -mindepth 1 -maxdepth 1 -type d -name 'libpng*' | head -1)
  sysroot=/usr/x86_64-w64-mingw32
  cmake -S "$src" -B "$deps/build-libpng" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" >/dev/null
  cmake --build "$deps/build-libpng" -j "$jobs" >/dev/null
  cmake --install "$deps/build-libpng" >/dev/null
  # Only the static library exists: let the find module pick it under its plain name.
  [ -f "$prefix/lib/libpng.a" ] || cp "$prefix/lib/libpng16.a" "$prefix/lib/libpng.a"
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$deps/build-googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/build-googletest" -j "$jobs" >/dev/null
  cmake --install "$deps/build-googletest" >/dev/null
fi
