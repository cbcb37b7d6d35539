// Counts the heap allocations of the benchmark binary, whose global operator new is replaced
// (AllocationCounter.cpp) by one that counts before it allocates. Single-threaded use only.
#pragma once

#include <cstdint>

namespace trel::bench {

// Allocations through operator new since the program started.
std::uint64_t allocationCount();

}  // namespace trel::bench
