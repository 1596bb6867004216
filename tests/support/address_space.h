#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace skarmo::testing {

// AddressSanitizer reserves address space of its own, so tests that cap the address space
// mean nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The bytes of address space the process uses now.
inline std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace skarmo::testing
