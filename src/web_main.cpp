#include <emscripten.h>

#include <cstdint>
#include <ctime>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/contest.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/run.h"
#include "app/run_setup.h"
#include "app/tape_files.h"
#include "game/tape.h"
#include "game/tape_verifier.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_contest.h"

namespace {

// The kept folder, whose files IndexedDB holds; the tapes go into its games folder.
constexpr const char* kKeptFolder = "/skarmo";

// The options of the page's own settings (Module.arguments, such as --high-contrast) and of its
// address: "#seed=N" as --seed=N, "#daily" as --daily. Any other fragment plays as a run of the
// settings alone; so does a bad seed, which is said on the console and beside the frame.
skarmo::app::Options optionsOf(const std::vector<std::string>& settings,
                               const std::string& fragment) {
    std::vector<std::string> arguments = settings;
    if (fragment == "#daily") {
        arguments.emplace_back("--daily");
    } else if (fragment.starts_with("#seed=")) {
        arguments.push_back("--" + fragment.substr(1));
    }
    skarmo::app::Options options = skarmo::app::parseOptions(arguments);
    if (options.error.empty()) {
        return options;
    }
    emscripten_log(EM_LOG_CONSOLE, "skarmo: %s", options.error.c_str());
    skarmo::platform::showLinkProblem(
        skarmo::platform::AddressLink::Seed,
        "\"" + skarmo::platform::escapeControls(fragment.substr(6)) +
            "\" is no whole number from 0 to " +
            std::to_string(std::numeric_limits<std::uint64_t>::max()));
    return skarmo::app::parseOptions(settings);
}

skarmo::app::RunSetup setupOf(const skarmo::app::Options& options) {
    skarmo::app::RunSetup setup = skarmo::app::runSetupOf(options, std::time(nullptr));
    setup.stateFolder = kKeptFolder;
    // The page's own setting decides whether the cues are heard.
    setup.sound = true;
    setup.gameKept = [](const skarmo::game::Tape& tape) {
        skarmo::platform::offerTapeLink(skarmo::app::linkOfTape(tape));
    };
    return setup;
}

// "#tape=..." plays the tape of the link back; a link whose tape is bad is said on the console
// and on the page, and the game runs as usual.
std::optional<skarmo::game::Tape> tapeOf(const std::string& fragment) {
    constexpr std::string_view kTapeLink = "#tape=";
    if (!fragment.starts_with(kTapeLink)) {
        return std::nullopt;
    }
    std::string_view link = fragment;
    link.remove_prefix(kTapeLink.size());
    skarmo::game::TapeReading reading = skarmo::app::tapeOfLink(link);
    if (!reading.tape) {
        const std::string shown = skarmo::platform::escapeControls(reading.error);
        emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "skarmo: the link's tape: %s", shown.c_str());
        skarmo::platform::showLinkProblem(skarmo::platform::AddressLink::Tape, shown);
    }
    return std::move(reading.tape);
}

// "#contest": the contest of the day on the server that served the page. A refusal is said on
// the screen and by the page, which then offers a run of its own.
int playContest(const skarmo::app::Options& options) {
    skarmo::platform::announceRun(false);
    skarmo::platform::WebContest contest;
    const skarmo::app::ContestEnd end = skarmo::app::playContest(contest, options.highContrast);
    return end.refusal.empty() ? end.exitCode : 0;
}

// A replay of the address's tape, or else the run it asks for.
int runFromAddress(const std::vector<std::string>& settings, const std::string& fragment) {
    if (fragment == "#contest") {
        return playContest(skarmo::app::parseOptions(settings));
    }
    const std::optional<skarmo::game::Tape> tape = tapeOf(fragment);
    skarmo::platform::announceRun(tape.has_value());
    const skarmo::app::Options options = optionsOf(settings, fragment);
    return tape ? skarmo::app::replayTape(*tape, options.highContrast)
                : skarmo::app::runSkarmo(setupOf(options));
}

// The browser's runs; main itself only says an exception that nothing else caught.
int runPage(int argc, char** argv) {
    std::vector<std::string> settings;
    for (int index = 1; index < argc; ++index) {
        settings.emplace_back(argv[index]);
    }
    // The table and the tapes stay in the browser from visit to visit; without IndexedDB they
    // last as long as the page, and the game runs all the same.
    skarmo::platform::enterKeptFolder(kKeptFolder);
    skarmo::platform::WebBackend backend;
    const skarmo::platform::BackendScope scope(backend);
    std::string fragment = skarmo::platform::addressFragment();
    // Where the desktop's program would end, the page offers a new run instead of a reload.
    for (;;) {
        const int exitCode = runFromAddress(settings, fragment);
        skarmo::platform::announceEnd(exitCode);
        if (exitCode != 0) {
            return exitCode;
        }
        skarmo::platform::waitForNewRun();
        // After a link's replay or the contest's one game, a new run is a game of its own.
        if (fragment.starts_with("#tape=") || fragment == "#contest") {
            fragment.clear();
        }
    }
}

}  // namespace

// The page's check of a tape, by the text of its link: the verdict of --verify, or why the tape
// cannot be read. Called by the page between the game's waits; the verdict stands until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* skarmo_verify_link(const char* link) {
    static std::string verdict;
    const skarmo::game::TapeReading reading = skarmo::app::tapeOfLink(link);
    verdict = reading.tape ? skarmo::game::verifyTape(*reading.tape).text : reading.error;
    return verdict.c_str();
}

int main(int argc, char** argv) {
    try {
        return runPage(argc, argv);
    } catch (const std::exception& error) {
        emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "skarmo: %s", error.what());
        return 1;
    }
}
