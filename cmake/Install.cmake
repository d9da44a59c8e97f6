# The installed layout: every program and Language/ in <prefix>/lib/lodestack (the
# program folder), links in <prefix>/bin for the programs people start, the menu
# entry and icon, and the .deb built by CPack from the same rules.

set(LODESTACK_INSTALL_PROGRAM_DIR lib/lodestack)

set(lodestack_programs
  corvath lodestack tallyman kilnwrite unspool traybot
  platterscan quarryall quarryone simdrive simrobot)
foreach(program IN LISTS lodestack_programs)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${LODESTACK_INSTALL_PROGRAM_DIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Language/
        DESTINATION ${LODESTACK_INSTALL_PROGRAM_DIR}/Language
        PATTERN README.md EXCLUDE)

# Relative links, so the layout also holds under DESTDIR and in the package.
foreach(program corvath lodestack traybot)
  if(TARGET ${program})
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK ../${LODESTACK_INSTALL_PROGRAM_DIR}/${program} \"\${bin}/${program}\" SYMBOLIC)")
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/corvath.desktop DESTINATION share/applications
        RENAME lodestack.desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lodestack.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/traybot-autostart.desktop
        DESTINATION share/lodestack)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lodestack)
set(CPACK_PACKAGE_VENDOR "Lodestack")
set(CPACK_PACKAGE_CONTACT "Lodestack developers <lodestack@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Archives files and folders onto CD, DVD and BD discs and restores them")
set(CPACK_PACKAGE_INSTALL_DIRECTORY lodestack)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its platform and SVG plugins at run time; no linked library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_STRIP_FILES ON)
include(CPack)
