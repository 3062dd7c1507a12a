# Icons and installation of the programs. Each program has a desktop entry
# packaging/desktop/<icon>.desktop ("@PROGRAM@" where the installed program's
# path goes) and an icon packaging/icons/<icon>.png
# (128x128) and .svg, drawn by packaging/icons/make-icons.py.

set(TAVEX_ICON_DIR ${CMAKE_SOURCE_DIR}/packaging/icons)

# tavex_program_icon(<target> <icon>): the icon as the resource
# ":/icons/<icon>.png" of target (the library that holds the main window).
function(tavex_program_icon target icon)
  qt_add_resources(${target} "${icon}_icon" PREFIX "/icons" BASE ${TAVEX_ICON_DIR}
                   FILES ${TAVEX_ICON_DIR}/${icon}.png)
endfunction()

# tavex_install_program(<target> <icon>): installs the executable, its desktop
# entry (which starts the installed executable by its absolute path) and its
# icon in the freedesktop icon theme.
function(tavex_install_program target icon)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    set(TAVEX_DESKTOP_ENTRY \"${CMAKE_SOURCE_DIR}/packaging/desktop/${icon}.desktop\")
    set(TAVEX_DESKTOP_PROGRAM \"$<TARGET_FILE_NAME:${target}>\")
    set(TAVEX_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(TAVEX_DESKTOP_DESTINATION \"${CMAKE_INSTALL_DATADIR}/applications\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
  ")
  install(FILES ${TAVEX_ICON_DIR}/${icon}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
  install(FILES ${TAVEX_ICON_DIR}/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endfunction()
