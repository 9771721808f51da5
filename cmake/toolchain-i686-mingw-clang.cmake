# The same cross build, with clang as the C compiler: shows the C interface does not depend on
# the compiler the library was built with.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-mingw.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
# clang links through the mingw binutils but does not find gcc's own libraries by itself.
execute_process(COMMAND i686-w64-mingw32-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE _vek_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_vek_libgcc_dir "${_vek_libgcc}" DIRECTORY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -L${_vek_libgcc_dir}")
