# Turns the two byte orders of a target-side routine into a C++ header for
# the tools that place it on the target:
#   namespace <PREFIX>_<NAME> { kLittleEndian[], kBigEndian[] }
# cmake -DLITTLE=... -DBIG=... -DOUT=... -DNAME=... -DDIR=... -DPREFIX=... -P routine2header.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/bytes_of.cmake)
bytes_of(${LITTLE} little)
bytes_of(${BIG} big)
file(WRITE ${OUT} "// Generated from firmware/${DIR}/${NAME}.S by the firmware build.\n#pragma once\n#include <cstdint>\nnamespace ${PREFIX}_${NAME} {\ninline constexpr std::uint8_t kLittleEndian[] = {${little}};\ninline constexpr std::uint8_t kBigEndian[] = {${big}};\n}\n")
