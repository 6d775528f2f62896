# cmake -DSOURCE_DIR=dir -P check_layers.cmake
#
# Fails, naming each offending line, when a source file of a layer folder
# includes from a folder its layer may not use (cmake/layering.cmake): an
# include that runs upwards or sideways.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not given")
endif()

set(bad "")
set(files_checked 0)
foreach(folder ${A7_LAYER_FOLDERS})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.S ${SOURCE_DIR}/${folder}/*.inc)
  foreach(f ${files})
    math(EXPR files_checked "${files_checked} + 1")
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" top "${line}")
      if(NOT top IN_LIST A7_USES_${folder})
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
        string(STRIP "${line}" line)
        string(REPLACE ";" ", " uses "${A7_USES_${folder}}")
        string(APPEND bad "  ${rel}: ${line} (${folder}/ may include from: ${uses})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no source files under ${SOURCE_DIR}")
endif()
if(bad)
  message(FATAL_ERROR "includes against the layering:\n${bad}")
endif()
message(STATUS "check_layers: ${files_checked} files keep to the layering")
