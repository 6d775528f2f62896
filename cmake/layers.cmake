# a7_layer(NAME name DIRS dir... [EXCLUDE file...]) — an OBJECT library of
# every .cpp in the given folders (not recursive), less the named files. A
# folder that has no sources yet gives an INTERFACE library, so the tree
# configures while a layer is being written.
function(a7_layer)
  cmake_parse_arguments(L "" "NAME" "DIRS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(d ${L_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${L_EXCLUDE})
    string(REPLACE "." "\\." x "${x}")
    list(FILTER srcs EXCLUDE REGEX "/${x}$")
  endforeach()
  if(srcs)
    add_library(${L_NAME} OBJECT ${srcs})
  else()
    add_library(${L_NAME} INTERFACE)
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
