# Writes the compiled message catalogs (.mo, from msgfmt) into one C++ header
# as byte arrays, so that the program carries its languages wherever it runs.
# Usage: cmake -DMO_DIR=<folder of es.mo, en.mo> -DOUTPUT=<header> -P embed.cmake
set(text "// Generated from po/ by po/embed.cmake: do not edit.\n#pragma once\n#include <cstddef>\nnamespace srfs4::catalog_data {\n")
foreach(lang es en)
  file(READ "${MO_DIR}/${lang}.mo" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND text "inline constexpr unsigned char ${lang}_mo[] = {\n${bytes}0x00};\n")
  string(APPEND text "inline constexpr std::size_t ${lang}_mo_size = ${size};\n")
endforeach()
string(APPEND text "}  // namespace srfs4::catalog_data\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
