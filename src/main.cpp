#include <cstdio>
#include <optional>
#include <string_view>

#include "app/run.h"
#include "game/sprite_icon.h"
#include "platform/platform.h"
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

int play(int argc, char** argv) {
    skarmo::platform::SdlBackend backend({.windowClass = SKARMO_APP_ID});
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
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return 0;
        case Request::Version:
            std::printf("skarmo %s\n", SKARMO_VERSION);
            return 0;
        case Request::Play:
            break;
    }
    return play(argc, argv);
}
