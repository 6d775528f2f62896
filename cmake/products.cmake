# The shipped libraries: the layers above the seam, bound to the real port or
# to the simulated target.
set(A7_LAYERS a7_host a7_engine a7_cable a7_platform_os)

function(a7_product name io)
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${A7_LAYERS} ${io})
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/arm7jtag.def)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

get_target_property(_host_type a7_host TYPE)
if(_host_type STREQUAL "OBJECT_LIBRARY")
  a7_product(arm7jtag a7_io_native)
  a7_product(arm7jtag-sim a7_io_sim)
endif()
