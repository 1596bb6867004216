// skarmo_icon_gen: draws the desktop icon from the player's sprite.
//   skarmo_icon_gen SIZE OUT.png   writes an RGBA PNG of SIZE x SIZE pixels (a multiple of 8)
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/sprite_icon.h"

namespace {

bool writeIcon(const skarmo::platform::ArgbImage& icon, const std::string& path) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(icon.pixels.size() * 4);
    for (const std::uint32_t pixel : icon.pixels) {
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgba.push_back(static_cast<std::uint8_t>(pixel));
        rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(icon.width);
    image.height = static_cast<png_uint_32>(icon.height);
    // Eight bits per channel in sRGB, alpha not premultiplied: the pixels go in as they are.
    image.format = PNG_FORMAT_RGBA;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: skarmo_icon_gen SIZE OUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    const skarmo::platform::ArgbImage icon =
        skarmo::game::spriteIcon(skarmo::game::spritePlayer, size);
    if (icon.pixels.empty()) {
        std::fprintf(stderr, "skarmo_icon_gen: %s is no positive multiple of 8\n", argv[1]);
        return 2;
    }
    if (!writeIcon(icon, argv[2])) {
        std::fprintf(stderr, "skarmo_icon_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
