# Turns a raw program image and its symbol listing into a C++ header:
#   namespace prog_<NAME> { kImage[] bytes; one constant per symbol }
# cmake -DBIN=... -DSYM=... -DOUT=... -DNAME=... -P bin2header.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/bytes_of.cmake)
bytes_of(${BIN} bytes)
set(consts "")
file(STRINGS ${SYM} lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9a-fA-F]+) [tTdDbBaA] ([A-Za-z_][A-Za-z0-9_]*)$")
    string(APPEND consts "inline constexpr std::uint32_t ${CMAKE_MATCH_2} = 0x${CMAKE_MATCH_1};\n")
  endif()
endforeach()
file(WRITE ${OUT} "// Generated from programs/${NAME}.S.\n#pragma once\n#include <cstdint>\nnamespace prog_${NAME} {\ninline constexpr std::uint8_t kImage[] = {${bytes}};\n${consts}}\n")
