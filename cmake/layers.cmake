# a7_layer(NAME name LAYER folder DIRS dir... [EXCLUDE file...]) — an OBJECT
# library of every .cpp in the given folders (not recursive), less the named
# files, that sees only what the layer may include (see below).
function(a7_layer)
  cmake_parse_arguments(L "" "NAME;LAYER" "DIRS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d ${L_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${L_EXCLUDE})
    string(REPLACE "." "\\." x "${x}")
    list(FILTER srcs EXCLUDE REGEX "/${x}$")
  endforeach()
  add_library(${L_NAME} OBJECT ${srcs})
  a7_layer_includes(${L_NAME} ${L_LAYER})
  a7_symbol_sections(${L_NAME})
endfunction()

# a7_symbol_sections(target) — one function and one datum per section in the
# ELF objects, so that every reference a function makes is a relocation that
# names what it reaches: the reset check (tests/unit/resets) reads them.
# Only the placement of the code changes.
function(a7_symbol_sections target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()

# a7_subdirs(dir) — add every direct subfolder of dir that has a CMakeLists.txt.
function(a7_subdirs dir)
  file(GLOB lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()

# Include roots: each folder of the tree is reached through a root of its
# own in the build tree, which holds one link named after the folder. A
# target given the roots of the folders its layer may use (cmake/layering.cmake)
# cannot include from any other folder: such an include does not compile.
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)
set(A7_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# a7_include_roots(out folder...) — the include directories for the folders.
function(a7_include_roots out)
  set(dirs)
  foreach(f ${ARGN})
    if(f STREQUAL "arm7jtag")
      list(APPEND dirs ${CMAKE_SOURCE_DIR}/include)
    else()
      set(root ${A7_INCLUDE_ROOTS}/${f})
      if(NOT IS_SYMLINK ${root}/${f})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${root}/${f} SYMBOLIC)
      endif()
      list(APPEND dirs ${root})
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# a7_layer_includes(target layer) — the target sees what the layer may use.
function(a7_layer_includes target layer)
  a7_include_roots(dirs ${A7_USES_${layer}})
  target_include_directories(${target} PRIVATE ${dirs})
endfunction()
