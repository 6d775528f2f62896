# GoogleTest from the sources Debian ships, built with whatever toolchain this
# build uses (i386 Linux, or mingw-w64 for the tests that run under Wine).
set(ARM7JTAG_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ARM7JTAG_GTEST_SRC} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)

# arm7jtag_add_test(NAME name SOURCES ... LIBS ...)
# One executable per test group; under a cross build CTest runs it through
# the toolchain's emulator (Wine).
function(arm7jtag_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gtest_main)
  if(WIN32)
    target_link_options(${T_NAME} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()
