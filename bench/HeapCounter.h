// Counts the bytes this program holds on the heap, and the peak since the last reset.
#pragma once

#include <cstddef>

namespace vek::bench {

std::size_t HeapNow() noexcept;
std::size_t HeapPeak() noexcept;
// Starts a new peak measurement from what is held now.
void ResetHeapPeak() noexcept;

}  // namespace vek::bench
