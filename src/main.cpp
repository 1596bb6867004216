#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/replay.h"
#include "app/run.h"
#include "app/tape_files.h"
#include "game/sprite_icon.h"
#include "game/tape.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: skarmo [--seed N | --daily]\n"
    "       skarmo --replay FILE\n"
    "       skarmo --verify FILE...\n"
    "       skarmo --help | --version\n"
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
    "The high-score table is the file shiscore.dat in the folder the game is started in;\n"
    "skarmo-launch, which the desktop entry runs, starts it in $XDG_DATA_HOME/skarmo\n"
    "(~/.local/share/skarmo).\n"
    "\n"
    "Every finished game is kept as a tape in $XDG_STATE_HOME/skarmo/games\n"
    "(~/.local/state/skarmo/games), the last 100 of them.\n"
    "\n"
    "Options:\n"
    "  --seed N         play the run from seed N (0 to 18446744073709551615)\n"
    "  --daily          play the run of the day, the same for everyone (the date in UTC)\n"
    "  --replay FILE    play the tape back in the window: space pauses, the right\n"
    "                   arrow steps while paused, up and down change the speed, Home\n"
    "                   and End go to either end, Escape ends\n"
    "  --verify FILE... replay each tape without a window and say whether it ends as\n"
    "                   recorded; exit status 0 only when every one does\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "The manual page says more: man 6 skarmo\n";

// The window with its icon on the SDL backend, for the run `inWindow` makes in it.
template <typename Run>
int inWindow(Run run) {
    skarmo::platform::SdlBackend backend({.windowClass = SKARMO_APP_ID});
    // The window takes its icon in one size; window managers scale it from there.
    constexpr int kIconSize = 64;
    backend.setIcon(skarmo::game::spriteIcon(skarmo::game::spritePlayer, kIconSize));
    const skarmo::platform::BackendScope scope(backend);
    const int exitCode = run();
    if (exitCode != 0) {
        std::fprintf(stderr, "skarmo: %s\n", backend.failure().c_str());
    }
    return exitCode;
}

int play(int argc, char** argv, const skarmo::app::Options& options) {
    skarmo::app::RunSetup setup;
    if (options.daily) {
        setup.seed = skarmo::game::dailySeed(skarmo::app::utcDate(std::time(nullptr)));
        setup.source = skarmo::game::SeedSource::Daily;
    } else if (options.seed) {
        setup.seed = options.seed;
        setup.source = skarmo::game::SeedSource::Seed;
    }
    setup.stateFolder =
        skarmo::platform::stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    return inWindow([&] { return skarmo::app::runSkarmo(argc, argv, setup); });
}

// A tape that cannot be read is said before any window opens.
int replay(const std::string& path) {
    const skarmo::game::TapeReading reading = skarmo::app::loadTape(path);
    if (!reading.tape) {
        std::fprintf(stderr, "skarmo: %s: %s\n", path.c_str(), reading.error.c_str());
        return 1;
    }
    return inWindow([&] { return skarmo::app::replayTape(*reading.tape); });
}

}  // namespace

int main(int argc, char** argv) {
    using skarmo::app::Request;
    const skarmo::app::Options options = skarmo::app::parseOptions({argv + 1, argv + argc});
    if (!options.error.empty()) {
        std::fprintf(stderr, "skarmo: %s\n", options.error.c_str());
        return 2;
    }
    switch (options.request) {
        case Request::Help:
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            return 0;
        case Request::Version:
            std::printf("skarmo %s\n", SKARMO_VERSION);
            return 0;
        case Request::Replay:
            return replay(options.tapes.front());
        case Request::Verify:
            return skarmo::app::verifyTapeFiles(options.tapes, stdout);
        case Request::Play:
            break;
    }
    return play(argc, argv, options);
}
