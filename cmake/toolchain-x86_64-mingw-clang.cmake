# The 64-bit cross build with clang as the C compiler (see toolchain-i686-mingw-clang.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-x86_64-mingw.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
execute_process(COMMAND x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE _vek_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_vek_libgcc_dir "${_vek_libgcc}" DIRECTORY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -L${_vek_libgcc_dir}")
