# The 64-bit cross build with clang as the C compiler.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-x86_64-mingw.cmake)
vek_mingw_clang()
