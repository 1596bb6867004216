// The PNG files the build tools write, decoded back with libpng: the painter's previews of the
// pictures and the desktop icons drawn from the player's sprite.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/sprite.h"
#include "support/named_pictures.h"
#include "support/temp_folder.h"

namespace skarmo::testing {
namespace {

// A decoded image, its pixels row after row without padding. In an 80-wide RGB image, pixel (2, 1)
// starts at byte (1 * 80 + 2) * 3 = 246.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> bytes;

    const std::uint8_t* at(int x, int y) const {
        return &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)) *
                      static_cast<std::size_t>(channels)];
    }
};

// Reads a PNG as 8-bit RGB or RGBA, whatever it holds; nullopt when it is no readable PNG.
std::optional<Decoded> readPng(const std::string& path, bool withAlpha) {
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer's size from the format. libpng
    // converts whatever the file holds to it.
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Decoded decoded{
        static_cast<int>(image.width), static_cast<int>(image.height), withAlpha ? 4 : 3, {}};
    decoded.bytes.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, as Decoded::at expects.
    if (png_image_finish_read(&image, nullptr, decoded.bytes.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

// Packs the colour as 0x00RRGGBB, leaving out any alpha, so that it compares directly with the
// pictures' and sprites' colours.
std::uint32_t rgbAt(const Decoded& decoded, int x, int y) {
    const std::uint8_t* pixel = decoded.at(x, y);
    return static_cast<std::uint32_t>(pixel[0]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 |
           pixel[2];
}

TEST(PngOutputTest, ThePreviewsShowEachPictureCellForCellAtBothSizes) {
    const TempFolder folder;
    // The folder stands in single quotes so that the shell takes it as one argument even with
    // spaces in it.
    const std::string command =
        std::string(SKARMO_PAINT) + " --png '" + folder.path().string() + "'";
    // Without a successful run there are no previews to compare, so the test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    struct Size {
        const char* suffix;
        int cellSize;
    };
    for (const Named& named : kAll) {
        for (const Size size : {Size{"", 1}, Size{"_x8", 8}}) {
            const std::string path = folder.file(std::string(named.name) + size.suffix + ".png");
            SCOPED_TRACE(path);
            const std::optional<Decoded> decoded = readPng(path, false);
            ASSERT_TRUE(decoded.has_value());
            ASSERT_EQ(decoded->width, 80 * size.cellSize);
            ASSERT_EQ(decoded->height, 60 * size.cellSize);
            int mismatches = 0;
            for (int y = 0; y < decoded->height; ++y) {
                for (int x = 0; x < decoded->width; ++x) {
                    // Maps a pixel back to its cell, counted from 1: at cell size 8, x = 17 gives
                    // 17 / 8 + 1 = 3, the third column. The mask drops the top byte, which an RGB
                    // file has no place for.
                    const std::uint32_t expected =
                        named.picture.at(y / size.cellSize + 1, x / size.cellSize + 1) & 0x00FFFFFF;
                    // The counter rises only on a mismatch, as && skips it otherwise. The first
                    // five are reported in detail; the rest only count, so a wholly wrong picture
                    // does not flood the log.
                    if (rgbAt(*decoded, x, y) != expected && mismatches++ < 5) {
                        ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex
                                      << rgbAt(*decoded, x, y) << ", not " << expected;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(PngOutputTest, TheIconsAreThePlayersSpriteWithRealTransparency) {
    for (const int size : {16, 32, 48, 64, 128}) {
        const std::string path = std::string(SKARMO_ICON_DIR) + "/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/" + SKARMO_APP_ID + ".png";
        SCOPED_TRACE(path);
        const std::optional<Decoded> decoded = readPng(path, true);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->width, size);
        ASSERT_EQ(decoded->height, size);
        // An integer division, so each size in the list has to be a multiple of the sprite's size;
        // every sprite pixel then covers a square of scale by scale pixels.
        const int scale = size / game::Sprite::kSize;
        int mismatches = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const game::SpritePixel& sprite = game::spritePlayer.at(y / scale, x / scale);
                const std::uint8_t alpha = decoded->at(x, y)[3];
                // An opaque pixel must be fully opaque and of the exact colour. A transparent one
                // needs only alpha 0, since its colour cannot be seen.
                const bool matches = sprite.opaque != 0
                                         ? alpha == 0xFF && rgbAt(*decoded, x, y) == sprite.colour
                                         : alpha == 0x00;
                if (!matches && mismatches++ < 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": alpha " << int{alpha}
                                  << ", colour " << std::hex << rgbAt(*decoded, x, y);
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
}  // namespace skarmo::testing
