# The configure-time check of the update-signing key: every value the updater could not read is
# refused with an error that names it, a readable one passes, and configuring the project itself
# with an unreadable one fails before anything is built.
#
#   cmake -DSOURCE_DIR=REPO -DWORK_DIR=DIR [-DZANTO_PYTHON=PYTHON3] -P updater_key_test.cmake

set(check "${SOURCE_DIR}/cmake/updater_key_check.cmake")

function(base64_of text out)
  execute_process(COMMAND "${ZANTO_PYTHON}" -c
    "import base64,sys; print(base64.b64encode(sys.argv[1].encode().decode('unicode_escape').encode('latin-1')).decode(), end='')"
    "${text}"
    OUTPUT_VARIABLE encoded COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# A real key line: "Ed", a key id and 32 key bytes, as minisign writes it.
set(key_line "RWR6DkuCyBOrdjPaQRQPFRNOO3lAoxJlikzyWx03C02ZMliAC9tOUiuU")
base64_of("untrusted comment: minisign public key 76AB13C8824B0E7A\\n${key_line}\\n" good)
base64_of("untrusted comment: k\\r\\n${key_line}" good_crlf_no_final_newline)
base64_of("untrusted comment: k\\n${key_line}\\n\\n" blank_line)
base64_of("trusted comment: k\\n${key_line}\\n" not_untrusted)
base64_of("untrusted comment: k\\n" one_line)
base64_of("untrusted comment: k\\n${key_line}\\nextra\\n" three_lines)
base64_of("untrusted comment: k\\nRWR6DkuCyBOrdjPaQRQPFRNOO3lAoxJlikzyWx03C02ZMliAC9tOUiu\\n" short_key)
base64_of("untrusted comment: k\\nRUR6DkuCyBOrdjPaQRQPFRNOO3lAoxJlikzyWx03C02ZMliAC9tOUiuU\\n" not_ed)
base64_of("untrusted comment: k\\n%%%%\\n" key_not_base64)
string(SUBSTRING "${good}" 0 151 unpadded)
string(REPEAT "A" 16388 too_long)

set(accepted good good_crlf_no_final_newline)
set(refused unpadded blank_line not_untrusted one_line three_lines short_key not_ed
            key_not_base64 too_long)
set(literal_refused "not base64 at all!" "" "QUJD")

function(run_check value out_result out_error)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DZANTO_UPDATER_PUBKEY=${value}" "-DZANTO_PYTHON=${ZANTO_PYTHON}"
            -P "${check}"
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(${out_result} "${result}" PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

function(expect_refused name value)
  run_check("${value}" result error)
  string(FIND "${error}" "ZANTO_UPDATER_PUBKEY \"${value}\"" named)
  if(result EQUAL 0 OR named EQUAL -1)
    message(SEND_ERROR "${name}: not refused with its value named (${result}): ${error}")
  endif()
endfunction()

foreach(name IN LISTS accepted)
  run_check("${${name}}" result error)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${name}: refused: ${error}")
  endif()
endforeach()
foreach(name IN LISTS refused)
  expect_refused(${name} "${${name}}")
endforeach()
foreach(value IN LISTS literal_refused)
  expect_refused("\"${value}\"" "${value}")
endforeach()
expect_refused("empty" "")

# The project itself refuses to configure with an unreadable key.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G Ninja
          -DZANTO_BUILD_TESTS=OFF -DZANTO_BUILD_GTK=OFF "-DZANTO_UPDATER_PUBKEY=mistyped-key"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
file(REMOVE_RECURSE "${WORK_DIR}")
string(REGEX REPLACE "[ \n]+" " " error "${error}")
string(FIND "${error}" "ZANTO_UPDATER_PUBKEY \"mistyped-key\"" named)
if(result EQUAL 0 OR named EQUAL -1)
  message(SEND_ERROR "configuring the project with a mistyped key did not fail naming it: ${error}")
endif()
