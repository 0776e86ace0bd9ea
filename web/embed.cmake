# Writes the files of the web page into one C++ header as byte arrays, so
# that the program serves its page without reading anything at run time.
# Usage: cmake -DSOURCE_DIR=<web folder> -DOUTPUT=<header> -P embed.cmake
set(files index.html app.css app.js)
set(text "// Generated from web/ by web/embed.cmake: do not edit.\n#pragma once\n#include <cstddef>\nnamespace srfs4::app::web_assets {\n")
foreach(f ${files})
  file(READ "${SOURCE_DIR}/${f}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(MAKE_C_IDENTIFIER "${f}" name)
  string(APPEND text "inline constexpr unsigned char ${name}[] = {\n${bytes}0x00};\n")
  string(APPEND text "inline constexpr std::size_t ${name}_size = ${size};\n")
endforeach()
string(APPEND text "}  // namespace srfs4::app::web_assets\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
