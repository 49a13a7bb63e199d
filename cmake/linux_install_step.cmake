# Runs at `cmake --install` time (see linux_install.cmake): the version folder goes in beside any
# installed one and becomes current with one rename; then the stable entry point and the
# .desktop file that registers the zanto-desktop: link scheme.

if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  message(FATAL_ERROR "The install prefix must be an absolute path: ${CMAKE_INSTALL_PREFIX}")
endif()
set(zanto_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(zanto_run_tool)
  execute_process(COMMAND "${zanto_tool}" ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The install step failed (zanto-install-tool ${ARGV0})")
  endif()
endfunction()

message(STATUS "Installing version ${zanto_version}: ${zanto_prefix}/lib/zanto-desktop")
zanto_run_tool(install-version "${zanto_prefix}/lib/zanto-desktop" "${zanto_version}"
               "${zanto_tree}")

file(MAKE_DIRECTORY "${zanto_prefix}/bin")
message(STATUS "Installing: ${zanto_prefix}/bin/zanto-desktop")
zanto_run_tool(link "${zanto_prefix}/bin/zanto-desktop"
               "../lib/zanto-desktop/current/bin/zanto-desktop")

file(MAKE_DIRECTORY "${zanto_prefix}/share/applications")
message(STATUS "Installing: ${zanto_prefix}/share/applications/zanto-desktop.desktop")
zanto_run_tool(desktop-entry "${zanto_prefix}/share/applications/zanto-desktop.desktop"
               "${CMAKE_INSTALL_PREFIX}/bin/zanto-desktop" zanto-desktop)
