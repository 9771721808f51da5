# The same cross build, with clang as the C compiler: shows the C interface does not depend on
# the compiler the library was built with.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-mingw.cmake)
vek_mingw_clang()
