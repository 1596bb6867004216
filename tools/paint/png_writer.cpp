/*
 * Expands each cell into a square of RGB pixels in memory, then hands the whole buffer to libpng's
 * simplified write API.
 */
#include "png_writer.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skarmo::paint {

bool writePng(const screens::Picture& picture, int cellSize, const std::string& path) {
    if (cellSize <= 0) {
        return false;
    }
    const int width = screens::kPictureColumns * cellSize;
    const int height = screens::kPictureRows * cellSize;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division repeats a cell over cellSize pixels, and the + 1 gives the 1-based
            // position: at size 8, x = 7 is column 1 and x = 8 is column 2. The alpha byte is
            // dropped.
            const std::uint32_t colour = picture.at(y / cellSize + 1, x / cellSize + 1);
            rgb.push_back(static_cast<std::uint8_t>(colour >> 16));
            rgb.push_back(static_cast<std::uint8_t>(colour >> 8));
            rgb.push_back(static_cast<std::uint8_t>(colour));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The zero before the buffer means no conversion to 8 bits; the one after it tells libpng the
    // rows are tightly packed.
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace skarmo::paint
