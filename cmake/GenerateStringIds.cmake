# cmake -DOUTPUT=<header> -DINPUTS=<a.def;b.def> -P GenerateStringIds.cmake
# Writes the named ids of the message texts (names and numbers only), and
# rewrites the header only when an id changed: editing a text then rebuilds the
# string table alone, not every file that names an id.
set(_body "#pragma once\n// Generated from resources/strings/*.def: the named ids of the message texts.\n\n")
foreach(f ${INPUTS})
  file(STRINGS ${f} _lines REGEX "^SKYVANE_STRING\\(")
  foreach(line ${_lines})
    if(NOT line MATCHES "^SKYVANE_STRING\\(([A-Za-z_][A-Za-z0-9_]*), *([0-9]+),")
      message(FATAL_ERROR "${f}: cannot read the id of: ${line}")
    endif()
    string(APPEND _body "inline constexpr int ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2};\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT}.tmp "${_body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
