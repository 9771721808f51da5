# Cross build for 64-bit Windows with mingw-w64 (posix thread model), run under Wine's 64-bit
# loader. wine64 is called directly: on a host that runs no 32-bit code, the plain `wine` starter
# tries the 32-bit loader first and fails even for a 64-bit program.
set(VEK_MINGW_TRIPLE x86_64-w64-mingw32)
set(VEK_MINGW_PROCESSOR x86_64)
set(VEK_WINE_NAME wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
