# Every test runs with its own names for the library's named system objects
# (instance guard and locks), so tests of different groups, different build
# folders and different people on one machine (or one wineserver) never see
# each other's copy of the library as "another instance". A test that starts
# further processes hands the scope on through the environment, so a second
# copy started by a test still meets the first.
#
# add_test is wrapped once, here, so that every test of the tree gets its
# scope, a time limit (which the test may raise with set_tests_properties)
# and, under Wine, a quiet Wine.
string(MD5 _a7_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_a7_build_hash}" 0 8 A7_BUILD_HASH)
# Sanitizers make everything a few times slower.
if(ARM7JTAG_SANITIZE)
  set(A7_TEST_TIMEOUT 360)
else()
  set(A7_TEST_TIMEOUT 120)
endif()

function(add_test)
  _add_test(${ARGV})
  if(ARGV0 STREQUAL "NAME")
    set(name ${ARGV1})
  else()
    set(name ${ARGV0})
  endif()
  # The simulated board of a library loaded by a test does not run on in
  # real time between port accesses: tests stay deterministic. A test of
  # the real-time board sets ARM7SIM_REALTIME=1 itself.
  set(mods "ARM7JTAG_OBJECT_SCOPE=set:${name}.${A7_BUILD_HASH}" "ARM7SIM_REALTIME=set:0")
  if(WIN32)
    list(APPEND mods "WINEDEBUG=set:-all")
  else()
    # Files of a test go to a folder of its own in the build folder, not to
    # /tmp, where the same test of another build folder on the machine would
    # remove or overwrite them while it runs. (Under Wine the prefix's own
    # temporary folder is already the build folder's.)
    set(tmp "${CMAKE_BINARY_DIR}/test-tmp/${name}")
    file(MAKE_DIRECTORY "${tmp}")
    list(APPEND mods "TEST_TMPDIR=set:${tmp}/")
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${mods})
  set_property(TEST ${name} PROPERTY TIMEOUT ${A7_TEST_TIMEOUT})
endfunction()
