# Runs cmake/CheckLayers.cmake with the build's layer table on a copy of the layers' folders, first
# as they are, then with one planted file at a time, and fails unless each answer is the one its row
# expects (for a refusal: the planted file named, with the fault).
#   cmake -DCHECK=<CheckLayers.cmake> -DTABLE=<layer-table.cmake> -DROOT=<source tree> -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)
include("${TABLE}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(copied)
foreach(layer IN LISTS VEK_LAYERS)
  foreach(held IN LISTS VEK_LAYER_${layer}_PATHS)
    string(REGEX REPLACE "/.*" "" top "${held}")
    if(NOT top IN_LIST copied)
      list(APPEND copied "${top}")
      file(COPY "${ROOT}/${top}" DESTINATION "${WORK}")
    endif()
  endforeach()
endforeach()

set(failures)
# check(<row> <planted file or -> <its text> <expect: kept, or a text the refusal holds> [<lines added to the table>])
function(check row planted text expect)
  if(NOT planted STREQUAL "-")
    file(WRITE "${WORK}/${planted}" "// planted by CheckLayersTest.cmake\n${text}\n")
  endif()
  set(table "${TABLE}")
  if(DEFINED ARGV4)
    set(table "${WORK}/table.cmake")
    file(READ "${TABLE}" original)
    file(WRITE "${table}" "${original}\n${ARGV4}\n")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DTABLE=${table} -DROOT=${WORK} -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT planted STREQUAL "-")
    file(REMOVE "${WORK}/${planted}")
  endif()
  set(said "${out}${err}")
  if(expect STREQUAL "kept")
    if(NOT rc EQUAL 0)
      set(fault "refused what the layers allow:\n${said}")
    endif()
  elseif(rc EQUAL 0)
    set(fault "passed; expected a refusal holding \"${expect}\"")
  else()
    set(named 0)
    if(NOT planted STREQUAL "-")
      string(FIND "${said}" "${planted}: " named)
    endif()
    string(FIND "${said}" "${expect}" found)
    if(named EQUAL -1 OR found EQUAL -1)
      set(fault "refused, but not with \"${planted}: ... ${expect}\":\n${said}")
    endif()
  endif()
  if(DEFINED fault)
    message(STATUS "FAILED ${row}: ${fault}")
    set(failures ${failures} "${row}" PARENT_SCOPE)
  else()
    message(STATUS "ok     ${row}")
  endif()
endfunction()

check("the tree as it is" - "" kept)
# Refused: what reaches past the roots, and what reaches a layer the file's layer does not use.
check("a climb with .. out of the store's folder" config/Planted.cpp
      "#include \"../product/PathVariables.h\"" "climbs out of a folder")
check("a climb with .. written with backslashes" acad/Planted.cpp
      "#include \"..\\\\product\\\\Edition.h\"" "climbs out of a folder")
check("a climb with .. that comes back into the folder" xml/Planted.h
      "#include \"../xml/XmlHelpers.h\"" "climbs out of a folder")
check("an absolute path" acad/Planted.cpp "#include \"/usr/include/stdio.h\"" "is an absolute path")
check("the store including a layer above it" config/Planted.h
      "#include \"product/PathVariables.h\"" "reaches layer product, which layer config does not use")
check("the XML helpers including their neighbour layer" xml/Planted.cpp
      "  #  include \"acadkeys/AcadKeys.h\"" "reaches layer acadkeys, which layer xml does not use")
check("a platform header including the dialog classes" platform/Planted.h
      "#include \"framework/App.h\"" "reaches layer framework, which layer platform does not use")
check("a companion including the CUIx files" companions/hostplugin/Planted.cpp
      "#include \"acad/Cuix.h\"" "reaches layer acad, which layer companions does not use")
check("a companion including the store" companions/menpack/Planted.cpp
      "#include <config/CfgReader.h>" "reaches layer config, which layer companions does not use")
check("vekinfo including the C interface" tools/Planted.cpp
      "#include \"vek/VekSupport.h\"" "reaches layer capi, which layer tools does not use")
check("vekinfo including the dialog program" tools/Planted.cpp
      "#include \"app/resource.h\"" "reaches layer app, which layer tools does not use")
check("the dialog program including a test's header" app/Planted.cpp
      "#include \"tests/support/TempDir.h\"" "names no header of the layers")
check("a folder split between two layers" - "" "base/ holds files of the layers base and framework"
      "list(APPEND VEK_LAYER_framework_PATHS base/Array.h)")
# Kept: what the layers allow, also through the layers a used layer uses.
check("a companion including its table entries" companions/menpack/Planted.cpp
      "#include \"platform/CompanionTables.h\"\n#include \"ZipCore.h\"\n#include <cstdint>" kept)
check("the C interface including the store two layers down" capi/Planted.cpp
      "#include <config/CfgReader.h>\n#include \"vek/VekSupport.h\"" kept)

file(REMOVE_RECURSE "${WORK}")
if(failures)
  list(JOIN failures "; " text)
  message(FATAL_ERROR "the layer check gave the wrong answer for: ${text}")
endif()
