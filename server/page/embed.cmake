# Writes the files of the web page into one C++ header as byte arrays, so
# that the program serves its page without reading anything at run time.
# The chart library is Debian's libjs-chart.js, embedded the same way so that
# the browser fetches nothing from elsewhere.
# Usage: cmake -DSOURCE_DIR=<web folder> -DCHART_JS=<chart.min.js> -DOUTPUT=<header> -P embed.cmake
set(files "${SOURCE_DIR}/index.html" "${SOURCE_DIR}/app.css" "${SOURCE_DIR}/app.js" "${CHART_JS}")
set(text "// Generated from server/page/ by server/page/embed.cmake: do not edit.\n#pragma once\n#include <cstddef>\nnamespace srfs4::app::web_assets {\n")
foreach(f ${files})
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  get_filename_component(base "${f}" NAME)
  string(MAKE_C_IDENTIFIER "${base}" name)
  string(APPEND text "inline constexpr unsigned char ${name}[] = {\n${bytes}0x00};\n")
  string(APPEND text "inline constexpr std::size_t ${name}_size = ${size};\n")
endforeach()
string(APPEND text "}  // namespace srfs4::app::web_assets\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
