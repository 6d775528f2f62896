# 32-bit Linux with clang for the fuzzing build: every object carries
# libFuzzer's coverage hooks and AddressSanitizer/UndefinedBehaviorSanitizer
# checks (clang ships libFuzzer's i386 runtime); a sanitizer report ends the
# run. Otherwise as toolchain-linux-i386.cmake, which it starts from.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-i386.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(_a7_fuzz " -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
string(APPEND CMAKE_C_FLAGS_INIT "${_a7_fuzz}")
string(APPEND CMAKE_CXX_FLAGS_INIT "${_a7_fuzz}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fsanitize=address,undefined")
endforeach()
