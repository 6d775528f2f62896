# Which folders of the tree the code in each folder may include from: the
# layers below it and nothing above. Every #include names its file from the
# top of the tree ("engine/halt.h"); "arm7jtag" is the public header's folder
# (include/arm7jtag). tests/ and bench/ may include anything.
#
# The build gives each layer exactly these include roots (cmake/layers.cmake)
# and cmake/check_layers.cmake, a test of every build, checks the sources
# against the same table.
set(A7_LAYER_FOLDERS platform cable engine host client base sim tools firmware)
set(A7_USES_platform platform sim base)   # the io half binds the simulated board (whose PSR facts are base's)
set(A7_USES_cable cable platform)
set(A7_USES_engine engine cable platform base)   # base: the PSR's modes, target byte order
set(A7_USES_host host engine cable platform base arm7jtag)
set(A7_USES_client client arm7jtag)   # the C client for hosts: the public headers alone
set(A7_USES_base base)                   # a leaf: image files and numbers
set(A7_USES_sim sim base)
set(A7_USES_tools tools sim base arm7jtag firmware)  # hosts of the library; the bitbang server runs the board; the routines' calls
set(A7_USES_firmware firmware sim)        # the device register map
