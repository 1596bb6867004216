// Opens the game's window on the SDL backend and writes every key it polls as hex, one line
// each, so that a driver can send real key events and check what arrives.
//
//   skarmo_window_probe CAPTION SENTINEL_HEX TIMEOUT_SECONDS poll|wait
//
// Prints "ready" once the window is open and four coloured quadrants are drawn in it, then one
// line per key until the key SENTINEL_HEX has come (exit 0). "poll" polls with 1 ms pauses, as
// the turn loop does, and gives up after TIMEOUT_SECONDS with "timeout" (exit 1); "wait" waits
// for each key, as the splash does, and so relies on the driver's own time-out.
//
// Before "ready" it sends an event to an X window that no longer exists, as SDL itself was seen
// to do once at shutdown: the backend must survive the error that comes back, which Xlib's own
// handler answers by ending the process.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/screen_format.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using namespace skarmo::platform;

// Top left has the top byte 0x00 as the sprites store their colours.
constexpr Colour kTopLeft = 0x00FF0000;
constexpr Colour kTopRight = 0xFF00FF00;
constexpr Colour kBottomLeft = 0x000000FF;
constexpr Colour kBottomRight = 0xFFFFFF00;

std::string hexOf(std::string_view key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

void drawQuadrants() {
    const ScreenLock lock;
    std::uint32_t* pixels = frameBuffer();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool left = x < kScreenWidth / 2;
            const bool top = y < kScreenHeight / 2;
            pixels[y * kScreenWidth + x] =
                top ? (left ? kTopLeft : kTopRight) : (left ? kBottomLeft : kBottomRight);
        }
    }
}

// Sends an event, on the backend's own display connection, to a window destroyed just before;
// false when the backend's window is not on X11.
bool sendToAVanishedWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // The backend's window is the first and only one SDL has made.
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(display, gone, False, NoEventMask, &event);
    // Waits for the error, so that it is handled before "ready".
    XSync(display, False);
    return true;
}

// Writes the key's line; true when it was the sentinel.
bool report(const std::string& key, const std::string& sentinelHex) {
    const std::string hex = hexOf(key);
    std::printf("%s\n", hex.c_str());
    std::fflush(stdout);
    return hex == sentinelHex;
}

int run(std::string_view caption, const std::string& sentinelHex, double timeoutSeconds,
        bool waitMode) {
    SdlBackend backend;
    const BackendScope scope(backend);
    if (!openWindow(kScreenWidth, kScreenHeight)) {
        std::printf("no window\n");
        return 1;
    }
    setCaption(caption);
    setTextGrid(kTextColumns, kTextRows);
    drawQuadrants();
    if (!sendToAVanishedWindow()) {
        std::printf("not on X11\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const double deadline = clockSeconds() + timeoutSeconds;
    for (;;) {
        if (waitMode) {
            waitForKey();
        }
        for (std::string key = pollKey(); !key.empty(); key = pollKey()) {
            if (report(key, sentinelHex)) {
                return 0;
            }
        }
        if (!waitMode) {
            if (clockSeconds() > deadline) {
                std::printf("timeout\n");
                return 1;
            }
            idle();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 5 ? argv[4] : "";
    if (mode != "poll" && mode != "wait") {
        std::fprintf(stderr, "usage: %s CAPTION SENTINEL_HEX TIMEOUT_SECONDS poll|wait\n", argv[0]);
        return 2;
    }
    return run(argv[1], argv[2], std::atof(argv[3]), mode == "wait");
}
