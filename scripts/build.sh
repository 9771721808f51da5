# Sourced: configures and builds into $build (default: <repo>/build).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VEK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
bash "$root/scripts/sdk.sh" "$build"  # the SDK installed into $build/sdk, its example consumers built against it
