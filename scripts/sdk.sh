#!/usr/bin/env bash
# Installs the SDK from the build into $build/sdk and builds the example consumers out of tree
# against it; each consumer lands in a folder of its own under $build/sdk-run with the DLLs.
#   sdk.sh <build dir>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
sdk="$build/sdk"
rm -rf "$sdk" "$build/sdk-run"
cmake --install "$build" --prefix "$sdk" >/dev/null
consumer() {  # <name> <source folder> <toolchain file>
  local out="$build/sdk-clients/$1"
  cmake -S "$2" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$3" -DCMAKE_PREFIX_PATH="$sdk" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out" -j8 >/dev/null
  mkdir -p "$build/sdk-run/$1"
  cp "$out"/*.exe "$sdk"/bin/*.dll "$build/sdk-run/$1/"
}
consumer c-gcc "$root/examples/c-client" "$root/cmake/toolchain-i686-mingw.cmake"
consumer c-clang "$root/examples/c-client" "$root/cmake/toolchain-i686-mingw-clang.cmake"
consumer cpp "$root/examples/cpp-client" "$root/cmake/toolchain-i686-mingw.cmake"
