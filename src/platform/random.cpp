#include "platform/random.h"

#include <cstring>

namespace skarmo::platform {

std::uint64_t seedFromClock(double seconds) {
    static_assert(sizeof(seconds) == sizeof(std::uint64_t));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    return bits;
}

std::uint64_t dailySeed(std::string_view date) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : date) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace skarmo::platform
