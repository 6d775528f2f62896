# Turns the two byte orders of a target-side routine into a C++ header for
# the tools that place it on the target:
#   namespace <PREFIX>_<NAME> { kLittleEndian[], kBigEndian[] }
# cmake -DLITTLE=... -DBIG=... -DOUT=... -DNAME=... -DDIR=... -DPREFIX=... -P routine2header.cmake
function(bytes_of file var)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" n)
  set(bytes "")
  if(n GREATER 0)
    math(EXPR last "${n} - 2")
    foreach(i RANGE 0 ${last} 2)
      string(SUBSTRING "${hex}" ${i} 2 b)
      string(APPEND bytes "0x${b},")
    endforeach()
  endif()
  set(${var} "${bytes}" PARENT_SCOPE)
endfunction()
bytes_of(${LITTLE} little)
bytes_of(${BIG} big)
file(WRITE ${OUT} "// Generated from firmware/${DIR}/${NAME}.S by the firmware build.\n#pragma once\n#include <cstdint>\nnamespace ${PREFIX}_${NAME} {\ninline constexpr std::uint8_t kLittleEndian[] = {${little}};\ninline constexpr std::uint8_t kBigEndian[] = {${big}};\n}\n")
