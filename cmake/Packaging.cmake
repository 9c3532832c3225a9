# Installing and packaging.
#
# The program finds its pictures in the working directory, beside itself or in
# its installed data directory (share/overseer, found from bin/), so it starts
# from anywhere. The inspector (overseer-inspect) installs beside it. The demo
# emulator (Steem.exe) goes in the program's own library directory, off the
# PATH: it is for trying the program out. A Debian package is made by CPack
# (cpack -G DEB in the build directory).
include(GNUInstallDirs)

set(OVERSEER_DATA_DIR ${CMAKE_INSTALL_DATADIR}/overseer)
set(OVERSEER_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/overseer)

install(FILES ${PROJECT_SOURCE_DIR}/assets/icons.png ${PROJECT_SOURCE_DIR}/assets/font.png
        DESTINATION ${OVERSEER_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${OVERSEER_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${OVERSEER_DOC_DIR}/docs FILES_MATCHING PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${OVERSEER_DOC_DIR})
# The desktop entry and the AppStream metadata are named by the application's
# id (reverse domain name).
if(TARGET steem_demo)
  install(TARGETS steem_demo RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/overseer)
endif()

# The desktop's files: the application icon at the sizes the asset generator
# draws, the AppStream metadata, the manual pages and the changelog (both
# compressed, as Debian keeps them). Not for Windows, which has none of these.
if(NOT WIN32)
  foreach(size 48 64 128)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/overseer-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME overseer.png)
  endforeach()

  set(VERSION ${PROJECT_VERSION})
  set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/io.github.overseer_st.overseer.metainfo.xml
                 ${packaging_out}/io.github.overseer_st.overseer.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/io.github.overseer_st.overseer.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Compressed when configuring (an edit to one of them configures anew);
  # gzip -n leaves out the file's name and time, so the same text gives the
  # same bytes every time.
  find_program(OVERSEER_GZIP gzip REQUIRED)
  foreach(page overseer.1 overseer-inspect.1 changelog)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${packaging_out}/${page} @ONLY)
    execute_process(COMMAND ${OVERSEER_GZIP} -9 -n -c ${packaging_out}/${page}
                    OUTPUT_FILE ${packaging_out}/${page}.gz RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
      message(FATAL_ERROR "Cannot compress ${page}")
    endif()
  endforeach()
  install(FILES ${packaging_out}/overseer.1.gz ${packaging_out}/overseer-inspect.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging_out}/changelog.gz DESTINATION ${OVERSEER_DOC_DIR})
endif()

# The desktop entry names the installed program by its full path, which is
# known only when installing (cpack installs under its own prefix), so it is
# written then. The program finds its pictures itself: the entry sets no
# working directory.
if(TARGET overseer AND NOT WIN32)
  install(CODE "
    set(OVERSEER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/overseer\")
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/overseer.desktop.in\" \"${CMAKE_BINARY_DIR}/overseer.desktop\" @ONLY)
  ")
  install(FILES ${CMAKE_BINARY_DIR}/overseer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME io.github.overseer_st.overseer.desktop)
endif()

set(CPACK_PACKAGE_NAME overseer)
set(CPACK_PACKAGE_VENDOR "Overseer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live map and route guide for Captive played in an Atari ST emulator")
# The long description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Overseer sits beside an Atari ST emulator (STEem or Hatari) running the
game Captive. It reads the emulated Atari's memory (it only ever reads) and
draws the map of the place the party is in, plans the way to a clicked cell
with the doors to open and the clipboards to fetch, and shows in a small
monitor window the way to go and the code, key pattern or planet name needed
in front of the party. overseer-inspect runs the same views on a saved RAM
image, for bug reports.")
set(CPACK_PACKAGE_CONTACT "Overseer maintainers <maintainers@users.noreply.c-seed-119ddf07.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A helper beside a game, not a game: the games section is for programs
# installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Debian ships programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
# The libraries it needs (SDL2, libpng) come from the files themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
