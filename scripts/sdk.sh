#!/usr/bin/env bash
# Installs the SDK of both architectures from $build/x86 and $build/x64 into $build/sdk, and builds
# the example consumers out of tree against it; each consumer lands in a folder of its own under
# $build/<arch>/sdk-run, with the DLLs of that architecture.
#   sdk.sh <build dir>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
sdk="$build/sdk"
rm -rf "$sdk"
for arch in x86 x64; do
  cmake --install "$build/$arch" --prefix "$sdk" >/dev/null
done
consumer() {  # <arch> <name> <source folder> <toolchain file>
  local tree="$build/$1" out="$build/$1/sdk-clients/$2"
  cmake -S "$3" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$4" -DCMAKE_PREFIX_PATH="$sdk" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out" -j"$(nproc)" >/dev/null
  rm -rf "$tree/sdk-run/$2"
  mkdir -p "$tree/sdk-run/$2"
  cp "$out"/*.exe "$sdk/bin/$1"/*.dll "$tree/sdk-run/$2/"
}
for arch in x86 x64; do
  case $arch in x86) cpu=i686 ;; x64) cpu=x86_64 ;; esac
  consumer $arch c-gcc "$root/examples/c-client" "$root/cmake/toolchain-$cpu-mingw.cmake"
  consumer $arch c-clang "$root/examples/c-client" "$root/cmake/toolchain-$cpu-mingw-clang.cmake"
  consumer $arch cpp "$root/examples/cpp-client" "$root/cmake/toolchain-$cpu-mingw.cmake"
done
# The version file: the SDK's own major version is found for either architecture, a later one is not.
probe="$build/sdk-version-probe"
rm -rf "$probe" && mkdir -p "$probe/src"
cat > "$probe/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(VekVersionProbe LANGUAGES C)
find_package(VekSupport ${WANT} CONFIG)
if(NOT VekSupport_FOUND EQUAL EXPECT_FOUND)
  message(FATAL_ERROR "find_package(VekSupport ${WANT}): found=${VekSupport_FOUND}, version ${VekSupport_VERSION}")
endif()
CMAKE
for arch in x86 x64; do
  case $arch in x86) cpu=i686 ;; x64) cpu=x86_64 ;; esac
  for want in "1.0:1" "1:1" "2.0:0" "0.9:0"; do
    out=$(cmake -S "$probe/src" -B "$probe/$arch-${want%%:*}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$cpu-mingw.cmake" \
          -DCMAKE_PREFIX_PATH="$sdk" -DWANT="${want%%:*}" -DEXPECT_FOUND="${want##*:}" 2>&1) || { echo "$out" >&2; exit 1; }
  done
done
# With CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY (common in cross builds) CMAKE_PREFIX_PATH is searched
# under the root path only; VekSupport_DIR is the variable that finds the package then.
for arch in x86 x64; do
  case $arch in x86) cpu=i686 ;; x64) cpu=x86_64 ;; esac
  out=$(cmake -S "$probe/src" -B "$probe/$arch-only" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$cpu-mingw.cmake" \
        -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DVekSupport_DIR="$sdk/lib/cmake/VekSupport" -DWANT=1.0 \
        -DEXPECT_FOUND=1 2>&1) || { echo "$out" >&2; exit 1; }
done
rm -rf "$probe"
# x86: an import library made with GNU dlltool from the shipped decorated .def links a __stdcall
# caller (examples/def-client), which the suite runs beside the DLL.
out="$build/x86/sdk-clients/def" run="$build/x86/sdk-run/def"
rm -rf "$out" "$run" && mkdir -p "$out" "$run"
i686-w64-mingw32-dlltool -k -d "$sdk/lib/x86/VekSupport-decorated.def" -D VekSupport.dll -l "$out/libVekFromDef.a"
i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -O1 -I"$sdk/include" "$root/examples/def-client/main.c" \
  -L"$out" -lVekFromDef -static -o "$out/def_client.exe"
cp "$out/def_client.exe" "$sdk/bin/x86"/*.dll "$run/"
# A C client for the MSVC ABI: clang for <cpu>-pc-windows-msvc, lld-link, the SDK's VekSupport.lib,
# no C runtime (examples/msvc-client).
for arch in x86 x64; do
  case $arch in x86) cpu=i686; machine=i386; kill=-k ;; x64) cpu=x86_64; machine=i386:x86-64; kill= ;; esac
  out="$build/$arch/sdk-clients/msvc" run="$build/$arch/sdk-run/msvc"
  rm -rf "$out" "$run" && mkdir -p "$out" "$run"
  llvm-dlltool $kill -m $machine -d "$root/examples/msvc-client/kernel32-$arch.def" -l "$out/kernel32.lib"
  clang --target=$cpu-pc-windows-msvc -std=c99 -Wall -Wextra -O1 -ffreestanding -fno-builtin -fno-stack-protector \
        -I"$sdk/include" -c "$root/examples/msvc-client/main.c" -o "$out/main.obj"
  lld-link /nologo /nodefaultlib /entry:start /subsystem:console /out:"$out/msvc_client.exe" "$out/main.obj" \
           "$sdk/lib/$arch/VekSupport.lib" "$out/kernel32.lib"
  cp "$out/msvc_client.exe" "$sdk/bin/$arch"/*.dll "$run/"
done
# The header parses as C and C++ on this system's own compiler, which is no Windows compiler.
for std in c89 c99 c11; do
  cc -fsyntax-only -std=$std -Wall -Wextra -pedantic -Werror -x c "$sdk/include/vek/VekSupport.h"
done
c++ -fsyntax-only -std=c++11 -Wall -Wextra -pedantic -Werror -x c++ "$sdk/include/vek/VekSupport.h"
