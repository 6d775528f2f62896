# The tree's one version number is project(VERSION): the tools' --version,
# the libraries' file version and the package names all take it from here.
set(A7_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${A7_GENERATED_DIR}/arm7jtag_version.h @ONLY)
