# Where `cmake --install` and the packages put things, relative to the
# prefix. The tools find the library beside themselves (the build folder,
# the Windows zip) or, installed, in the library folder: the generated
# header tells them the way from one to the other.
set(A7_INSTALL_BINDIR bin)
if(WIN32)
  set(A7_INSTALL_LIBDIR lib)
else()
  # Debian's multiarch folder: the i386 libraries beside other i386 packages'.
  set(A7_INSTALL_LIBDIR lib/i386-linux-gnu)
endif()
set(A7_INSTALL_INCLUDEDIR include)
set(A7_INSTALL_CMAKEDIR ${A7_INSTALL_LIBDIR}/cmake/arm7jtag)
set(A7_INSTALL_PKGCONFIGDIR ${A7_INSTALL_LIBDIR}/pkgconfig)
set(A7_INSTALL_DOCDIR share/doc/arm7jtag)
set(A7_INSTALL_MANDIR share/man/man1)
set(A7_INSTALL_COMPLETIONDIR share/bash-completion/completions)
file(RELATIVE_PATH A7_LIB_FROM_BIN /prefix/${A7_INSTALL_BINDIR} /prefix/${A7_INSTALL_LIBDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/install_layout.h.in ${A7_GENERATED_DIR}/arm7jtag_install_layout.h @ONLY)
