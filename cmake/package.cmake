# CPack: `cpack` in a build folder (or `./run package`) makes
#   linux-i386: arm7jtag_<version>_i386.deb (installed under /usr)
#   win32:      arm7jtag-<version>-win32.zip (bin/, lib/, include/, README, LICENSE)
# from the install rules of cmake/install.cmake.
set(CPACK_PACKAGE_NAME arm7jtag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the arm7jtag developers")
set(CPACK_PACKAGE_CONTACT "arm7jtag developers <arm7jtag@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JTAG debug-probe driver for ARM7TDMI targets on a parallel-port cable")
# The long description in lines of at most 80 characters (Debian policy).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A 32-bit library that host debuggers load (six C exports), the same\n"
  "library with a simulated ARM7TDMI board behind the exports, a C client\n"
  "for hosts, the command-line host arm7jtag, the GDB bridge\n"
  "arm7jtag-gdbserver and the remote-bitbang server arm7sim-bitbang. On\n"
  "Linux the port is reached through ppdev (/dev/parportN, for members of\n"
  "the lp group), else through ioperm.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)  # the packages carry no debug information
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME arm7jtag-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A shlibs file for packages built against ours, and the ldconfig
  # trigger that refreshes the loader's cache for the multiarch folder.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/package/triggers)
  # What the libraries and tools are linked against (the newest symbol
  # versions they use: GLIBC_2.34, GLIBCXX_3.4.30 of GCC 12, GCC_3.4).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.4)")
endif()
include(CPack)
