# 32-bit Linux with clang for the fuzzing build: every object carries
# libFuzzer's coverage hooks and AddressSanitizer/UndefinedBehaviorSanitizer
# checks (clang ships libFuzzer's i386 runtime); a sanitizer report ends the
# run. Otherwise as toolchain-linux-i386.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(_a7_fuzz "-m32 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${_a7_fuzz}")
set(CMAKE_CXX_FLAGS_INIT "${_a7_fuzz}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -fsanitize=address,undefined")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32 -fsanitize=address,undefined")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32 -fsanitize=address,undefined")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
