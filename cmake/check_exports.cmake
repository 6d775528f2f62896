# cmake -DLIB=<file> -DFORMAT=pe|elf -DOBJDUMP=<objdump> -P check_exports.cmake
#
# Fails unless the library exports exactly the six entry points a host
# looks up by name, and (for the Windows DLL) imports nothing but system
# DLLs, so that it loads on a machine with no compiler runtime installed.
set(expected Dll_Jtag_Entry getDbgStatus getJtagProcess jtagClearLastError
             jtagGetLastError setJtagProcessBreak)

if(FORMAT STREQUAL "pe")
  execute_process(COMMAND ${OBJDUMP} -p ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIB} failed")
  endif()
  # Export names: the rows of the name pointer table, "\t[   0] Name".
  # Brackets group list items in CMake, so they are replaced first.
  string(REPLACE "[" "<" out "${out}")
  string(REPLACE "]" ">" out "${out}")
  string(REGEX MATCH "<Ordinal/Name Pointer> Table[^\n]*\n(([ \t]+<[ 0-9]+>[^\n]*\n)*)" table "${out}")
  string(REGEX MATCHALL ">[ \t]+[A-Za-z_][A-Za-z0-9_@]*" rows "${CMAKE_MATCH_1}")
  set(found)
  foreach(r ${rows})
    string(REGEX REPLACE "^>[ \t]+" "" r "${r}")
    list(APPEND found ${r})
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${out}")
  foreach(d ${dlls})
    string(REGEX REPLACE "DLL Name: " "" d "${d}")
    string(TOLOWER "${d}" dl)
    if(NOT dl MATCHES "^(kernel32|msvcrt|user32|advapi32|ntdll|ws2_32)\\.dll$|^api-ms-win-")
      message(FATAL_ERROR "${LIB} imports ${d}, which is not a Windows system DLL")
    endif()
  endforeach()
else()
  execute_process(COMMAND ${OBJDUMP} -T ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -T ${LIB} failed")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(found)
  foreach(l ${lines})
    if(l MATCHES "^[0-9a-f]+ " AND NOT l MATCHES "\\*UND\\*")
      string(REGEX MATCH "[^ \t]+$" sym "${l}")
      list(APPEND found ${sym})
    endif()
  endforeach()
endif()

list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${LIB} exports [${found}], expected exactly [${expected}]")
endif()
