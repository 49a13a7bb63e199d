# Warnings are errors for our own targets only; third-party headers come in as system includes.
function(zanto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)
endfunction()
