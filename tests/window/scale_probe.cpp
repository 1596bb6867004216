// Opens the game's window on the SDL backend with a frame of text cells in a checkerboard of
// white and blue, so that a driver can measure how many screen pixels each cell covers.
//
//   skarmo_scale_probe CONFIG_FOLDER
//
// Prints "ready" once the frame is drawn, "key HEX" for each key it polls, and ends on Escape
// (exit 0) or after two minutes (exit 1).
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/screen_format.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using namespace skarmo::platform;

constexpr Colour kLightCell = 0xFFFFFF;
constexpr Colour kDarkCell = 0x0000FF;
constexpr int kCell = 8;
constexpr double kTimeoutSeconds = 120.0;

void drawCheckerboard() {
    const ScreenLock lock;
    std::uint32_t* pixels = frameBuffer();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            pixels[y * kScreenWidth + x] =
                (x / kCell + y / kCell) % 2 == 0 ? kLightCell : kDarkCell;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG_FOLDER\n", argv[0]);
        return 2;
    }
    SdlBackend backend({.configFolder = argv[1]});
    const BackendScope scope(backend);
    if (!openWindow(kScreenWidth, kScreenHeight)) {
        std::printf("no window: %s\n", backend.failure().c_str());
        return 1;
    }
    setCaption("skarmo scale probe");
    drawCheckerboard();
    std::printf("ready\n");
    std::fflush(stdout);
    const double deadline = clockSeconds() + kTimeoutSeconds;
    while (clockSeconds() < deadline) {
        for (std::string key = pollKey(); !key.empty(); key = pollKey()) {
            std::printf("key");
            for (const char c : key) {
                std::printf(" %02x", static_cast<unsigned char>(c));
            }
            std::printf("\n");
            std::fflush(stdout);
            if (key == "\x1B") {
                return 0;
            }
        }
        idle();
    }
    std::printf("timeout\n");
    return 1;
}
