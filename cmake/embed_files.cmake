# Writes a C++ source file that carries files byte for byte.
#
#   cmake -DOUTPUT=out.cpp -DMODE=table -DBASE_DIR=dir -DFILES="a.html|b.js" -P embed_files.cmake
#     defines quorvane::page_assets(): every file keyed by "/" + its path below BASE_DIR.
#   cmake -DOUTPUT=out.cpp -DMODE=blob -DSYMBOL=name -DHEADER=h.hpp -DNAMESPACE=ns -DFILES=file -P embed_files.cmake
#     defines std::span<const std::uint8_t> ns::name() holding the one file.

function(hex_array file out_var)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    set(${out_var} "0x00" PARENT_SCOPE)
    set(${out_var}_SIZE 0 PARENT_SCOPE)
    return()
  endif()
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Keep lines short so compilers and editors stay comfortable.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
  set(${out_var}_SIZE ${size} PARENT_SCOPE)
endfunction()

# Custom commands cannot pass a CMake list as one argument; "|" separates the files.
string(REPLACE "|" ";" FILES "${FILES}")

set(body "// Generated when the program is built. Do not edit.\n")

if(MODE STREQUAL "table")
  string(APPEND body "#include \"app/assets.hpp\"\n\n#include <cstdint>\n\nnamespace quorvane {\nnamespace {\n")
  set(entries "")
  set(index 0)
  foreach(relative IN LISTS FILES)
    hex_array("${BASE_DIR}/${relative}" bytes)
    string(APPEND body "constexpr std::uint8_t asset_${index}[] = {\n${bytes}};\n")
    string(APPEND entries "      {\"/${relative}\", media_type_for_path(\"/${relative}\"), {asset_${index}, ${bytes_SIZE}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND body "}  // namespace\n\nconst AssetTable& page_assets() {\n  static const AssetTable table{{\n${entries}  }};\n  return table;\n}\n\n}  // namespace quorvane\n")
elseif(MODE STREQUAL "blob")
  hex_array("${FILES}" bytes)
  string(APPEND body "#include \"${HEADER}\"\n\n#include <cstdint>\n\nnamespace ${NAMESPACE} {\nnamespace {\nconstexpr std::uint8_t data[] = {\n${bytes}};\n}  // namespace\n\n")
  string(APPEND body "std::span<const std::uint8_t> ${SYMBOL}() { return {data, ${bytes_SIZE}}; }\n\n}  // namespace ${NAMESPACE}\n")
else()
  message(FATAL_ERROR "embed_files.cmake: MODE must be table or blob")
endif()

# Rewrite only on change, so that an unchanged page does not rebuild the program.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")
