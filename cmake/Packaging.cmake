# Installs the programs with their desktop integration (cmake --install) and describes the Debian
# package built from the same install (cpack -G DEB in the build folder).
include(GNUInstallDirs)

set(TARVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TARVO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(TARVO_METAINFO org.example.velmar.tarvo.metainfo.xml)
set(TARVO_ICON_SIZES 16 22 24 32 48 64 128 256)

find_program(TARVO_GZIP gzip REQUIRED)

# Directories the install creates get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- Programs -------------------------------------------------------------------------------------
set(TARVO_PROGRAMS tarvo tarvo-sim)
if(TARGET tarvo-cli)
  list(APPEND TARVO_PROGRAMS tarvo-cli)
endif()
install(TARGETS ${TARVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARVO_MO} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)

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

# --- Manual pages and changelog, compressed without time stamps ------------------------------------
set(TARVO_PAGES tarvo.1 tarvo-sim.1)
if(TARGET tarvo-cli)
  list(APPEND TARVO_PAGES tarvo-cli.1)
endif()
set(TARVO_COMPRESSED)
function(tarvo_compress source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
    COMMAND ${TARVO_GZIP} -9nf ${dir}/${name}
    DEPENDS ${source}
    VERBATIM)
  set(TARVO_COMPRESSED ${TARVO_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
foreach(page ${TARVO_PAGES})
  tarvo_compress(${TARVO_PACKAGING_DIR}/man/${page} ${TARVO_PACKAGING_OUT}/man/${page}.gz)
endforeach()
tarvo_compress(${TARVO_PACKAGING_DIR}/changelog ${TARVO_PACKAGING_OUT}/doc/changelog.gz)

add_custom_target(tarvo_package_files ALL DEPENDS ${TARVO_ICON_PNGS} ${TARVO_COMPRESSED})

# --- Desktop integration and documents -------------------------------------------------------------
install(FILES ${TARVO_PACKAGING_DIR}/tarvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARVO_PACKAGING_DIR}/${TARVO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARVO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${TARVO_ICON_SIZES})
  install(FILES ${TARVO_PACKAGING_OUT}/icons/${size}x${size}/apps/tarvo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(page ${TARVO_PAGES})
  install(FILES ${TARVO_PACKAGING_OUT}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${TARVO_PACKAGING_DIR}/copyright ${TARVO_PACKAGING_OUT}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- udev rule ---------------------------------------------------------------------------------------
# udev reads <prefix>/lib/udev/rules.d for /usr/local; for the system prefix /usr (and so in the
# package) the rule goes to /lib/udev/rules.d, where Debian 12 keeps the rules of its packages.
# Decided at install time, since cpack installs with the prefix /usr whatever was configured.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tarvo_udev_dir /lib/udev/rules.d)
  else()
    set(tarvo_udev_dir \"\${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d\")
  endif()
  file(INSTALL DESTINATION \"\${tarvo_udev_dir}\" TYPE FILE
       FILES \"${TARVO_PACKAGING_DIR}/70-tarvo-ftdi.rules\")
")

# --- Debian package -----------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR Velmar)
set(CPACK_PACKAGE_CONTACT "Velmar Service <service@velmar.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for fork light-barrier sensors")
# Read here rather than named as CPACK_PACKAGE_DESCRIPTION_FILE: cpack would escape its quotes for XML.
file(READ ${TARVO_PACKAGING_DIR}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVO_PACKAGING_DIR}/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmar.example.org/tarvo/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TARVO_PACKAGING_DIR}/postinst ${TARVO_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# --- Package check: builds the package from this tree and runs the validators on it -------------------
if(TARVO_TESTS AND NOT TARVO_SANITIZE)
  enable_testing()
  add_test(NAME package_deb
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check-package.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${TARVO_PROGRAMS})
  set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 300)
endif()
