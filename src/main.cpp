#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>

#include "app/run.h"
#include "game/sprite_icon.h"
#include "platform/platform.h"
#include "platform/sdl/input_method.h"
#include "platform/sdl/player_config.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/speech/speech_dispatcher.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: skarmo [--help | --version]\n"
    "\n"
    "Skarmo is a turn-based chase game in a window of its own: every key press is one step\n"
    "of yours, then every robot steps toward you. Lead the robots into each other and into\n"
    "debris, and reach the exit of each level.\n"
    "\n"
    "Keys:\n"
    "  arrow keys, 8 2 4 6  step up, down, left, right (keypad with Num Lock on, or the\n"
    "                       digit row)\n"
    "  7 9 1 3              step diagonally (keypad with Num Lock on, or the digit row)\n"
    "  t                    teleport to a random empty cell\n"
    "  Escape               give up the game\n"
    "  Y, N                 at the end of a game: play again, or quit\n"
    "  Alt+Enter, F11       full screen on or off\n"
    "  F10                  the frame at the largest whole multiple that fits, or filling\n"
    "                       the window; kept for the next run\n"
    "Alt+Enter, F11 and F10 belong to the window: no screen of the game sees them.\n"
    "\n"
    "Pad (buttons as the pad's maker labels them):\n"
    "  left stick, D-pad    the eight steps; two D-pad directions within 80 ms: a diagonal\n"
    "  X                    teleport\n"
    "  Back (Select, View)  give up the game, held for half a second\n"
    "  Y, B                 at the end of a game: play again, or quit\n"
    "  A, left shoulder     on the help page: ascii mode, or graphical mode\n"
    "\n"
    "The choice of scale and the mappings of pads that SDL does not know\n"
    "(gamecontrollerdb.txt) are in $XDG_CONFIG_HOME/skarmo (~/.config/skarmo).\n"
    "\n"
    "Reading keys, for a screen reader or --speak; they take no turn:\n"
    "  r                    repeat the last words\n"
    "  n                    every robot within 10 steps\n"
    "  e                    where the exit is\n"
    "  l                    what lies in the eight cells around you\n"
    "  s                    the level and the score\n"
    "\n"
    "The high-score table is the file shiscore.dat in the folder the game is started in;\n"
    "skarmo-launch, which the desktop entry runs, starts it in $XDG_DATA_HOME/skarmo\n"
    "(~/.local/share/skarmo).\n"
    "\n"
    "Options:\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "  --high-contrast  draw the board in colours that stand at 7:1 or more against black\n"
    "  --speak    speak each moment through speech-dispatcher\n"
    "Any other argument is ignored.\n"
    "\n"
    "The manual page says more: man 6 skarmo\n";

enum class Request { Play, Help, Version };

bool hasArgument(int argc, char** argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == wanted) {
            return true;
        }
    }
    return false;
}

// The first --help or --version decides; the game ignores every other argument.
Request requestOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            return Request::Help;
        }
        if (argument == "--version") {
            return Request::Version;
        }
    }
    return Request::Play;
}

// Output to a full disk or a closed pipe is a failure to report, not a success: the write is
// flushed here so that its error is seen before the exit status is chosen.
int printOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "skarmo: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int play(int argc, char** argv) {
    const char* x11Display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    skarmo::platform::SdlBackend backend(
        {.windowClass = SKARMO_APP_ID,
         .x11Display = x11Display != nullptr ? x11Display : "",
         .waylandDisplay = waylandDisplay != nullptr ? waylandDisplay : "",
         .configFolder = skarmo::platform::configFolderOf(std::getenv("XDG_CONFIG_HOME"),
                                                          std::getenv("HOME")),
         .inputMethod = skarmo::platform::inputMethodConfigured()});
    // The window takes its icon in one size; window managers scale it from there.
    constexpr int kIconSize = 64;
    backend.setIcon(skarmo::game::spriteIcon(skarmo::game::spritePlayer, kIconSize));
    std::optional<skarmo::platform::SpeechDispatcher> speech;
    std::optional<skarmo::platform::SpeakingBackend> speaking;
    if (hasArgument(argc, argv, "--speak")) {
        speech.emplace();
        if (speech->connected()) {
            speaking.emplace(backend, *speech);
        } else {
            std::fputs("skarmo: no speech-dispatcher answers; playing without speech\n", stderr);
        }
    }
    const skarmo::platform::BackendScope scope(
        speaking ? static_cast<skarmo::platform::Backend&>(*speaking) : backend);
    const int exitCode = skarmo::app::runSkarmo(argc, argv);
    if (exitCode != 0) {
        std::fprintf(stderr, "skarmo: %s\n", backend.failure().c_str());
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    switch (requestOf(argc, argv)) {
        case Request::Help:
            return printOut(kHelp);
        case Request::Version:
            return printOut(std::string("skarmo ") + SKARMO_VERSION + "\n");
        case Request::Play:
            break;
    }
    return play(argc, argv);
}
