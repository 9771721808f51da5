# Cross build for 32-bit Windows with mingw-w64 (posix thread model), run under Wine.
set(VEK_MINGW_TRIPLE i686-w64-mingw32)
set(VEK_MINGW_PROCESSOR i686)
set(VEK_WINE_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
