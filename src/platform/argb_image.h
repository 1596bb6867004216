#pragma once

#include <cstdint>
#include <vector>

namespace skarmo::platform {

// A picture with real alpha, such as a window icon: width * height pixels 0xAARRGGBB, row
// after row from the top, where alpha 0x00 is fully transparent and 0xFF opaque.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace skarmo::platform
