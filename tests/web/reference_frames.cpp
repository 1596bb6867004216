// skarmo_reference_frames FOLDER: writes what the headless backend shows, for the browser tests
// to compare the canvas with. Each file holds 32-bit words 0xAARRGGBB, little-endian:
//   splash.argb, help.argb   the 640 x 480 frames of the splash and of the help page
//   sprites.argb             the robot, debris, exit and player sprites, 8 x 8 each, on black
// and font.bin holds the 256 glyphs, 8 bytes each, top row first, bit 7 the leftmost pixel.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/board_view.h"
#include "game/sprite.h"
#include "platform/font.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/screen_format.h"
#include "screens/title_screen.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

bool writeFile(const std::filesystem::path& path, const void* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool writePixels(const std::filesystem::path& path, const Pixels& pixels) {
    return writeFile(path, pixels.data(), pixels.size() * sizeof(std::uint32_t));
}

Pixels currentFrame() {
    const std::uint32_t* pixels = skarmo::platform::frameBuffer();
    return Pixels(pixels,
                  pixels + skarmo::platform::kScreenWidth * skarmo::platform::kScreenHeight);
}

}  // namespace

int main(int argc, char** argv) {
    namespace platform = skarmo::platform;
    namespace game = skarmo::game;
    if (argc != 2) {
        std::fputs("usage: skarmo_reference_frames FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    platform::HeadlessBackend backend;
    const platform::BackendScope scope(backend);
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return 1;
    }
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    // The player's first idle moment is the splash's wait, the next the help page's question.
    std::vector<Pixels> shown;
    backend.typeFrom([&shown] {
        shown.push_back(currentFrame());
        return shown.size() == 1 ? std::string(" ") : std::string("a");
    });
    skarmo::screens::showTitleAndHelp(game::Palette::Game);

    platform::clearScreen();
    const game::Sprite* sprites[] = {&game::spriteRobot, &game::spriteDebris, &game::spriteExit,
                                     &game::spritePlayer};
    Pixels cells;
    for (int index = 0; index < 4; ++index) {
        game::drawSprite(*sprites[index], 1, 1 + index);
    }
    const Pixels frame = currentFrame();
    for (int index = 0; index < 4; ++index) {
        for (int py = 0; py < platform::kCellSize; ++py) {
            for (int px = 0; px < platform::kCellSize; ++px) {
                cells.push_back(
                    frame[py * platform::kScreenWidth + index * platform::kCellSize + px]);
            }
        }
    }

    const bool written =
        shown.size() >= 2 && writePixels(folder / "splash.argb", shown[0]) &&
        writePixels(folder / "help.argb", shown[1]) &&
        writePixels(folder / "sprites.argb", cells) &&
        writeFile(folder / "font.bin", platform::kFont.data(), sizeof(platform::kFont));
    if (!written) {
        std::fprintf(stderr, "skarmo_reference_frames: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
