# The cross build for Windows with mingw-w64 (posix thread model), run under Wine; included by the
# toolchain file of each architecture after it set VEK_MINGW_TRIPLE, VEK_MINGW_PROCESSOR and
# VEK_WINE_NAME.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEK_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER   ${VEK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VEK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(WINE_EXECUTABLE ${VEK_WINE_NAME} PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})

# No mingw runtime DLL has to ship beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# clang as the C compiler (the *-clang toolchain files): it links through the mingw binutils but
# does not find gcc's own libraries by itself.
macro(vek_mingw_clang)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_C_COMPILER_TARGET ${VEK_MINGW_TRIPLE})
  execute_process(COMMAND ${VEK_MINGW_TRIPLE}-gcc-posix -print-libgcc-file-name
                  OUTPUT_VARIABLE _vek_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_vek_libgcc_dir "${_vek_libgcc}" DIRECTORY)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -L${_vek_libgcc_dir}")
endmacro()
