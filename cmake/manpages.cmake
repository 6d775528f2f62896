# Manual pages of the three tools, made by help2man from the tools' own
# --help and --version at every build that changes a tool, so the pages
# cannot drift from the programs; each tool's include file
# (tools/<tool>/<program>.h2m) adds the synopsis with the subcommand chain,
# EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES and SEE ALSO. Installed
# compressed (gzip -9n: no name, no time stamp, the same bytes every build).
find_program(A7_HELP2MAN help2man)
find_program(A7_GZIP gzip)
if(NOT A7_HELP2MAN OR NOT A7_GZIP)
  message(WARNING "help2man or gzip not found: no manual pages (./run setup installs them)")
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
  set(include ${CMAKE_SOURCE_DIR}/tools/${program}/${program}.h2m)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # A sanitized build's leak report must not turn --help into a failure.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${A7_HELP2MAN} --no-info --section=1 --name=${what} --include=${include} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND ${A7_GZIP} -9nf ${page}
    DEPENDS ${target} ${include} VERBATIM)
  list(APPEND _a7_pages ${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${_a7_pages})
install(FILES ${_a7_pages} DESTINATION ${A7_INSTALL_MANDIR})

# Bash completion, written by the CLI from its own option and subcommand
# tables.
set(_a7_completion ${CMAKE_BINARY_DIR}/completion/arm7jtag)
add_custom_command(OUTPUT ${_a7_completion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/completion
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:arm7jtag-cli> --bash-completion
          > ${_a7_completion}
  DEPENDS arm7jtag-cli VERBATIM)
add_custom_target(bash_completion ALL DEPENDS ${_a7_completion})
install(FILES ${_a7_completion} DESTINATION ${A7_INSTALL_COMPLETIONDIR})

# The package's changelog (a native Debian package's, compressed as above).
set(A7_CHANGELOG_DATE "Sun, 03 Jan 2027 12:00:00 +0000")
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND ${A7_GZIP} -9nkf ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${A7_INSTALL_DOCDIR})
