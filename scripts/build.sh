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
# against it.
bash "$root/scripts/sdk.sh" "$build"
