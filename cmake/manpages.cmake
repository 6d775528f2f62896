# Manual pages of the three tools, made by help2man from the tools' own
# --help and --version at every build that changes a tool, so the pages
# cannot drift from the programs.
find_program(A7_HELP2MAN help2man)
if(NOT A7_HELP2MAN)
  message(WARNING "help2man not found: no manual pages (./run setup installs it)")
  return()
endif()

# target|program file name|one-line description
set(_a7_man_tools
  "arm7jtag-cli|arm7jtag|ARM7TDMI JTAG debugging on the parallel-port cable, or on the simulated target"
  "arm7jtag-gdbserver|arm7jtag-gdbserver|the GDB remote protocol for an ARM7TDMI target on the arm7jtag library"
  "arm7sim-bitbang|arm7sim-bitbang|the simulated ARM7TDMI target over the remote-bitbang protocol")
set(_a7_pages)
foreach(entry ${_a7_man_tools})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 target)
  list(GET fields 1 program)
  list(GET fields 2 what)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # A sanitized build's leak report must not turn --help into a failure.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${A7_HELP2MAN} --no-info --section=1 --name=${what} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target} VERBATIM)
  list(APPEND _a7_pages ${page})
endforeach()
add_custom_target(manpages ALL DEPENDS ${_a7_pages})
install(FILES ${_a7_pages} DESTINATION ${A7_INSTALL_MANDIR})
