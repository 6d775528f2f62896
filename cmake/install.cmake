# What `cmake --install` lays out (prefix-relative folders:
# cmake/install_layout.cmake):
#
#   lib/libarm7jtag.so, lib/libarm7jtag-sim.so   with SONAME and version (Linux)
#   bin/arm7jtag.dll, bin/arm7jtag-sim.dll       beside the tools (Windows), with
#   lib/libarm7jtag*.dll.a, lib/arm7jtag*.lib    import libraries for MinGW and for
#   lib/arm7jtag.def                             MSVC-style linkers, and the exports
#   lib/libarm7jtag-client.a                     the C client for hosts (static)
#   include/arm7jtag/arm7jtag.h, client.h
#   lib/cmake/arm7jtag/                          arm7jtag::arm7jtag, arm7jtag::sim, arm7jtag::client
#   lib/pkgconfig/arm7jtag.pc, arm7jtag-client.pc
#   bin/arm7jtag, bin/arm7jtag-gdbserver, bin/arm7sim-bitbang
#   share/doc/arm7jtag/README.md, LICENSE        (Windows: beside bin/)
#   share/man/man1/*.1                           (Linux, from the tools' --help)
include(CMakePackageConfigHelpers)

set(_a7_libs arm7jtag arm7jtag-sim)
set_target_properties(arm7jtag PROPERTIES EXPORT_NAME arm7jtag)
set_target_properties(arm7jtag-sim PROPERTIES EXPORT_NAME sim)
foreach(lib ${_a7_libs})
  set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION})
  if(NOT WIN32)
    set_target_properties(${lib} PROPERTIES SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${A7_INSTALL_INCLUDEDIR}>)
endforeach()

target_include_directories(arm7jtag-client INTERFACE $<INSTALL_INTERFACE:${A7_INSTALL_INCLUDEDIR}>)

install(TARGETS ${_a7_libs} arm7jtag-client EXPORT arm7jtagTargets
  LIBRARY DESTINATION ${A7_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${A7_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${A7_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/arm7jtag/arm7jtag.h ${CMAKE_SOURCE_DIR}/include/arm7jtag/client.h DESTINATION ${A7_INSTALL_INCLUDEDIR}/arm7jtag)
install(TARGETS arm7jtag-cli arm7jtag-gdbserver arm7sim-bitbang RUNTIME DESTINATION ${A7_INSTALL_BINDIR})

install(EXPORT arm7jtagTargets NAMESPACE arm7jtag:: DESTINATION ${A7_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/arm7jtagConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/arm7jtagConfig.cmake INSTALL_DESTINATION ${A7_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/arm7jtagConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/arm7jtagConfig.cmake ${CMAKE_BINARY_DIR}/package/arm7jtagConfigVersion.cmake
  DESTINATION ${A7_INSTALL_CMAKEDIR})

# pkg-config finds the prefix from where the file lies, so the tree can be
# installed anywhere.
file(RELATIVE_PATH A7_PC_PREFIX_FROM_PCDIR /prefix/${A7_INSTALL_PKGCONFIGDIR} /prefix)
foreach(pc arm7jtag arm7jtag-client)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${A7_INSTALL_PKGCONFIGDIR})
endforeach()

if(WIN32)
  # The exports as the DLLs were linked with them, and an import library per
  # DLL that MSVC-style linkers take, made from the .def by mingw's dlltool
  # (the import objects MinGW's own libraries are made of). dlltool does not
  # mark its objects as safe for /SAFESEH, which x86 links with MSVC's
  # defaults demand (LNK2026); an import stub holds no exception handler, so
  # each member gets the mark (@feat.00 bit 0, as MSVC's compiler sets it).
  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "the mingw dlltool and objcopy are needed for the .lib import libraries")
  endif()
  set(_a7_msvc_libs)
  foreach(lib ${_a7_libs})
    set(out ${CMAKE_BINARY_DIR}/package/${lib}.lib)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_DLLTOOL} -m i386 -d ${CMAKE_SOURCE_DIR}/host/arm7jtag.def -D ${lib}.dll -l ${out}.unmarked
      COMMAND ${CMAKE_OBJCOPY} --add-symbol @feat.00=0x1,local ${out}.unmarked ${out}
      COMMAND ${CMAKE_COMMAND} -E rm ${out}.unmarked
      DEPENDS ${CMAKE_SOURCE_DIR}/host/arm7jtag.def VERBATIM)
    list(APPEND _a7_msvc_libs ${out})
  endforeach()
  add_custom_target(msvc_import_libs ALL DEPENDS ${_a7_msvc_libs})
  install(FILES ${_a7_msvc_libs} ${CMAKE_SOURCE_DIR}/host/arm7jtag.def DESTINATION ${A7_INSTALL_LIBDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
else()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright COPYONLY)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/copyright
    DESTINATION ${A7_INSTALL_DOCDIR})
  include(${CMAKE_SOURCE_DIR}/cmake/manpages.cmake)
endif()
