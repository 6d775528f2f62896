# GoogleTest from the sources Debian ships, built with whatever toolchain this
# build uses (i386 Linux, or mingw-w64 for the tests that run under Wine).
set(ARM7JTAG_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ARM7JTAG_GTEST_SRC} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)

# arm7jtag_add_test(NAME name SOURCES ... LIBS ...)
# One executable per test group; under a cross build CTest runs it through
# the toolchain's emulator (Wine). A group whose source files are not all
# there yet is left out with a warning, so that the tree still configures
# while someone is writing it.
function(arm7jtag_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(present)
  set(missing)
  foreach(s ${T_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    string(FIND "${abs}" "${CMAKE_BINARY_DIR}/" in_build)  # generated sources come later
    if(EXISTS ${abs} OR in_build EQUAL 0)
      list(APPEND present ${s})
    else()
      list(APPEND missing ${s})
    endif()
  endforeach()
  if(missing)
    # Keep the target (its folder may set properties on it) but neither
    # build nor run it.
    message(WARNING "test ${T_NAME} left out: ${missing} not there yet")
    set(stub ${CMAKE_BINARY_DIR}/a7_test_left_out.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// stands in for a test group whose sources are not written yet\n")
    endif()
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${stub})
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gtest_main)
  if(WIN32)
    target_link_options(${T_NAME} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()
