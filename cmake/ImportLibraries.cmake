# Run after VekSupport.dll links (cmake -P): the import libraries of its C interface.
#   OUT_DIR       folder of the import libraries
#   DEF           capi/VekSupport.def (the C interface, plain names)
#   EXPORTS_DEF   x86: every export as the linker wrote it (--output-def)
#   ARCH          x86 or x64
#   DLLTOOL       the toolchain's; LLVM_DLLTOOL for the MSVC import library
# On x86 the C interface is __stdcall: callers reference "_VekCfgOpen@12", the DLL exports
# "VekCfgOpen" (--kill-at). The linker's own import library would name the plain symbol, so the
# mingw one is made again from the linker's list ("VekCfgOpen = VekCfgOpen@12") with the decorated
# names and the decoration killed for the import name (-k); the MSVC one from the C interface's
# part of it, VekSupport-decorated.def, which the SDK ships for dlltool and lib. On x64 there is one convention and the plain .def is the whole story.
cmake_minimum_required(VERSION 3.25)
if(ARCH STREQUAL "x86")
  file(STRINGS "${EXPORTS_DEF}" lines)
  file(STRINGS "${DEF}" plain REGEX "^    Vek")
  set(all "LIBRARY VekSupport.dll\nEXPORTS\n")
  set(capi "; The C interface of VekSupport.dll (x86) under the names __stdcall callers reference\n; (VekCfgOpen@12): for dlltool -k -d this file, and lib /def:this file. The DLL exports the\n; plain names (VekCfgOpen); both tools make import libraries that map one onto the other.\nLIBRARY VekSupport.dll\nEXPORTS\n")
  set(decorated "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^    ([A-Za-z0-9_]+) = ([A-Za-z0-9_]+@[0-9]+)( .*)?$")
      string(APPEND all "    ${CMAKE_MATCH_2}\n")
      string(APPEND capi "    ${CMAKE_MATCH_2}\n")
      list(APPEND decorated "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    ([^ ]+)( @[0-9]+)?( DATA)?$")
      string(APPEND all "    ${CMAKE_MATCH_1}${CMAKE_MATCH_3}\n")
    endif()
  endforeach()
  foreach(line IN LISTS plain)
    string(STRIP "${line}" name)
    if(NOT name IN_LIST decorated)
      message(FATAL_ERROR "${name}: not exported as a __stdcall function")
    endif()
  endforeach()
  file(WRITE "${OUT_DIR}/VekSupport-mingw.def" "${all}")
  file(WRITE "${OUT_DIR}/VekSupport-decorated.def" "${capi}")
  execute_process(COMMAND ${DLLTOOL} -k -d "${OUT_DIR}/VekSupport-mingw.def" -D VekSupport.dll
                          -l "${OUT_DIR}/libVekSupport.dll.a" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${LLVM_DLLTOOL} -k -m i386 -d "${OUT_DIR}/VekSupport-decorated.def" -D VekSupport.dll
                          -l "${OUT_DIR}/VekSupport.lib" COMMAND_ERROR_IS_FATAL ANY)
else()
  execute_process(COMMAND ${LLVM_DLLTOOL} -m i386:x86-64 -d "${DEF}" -D VekSupport.dll -l "${OUT_DIR}/VekSupport.lib"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
