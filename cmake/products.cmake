# The shipped libraries: the layers above the seam, bound to the real port or
# to the simulated target.
set(A7_LAYERS a7_host a7_engine a7_cable a7_platform_os)

if(WIN32)
  set(A7_OBJDUMP ${CMAKE_OBJDUMP})
  set(A7_EXPORT_FORMAT pe)
else()
  find_program(A7_OBJDUMP NAMES objdump REQUIRED)
  set(A7_EXPORT_FORMAT elf)
endif()

function(a7_product name io)
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${A7_LAYERS} ${io})
  if(WIN32)
    # Only the six entry points, C names without decoration; the compiler
    # runtime is linked in so the DLL needs nothing but system DLLs.
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/arm7jtag.def)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    set(map ${CMAKE_SOURCE_DIR}/host/arm7jtag.map)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${map})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${name}> -DFORMAT=${A7_EXPORT_FORMAT}
            -DOBJDUMP=${A7_OBJDUMP} -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake
    VERBATIM)
endfunction()

a7_product(arm7jtag a7_io_native)
a7_product(arm7jtag-sim a7_io_sim)
