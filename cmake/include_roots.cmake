# Include folders per target. Headers are named from the repository root ("framework/core/app.h",
# "src/menu/app_menu.h"), but no target sees that root: each library exports a folder in the build
# tree that holds links to its own source folders only, under their repository paths. A target
# therefore reaches the headers of what it links and no others; naming a header of a target it
# does not link fails to compile. scripts/check_include_layers.sh then checks that what a target
# links lies below it.

# zanto_include_root(TARGET FOLDER...): TARGET exports (PUBLIC, or INTERFACE for an interface
# library) a folder that shows each FOLDER (a path from the repository root) at its own path.
function(zanto_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# zanto_link_below(DIRECTORY LIBRARY): every target defined in DIRECTORY or below it links
# LIBRARY (an include root): how a whole tree that shares one root, such as the framework or the
# tests, gets it without each of its targets naming it.
function(zanto_link_below directory library)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  list(REMOVE_ITEM targets ${library})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${target} INTERFACE ${library})
    elseif(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE ${library})
    elseif(type MATCHES "_LIBRARY$")
      target_link_libraries(${target} PUBLIC ${library})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zanto_link_below(${subdirectory} ${library})
  endforeach()
endfunction()
