# Warnings are errors for our own targets only; third-party headers come in as system includes.
function(zanto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
  # GCC 12 at -O3 reports false -Wrestrict/-Wstringop-overflow inside libstdc++'s std::string
  # (GCC bug 105329); they stay warnings so release builds are not held up by them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overflow)
  endif()
endfunction()
