#!/usr/bin/env bash
# Builds the Windows release: build/windows-release/Overseer-windows.zip with
# Overseer.exe and overseer-inspect.exe (statically linked: they need nothing
# beside them), icons.png, font.png and README.md.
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
# A licence goes in beside them once the project has one.
for licence in LICENSE LICENSE.txt LICENCE COPYING; do
  if [ -f "$licence" ]; then cp "$licence" "$out/Overseer/"; fi
done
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
