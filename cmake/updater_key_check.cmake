# Refuses an update-signing key that the updater could not read, when the build is configured
# rather than when a user first tries to update.
#
#   include(cmake/updater_key_check.cmake)
#   zanto_check_updater_key("${ZANTO_UPDATER_PUBKEY}")
#
# Also runs on its own, as the configure-time check test does:
#   cmake -DZANTO_UPDATER_PUBKEY=TEXT [-DZANTO_PYTHON=PYTHON3] -P cmake/updater_key_check.cmake
set(ZANTO_UPDATER_KEY_CHECKER "${CMAKE_CURRENT_LIST_DIR}/../scripts/check_minisign_public_key.py")

function(zanto_check_updater_key value)
  set(python "${ZANTO_PYTHON}")
  if(NOT python)
    set(python "${Python3_EXECUTABLE}")
  endif()
  if(NOT python)
    find_program(ZANTO_PYTHON NAMES python3 REQUIRED)
    set(python "${ZANTO_PYTHON}")
  endif()
  execute_process(
    COMMAND "${python}" "${ZANTO_UPDATER_KEY_CHECKER}" "${value}"
    RESULT_VARIABLE result
    ERROR_VARIABLE why
    OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    string(STRIP "${why}" why)
    message(FATAL_ERROR
      "ZANTO_UPDATER_PUBKEY \"${value}\" is not the base64 text of a minisign public-key file: "
      "${why}. Use `base64 -w0 minisign.pub`.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zanto_check_updater_key("${ZANTO_UPDATER_PUBKEY}")
endif()
