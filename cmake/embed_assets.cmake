include_guard(GLOBAL)

# fw_embed_assets(TARGET <target> DIR <folder> FUNCTION <qualified name> [HASH <script>...])
#
# Compresses every file under DIR (names beginning with "." left out) into a generated C++ source
# that defines FUNCTION returning a fw::AssetSet, with the CSP hashes of the HASH scripts (paths
# relative to DIR) in the given order, and adds that source to TARGET. Call it in the directory
# that defines TARGET. The folder is globbed with CONFIGURE_DEPENDS, so adding, removing or
# editing a file regenerates the source and its hashes at build time.
function(fw_embed_assets)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;DIR;FUNCTION" "HASH")
  if(NOT ARG_TARGET OR NOT ARG_DIR OR NOT ARG_FUNCTION)
    message(FATAL_ERROR "fw_embed_assets needs TARGET, DIR and FUNCTION")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "fw_embed_assets: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(dir "${ARG_DIR}" ABSOLUTE)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")

  string(MAKE_C_IDENTIFIER "${ARG_FUNCTION}" stem)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_${stem}.cpp")

  # A removed file leaves every remaining dependency older than the output, so the file list is
  # a dependency too. It is rewritten only when it changes, so reconfiguring alone regenerates
  # nothing.
  set(list_file "${out}.files")
  string(JOIN "\n" listing ${asset_files})
  set(previous_listing "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous_listing)
  endif()
  if(NOT previous_listing STREQUAL listing)
    file(WRITE "${list_file}" "${listing}")
  endif()
  set(hash_args "")
  foreach(script IN LISTS ARG_HASH)
    list(APPEND hash_args --hash "${script}")
  endforeach()

  add_custom_command(
    OUTPUT "${out}"
    COMMAND fw_embed_assets --dir "${dir}" --out "${out}" --function "${ARG_FUNCTION}" ${hash_args}
    DEPENDS fw_embed_assets ${asset_files} "${list_file}"
    COMMENT "Embedding assets of ${dir}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE "${out}")
endfunction()
