#!/usr/bin/env bash
# Builds the Windows release: build/windows-release/Overseer-windows.zip with
# Overseer.exe and overseer-inspect.exe (statically linked: they need nothing
# beside them), icons.png, font.png, README.md, the project's LICENSE and the
# licences of the libraries linked into the programs (libpng, zlib).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target overseer overseer-inspect
out=build/windows-release
rm -rf "$out/Overseer"
mkdir -p "$out/Overseer"
cp build/windows/bin/Overseer.exe build/windows/bin/overseer-inspect.exe \
   assets/icons.png assets/font.png README.md "$out/Overseer/"
cp LICENSE "$out/Overseer/LICENSE.txt"
# libpng's licence from the Debian source it was built from; zlib's from
# Debian's mingw zlib package.
libpng_src=$(find build/win-deps/src/libpng -mindepth 1 -maxdepth 1 -type d -name 'libpng*' | head -1)
cp "$libpng_src/LICENSE" "$out/Overseer/LICENSE-libpng.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/Overseer/LICENSE-zlib.txt"
for exe in Overseer.exe overseer-inspect.exe; do
  x86_64-w64-mingw32-strip "$out/Overseer/$exe"
  # Only system DLLs may be named among its imports.
  if x86_64-w64-mingw32-objdump -p "$out/Overseer/$exe" | grep 'DLL Name' |
     grep -viE 'kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|ws2_32|api-ms-win'; then
    echo "$exe needs DLLs that Windows does not have" >&2
    exit 1
  fi
done
rm -f "$out/Overseer-windows.zip"
(cd "$out" && zip -q -r Overseer-windows.zip Overseer)
echo "$out/Overseer-windows.zip"
