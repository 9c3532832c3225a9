# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain:
#   cmake --preset windows   (after scripts/windows-deps.sh)
# Libraries come from the mingw sysroot (zlib) and from the local prefix that
# scripts/windows-deps.sh fills (libpng, GoogleTest); nothing is looked up on the
# build machine. Programs are linked statically, so they need no DLL beside the
# ones Windows itself has. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OVERSEER_MINGW x86_64-w64-mingw32)
# The POSIX thread model gives std::thread and std::mutex with this GCC.
foreach(tool gcc g++)
  if(EXISTS /usr/bin/${OVERSEER_MINGW}-${tool}-posix)
    set(OVERSEER_${tool} /usr/bin/${OVERSEER_MINGW}-${tool}-posix)
  else()
    set(OVERSEER_${tool} ${OVERSEER_MINGW}-${tool})
  endif()
endforeach()
set(CMAKE_C_COMPILER ${OVERSEER_gcc})
set(CMAKE_CXX_COMPILER ${OVERSEER_g++})
set(CMAKE_RC_COMPILER ${OVERSEER_MINGW}-windres)

if(NOT OVERSEER_WIN_DEPS)
  set(OVERSEER_WIN_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/win-deps/prefix)
endif()
get_filename_component(OVERSEER_WIN_DEPS ${OVERSEER_WIN_DEPS} ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${OVERSEER_MINGW} ${OVERSEER_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the player's machine needs nothing but the .exe.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs built here run under Wine: tests, and gtest discovery.
find_program(OVERSEER_WINE NAMES wine wine64)
if(OVERSEER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OVERSEER_WINE})
endif()

# GCC 12 reports a false -Wrestrict inside std::string's own code at -O2
# (GCC bug 105329); it stops the -Werror build on inlined string copies.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
