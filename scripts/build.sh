# Sourced: configures and builds both architectures, then installs the SDK and builds its example
# consumers. Sets build (default: <repo>/build), build_x86 ($build/x86, the i686 tree) and
# build_x64 ($build/x64, the x86_64 tree). Both always build, also on a host that runs only one.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VEK_BUILD_DIR:-$root/build}"
build_x86="$build/x86"
build_x64="$build/x64"
for tree in x86 x64; do
  case $tree in
    x86) toolchain=toolchain-i686-mingw.cmake ;;
    x64) toolchain=toolchain-x86_64-mingw.cmake ;;
  esac
  cmake -S "$root" -B "$build/$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build/$tree" -j"$(nproc)"
done
# The SDK of both architectures installed into $build/sdk, and the example consumers of each built
# against it; again only when a file it is made of changed since it was last made (the trees'
# modules, libraries and headers, the examples, the SDK's CMake files and script), so that a second
# run with nothing changed goes straight on.
sdk_made="$build/sdk/.made"
if [ ! -f "$sdk_made" ] || [ -n "$(find "$build_x86" "$build_x64" "$root/examples" "$root/include" "$root/cmake" \
      "$root/scripts/sdk.sh" \( -name sdk-clients -o -name sdk-run -o -name CMakeFiles -o -name test-output \) -prune \
      -o -type f -newer "$sdk_made" \( -name '*.dll' -o -name '*.exe' -o -name '*.a' -o -name '*.lib' -o -name '*.def' \
      -o -name '*.h' -o -name '*.c' -o -name '*.cpp' -o -name '*.cmake' -o -name '*.in' -o -name CMakeLists.txt \
      -o -name sdk.sh \) -print -quit)" ]; then
  bash "$root/scripts/sdk.sh" "$build"
  touch "$sdk_made"
fi
