# Installing and packaging.
#
# The program opens icons.png and font.png from its working directory, so the
# pictures go to its data directory and the desktop entry starts it there. The
# demo emulator (Steem.exe) goes beside them in the program's own library
# directory, off the PATH: it is for trying the program out. A Debian package
# is made by CPack (cpack -G DEB in the build directory).
include(GNUInstallDirs)

set(OVERSEER_DATA_DIR ${CMAKE_INSTALL_DATADIR}/overseer)

install(FILES ${PROJECT_SOURCE_DIR}/assets/icons.png ${PROJECT_SOURCE_DIR}/assets/font.png
        DESTINATION ${OVERSEER_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/overseer)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/overseer/docs FILES_MATCHING PATTERN "*.png")
if(TARGET steem_demo)
  install(TARGETS steem_demo RUNTIME DESTINATION lib/overseer)
endif()

# The desktop entry names the installed program and its data directory by
# their full paths, which are known only when installing (cpack installs under
# its own prefix), so it is written then.
if(TARGET overseer)
  install(CODE "
    set(OVERSEER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/overseer\")
    set(OVERSEER_DATA \"\${CMAKE_INSTALL_PREFIX}/${OVERSEER_DATA_DIR}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/overseer.desktop.in\" \"${CMAKE_BINARY_DIR}/overseer.desktop\" @ONLY)
  ")
  install(FILES ${CMAKE_BINARY_DIR}/overseer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

set(CPACK_PACKAGE_NAME overseer)
set(CPACK_PACKAGE_VENDOR "Overseer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live map and route guide for Captive played in the STEem emulator")
set(CPACK_PACKAGE_CONTACT "Overseer maintainers <maintainers@users.noreply.c-seed-119ddf07.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries it needs (SDL2, libpng) come from the files themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
