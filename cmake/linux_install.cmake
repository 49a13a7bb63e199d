# The Linux install step and release package of the desktop program.
#
# Layout under the install prefix:
#   lib/zanto-desktop/<version>/bin/zanto-desktop   the program (one folder per version)
#   lib/zanto-desktop/current -> <version>           swapped by rename on install and update
#   bin/zanto-desktop -> ../lib/zanto-desktop/current/bin/zanto-desktop
#   share/icons/hicolor/256x256/apps/zanto-desktop.png
#   share/applications/zanto-desktop.desktop        Exec=<prefix>/bin/zanto-desktop %u
#
# The release package zanto-<version>-linux-<arch>.zip holds the version folder's contents
# (bin/zanto-desktop) and is built by the `linux-package` target (scripts/pack_linux_package.py);
# the updater unpacks it into a new version folder.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(zanto-install-tool ${CMAKE_SOURCE_DIR}/src/install/install_tool.cpp)
target_link_libraries(zanto-install-tool PRIVATE zanto_install fw_os fw_deep_link)
zanto_warnings(zanto-install-tool)

set(ZANTO_VERSION_TREE ${CMAKE_BINARY_DIR}/version-tree)
set(ZANTO_ICON_256 ${CMAKE_BINARY_DIR}/icons/zanto-desktop-256.png)

add_custom_command(OUTPUT ${ZANTO_VERSION_TREE}/bin/zanto-desktop
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZANTO_VERSION_TREE}/bin
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zanto-desktop>
          ${ZANTO_VERSION_TREE}/bin/zanto-desktop
  DEPENDS zanto-desktop $<TARGET_FILE:zanto-desktop>
  COMMENT "Assembling the version folder")
add_custom_command(OUTPUT ${ZANTO_ICON_256}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_icon.py ${ZANTO_ICON_256}
          --size 256
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_icon.py
  COMMENT "Drawing the 256 x 256 application icon")
add_custom_target(zanto-install-files ALL
  DEPENDS ${ZANTO_VERSION_TREE}/bin/zanto-desktop ${ZANTO_ICON_256} zanto-install-tool)

set(ZANTO_LINUX_PACKAGE
    ${CMAKE_BINARY_DIR}/zanto-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}.zip)
add_custom_target(linux-package
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/pack_linux_package.py
          ${ZANTO_VERSION_TREE} ${ZANTO_LINUX_PACKAGE}
  DEPENDS zanto-install-files
  BYPRODUCTS ${ZANTO_LINUX_PACKAGE}
  COMMENT "Packing ${ZANTO_LINUX_PACKAGE}")

install(CODE "
set(zanto_tool \"$<TARGET_FILE:zanto-install-tool>\")
set(zanto_version \"${PROJECT_VERSION}\")
set(zanto_tree \"${ZANTO_VERSION_TREE}\")
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/linux_install_step.cmake)
install(FILES ${ZANTO_ICON_256} DESTINATION share/icons/hicolor/256x256/apps
        RENAME zanto-desktop.png)
