#include <cstdio>

#include "app/run.h"
#include "game/sprite_icon.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    skarmo::platform::SdlBackend backend;
    // The window takes its icon in one size; window managers scale it from there.
    constexpr int kIconSize = 64;
    backend.setIcon(skarmo::game::spriteIcon(skarmo::game::spritePlayer, kIconSize));
    const skarmo::platform::BackendScope scope(backend);
    const int exitCode = skarmo::app::runSkarmo(argc, argv);
    if (exitCode != 0) {
        std::fprintf(stderr, "skarmo: the game window could not be opened: %s\n",
                     backend.failure().c_str());
    }
    return exitCode;
}
