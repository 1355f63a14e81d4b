# Installs the programs with their catalogue and desktop integration (cmake --install). The Debian
# source package in debian/ splits this install into its packages.

set(TARVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TARVO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
# The window's entry, and the data package's, which announces the adapters its udev rule opens.
set(TARVO_METAINFO org.example.velmar.tarvo.metainfo.xml org.example.velmar.tarvo.adapters.metainfo.xml)
set(TARVO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TARVO_PROGRAMS tarvo tarvo-cli tarvo-sim)

# Directories the install creates get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- Programs, their manual pages, and the catalogue where gettext catalogues live ------------------
install(TARGETS ${TARVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program ${TARVO_PROGRAMS})
  install(FILES ${TARVO_PACKAGING_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${TARVO_MO} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)
# The shape of tarvo-cli's JSON, for the programs that read it.
install(FILES ${TARVO_PACKAGING_DIR}/tarvo-cli.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo-cli)
# What a plant's database owner runs once to set up the service record's table and roles.
install(FILES ${CMAKE_SOURCE_DIR}/database/service-record.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo)

# --- Icons: the SVG as drawn, and PNGs rendered from it at the hicolor sizes ------------------------
add_executable(tarvo_render_icon ${TARVO_PACKAGING_DIR}/render_icon.cpp)
target_link_libraries(tarvo_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(TARVO_ICON_SVG ${CMAKE_SOURCE_DIR}/window/app/pictures/tarvo.svg)
set(TARVO_ICON_PNGS)
foreach(size ${TARVO_ICON_SIZES})
  list(APPEND TARVO_ICON_PNGS ${TARVO_PACKAGING_OUT}/icons/${size}x${size}/apps/tarvo.png)
endforeach()
add_custom_command(
  OUTPUT ${TARVO_ICON_PNGS}
  COMMAND tarvo_render_icon ${TARVO_ICON_SVG} ${TARVO_PACKAGING_OUT}/icons ${TARVO_ICON_SIZES}
  DEPENDS tarvo_render_icon ${TARVO_ICON_SVG}
  COMMENT "Rendering the program icon at the hicolor sizes"
  VERBATIM)
add_custom_target(tarvo_icons ALL DEPENDS ${TARVO_ICON_PNGS})

install(FILES ${TARVO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${TARVO_ICON_SIZES})
  install(FILES ${TARVO_PACKAGING_OUT}/icons/${size}x${size}/apps/tarvo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# --- Desktop integration -----------------------------------------------------------------------------
install(FILES ${TARVO_PACKAGING_DIR}/tarvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(metainfo ${TARVO_METAINFO})
  install(FILES ${TARVO_PACKAGING_DIR}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# --- udev rule ---------------------------------------------------------------------------------------
# udev reads <prefix>/lib/udev/rules.d for /usr/local; for the system prefix /usr (and so in the
# package) the rule goes to /lib/udev/rules.d, where Debian 12 keeps the rules of its packages.
# Decided at install time, since cmake --install --prefix may name another prefix than configured
# (file(INSTALL) puts DESTDIR in front by itself).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tarvo_udev_dir /lib/udev/rules.d)
  else()
    set(tarvo_udev_dir \"\${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d\")
  endif()
  file(INSTALL DESTINATION \"\${tarvo_udev_dir}\" TYPE FILE
       FILES \"${TARVO_PACKAGING_DIR}/70-tarvo-ftdi.rules\")
")

# --- Package checks: the Debian packages built from a snapshot of this tree, then built once more
# from the same snapshot elsewhere and compared byte for byte -----------------------------------------
if(TARVO_TESTS AND NOT TARVO_SANITIZE)
  set(TARVO_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package)
  add_test(NAME package_deb
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-package.sh
                   ${CMAKE_SOURCE_DIR} ${TARVO_PACKAGE_OUT} ${PROJECT_VERSION})
  add_test(NAME package_reproducible
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-reproducible.sh ${TARVO_PACKAGE_OUT})
  set_tests_properties(package_deb PROPERTIES FIXTURES_SETUP tarvo_packages)
  set_tests_properties(package_reproducible PROPERTIES FIXTURES_REQUIRED tarvo_packages)
  set_tests_properties(package_deb package_reproducible PROPERTIES LABELS package TIMEOUT 1800)
endif()
