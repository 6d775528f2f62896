# Unicorn's ARMv4T model, for the lockstep test and the speed comparison of
# the simulated core. Unicorn is GPL and amd64-only here: only test and
# benchmark programs use it, nothing shipped. Sets A7_UNICORN_HOST (a build
# where it could be used: amd64, not Windows, firmware compiler present) and
# A7_UNICORN_FOUND, with A7_UNICORN_INCLUDE and A7_UNICORN_LIB when TRUE.
set(A7_UNICORN_HOST FALSE)
set(A7_UNICORN_FOUND FALSE)
if(A7_ARM_GCC AND NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(A7_UNICORN_HOST TRUE)
  find_path(A7_UNICORN_INCLUDE unicorn/unicorn.h)
  find_library(A7_UNICORN_LIB unicorn)
  if(A7_UNICORN_INCLUDE AND A7_UNICORN_LIB)
    set(A7_UNICORN_FOUND TRUE)
  endif()
endif()
