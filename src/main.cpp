#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/desktop_contest.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/run.h"
#include "app/run_setup.h"
#include "app/send.h"
#include "app/tape_files.h"
#include "game/sprite_icon.h"
#include "game/tape.h"
#include "platform/cues.h"
#include "platform/files/folders.h"
#include "platform/platform.h"
#include "platform/sdl/input_method.h"
#include "platform/sdl/player_config.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/speech/speech_dispatcher.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: skarmo [--seed N | --daily] [--high-contrast] [--speak]\n"
    "       skarmo --replay FILE [--high-contrast] [--speak]\n"
    "       skarmo --verify FILE...\n"
    "       skarmo --send URL [--name NAME] [FILE...]\n"
    "       skarmo --contest URL [--name NAME] [--high-contrast] [--speak]\n"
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
    "Every finished game is kept as a tape in $XDG_STATE_HOME/skarmo/games\n"
    "(~/.local/state/skarmo/games), the last 100 of them.\n"
    "\n"
    "Options:\n"
    "  --seed N         play the run from seed N (0 to 18446744073709551615); also\n"
    "                   --seed=N\n"
    "  --daily          play the run of the day, the same for everyone (the date in UTC)\n"
    "  --replay FILE    play the tape back in the window: space pauses, the right\n"
    "                   arrow steps while paused, up and down change the speed, Home\n"
    "                   and End go to either end, Escape ends\n"
    "  --verify FILE... replay each tape without a window and say whether it ends as\n"
    "                   recorded; exit status 0 only when every one does\n"
    "  --send URL [FILE...]\n"
    "                   send the tapes (the newest kept one when none is named) to the\n"
    "                   shared table at the http:// or https:// address URL and print\n"
    "                   each one's rank or the server's refusal; exit status 0 only\n"
    "                   when every one is ranked\n"
    "  --contest URL    play the contest of the day on the server at URL: the board is\n"
    "                   the server's, unknown to anyone until the contest closes, and\n"
    "                   each turn is played there; one game a name a contest\n"
    "  --name NAME      the name to send or play under, needed until one is kept: the\n"
    "                   name and the token its first game brings are kept in\n"
    "                   $XDG_CONFIG_HOME/skarmo/table-names, for that server alone\n"
    "  --high-contrast  draw the board in colours that stand at 7:1 or more against black\n"
    "  --speak          speak each moment through speech-dispatcher; with it the sounds\n"
    "                   of --sound too, unless --no-sound\n"
    "  --sound          a short sound after each turn, to the left or right where the\n"
    "                   robot it is about stands, higher the nearer\n"
    "  --no-sound       no sounds\n"
    "  -h, --help       print this text and exit\n"
    "  --version        print the version and exit\n"
    "Any other argument is refused with one line on standard error, and exit status 2.\n"
    "\n"
    "The manual page says more: man 6 skarmo\n";

// Output to a full disk or a closed pipe is a failure to report, not a success: the write is
// flushed here so that its error is seen before the exit status is chosen.
int printOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Both tests are needed: a write that failed inside fwrite leaves the stream's error flag set,
    // even when the flush afterwards has nothing left to write and succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "skarmo: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// The window with its icon on the SDL backend, speaking with --speak, for the run `inWindow`
// makes in it.
template <typename Run>
int inWindow(const skarmo::app::Options& options, Run run) {
    const char* x11Display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    skarmo::platform::SdlBackend backend(
        {.windowClass = SKARMO_APP_ID,
         .x11Display = x11Display != nullptr ? x11Display : "",
         .waylandDisplay = waylandDisplay != nullptr ? waylandDisplay : "",
         .configFolder =
             skarmo::platform::configFolderOf(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
         .inputMethod = skarmo::platform::inputMethodConfigured()});
    // The window takes its icon in one size; window managers scale it from there.
    constexpr int kIconSize = 64;
    backend.setIcon(skarmo::game::spriteIcon(skarmo::game::spritePlayer, kIconSize));
    std::optional<skarmo::platform::SpeechDispatcher> speech;
    std::optional<skarmo::platform::SpeakingBackend> speaking;
    if (options.speak) {
        speech.emplace();
        if (speech->connected()) {
            speaking.emplace(backend, *speech);
        } else {
            std::fputs("skarmo: no speech-dispatcher answers; playing without speech\n", stderr);
            // For a player who cannot read that line.
            const skarmo::platform::Cue tone{.kind = skarmo::platform::CueKind::NoSpeech};
            backend.playSound(skarmo::platform::cueSound({&tone, 1}));
        }
    }
    const skarmo::platform::BackendScope scope(
        speaking ? static_cast<skarmo::platform::Backend&>(*speaking) : backend);
    const int exitCode = run();
    if (exitCode != 0 && !backend.failure().empty()) {
        std::fprintf(stderr, "skarmo: %s\n", backend.failure().c_str());
    }
    return exitCode;
}

int play(const skarmo::app::Options& options) {
    skarmo::app::RunSetup setup = skarmo::app::runSetupOf(options, std::time(nullptr));
    setup.stateFolder =
        skarmo::platform::stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    return inWindow(options, [&] { return skarmo::app::runSkarmo(setup); });
}

// A tape that cannot be read is said before any window opens.
int replay(const skarmo::app::Options& options) {
    const std::string& path = options.tapes.front();
    const skarmo::game::TapeReading reading = skarmo::app::loadTape(path);
    if (!reading.tape) {
        std::fprintf(stderr, "skarmo: %s: %s\n", skarmo::platform::escapeControls(path).c_str(),
                     skarmo::platform::escapeControls(reading.error).c_str());
        return 1;
    }
    return inWindow(options,
                    [&] { return skarmo::app::replayTape(*reading.tape, options.highContrast); });
}

// The name and its token are read before any window opens.
int contest(const skarmo::app::Options& options) {
    int status = 0;
    std::optional<skarmo::app::NamesOnServer> names = skarmo::app::openNamesOnServer(
        options,
        skarmo::platform::configFolderOf(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
        "the first contest game on", status);
    if (!names) {
        return status;
    }
    return inWindow(options, [&] { return skarmo::app::playContestOnServer(options, *names); });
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
            return printOut(kHelp);
        case Request::Version:
            return printOut(std::string("skarmo ") + SKARMO_VERSION + "\n");
        case Request::Replay:
            return replay(options);
        case Request::Verify:
            return skarmo::app::verifyTapeFiles(options.tapes, stdout);
        case Request::Send:
            return skarmo::app::sendTapes(
                options,
                skarmo::platform::configFolderOf(std::getenv("XDG_CONFIG_HOME"),
                                                 std::getenv("HOME")),
                skarmo::platform::stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                stdout);
        case Request::Contest:
            return contest(options);
        case Request::Play:
            break;
    }
    return play(options);
}
