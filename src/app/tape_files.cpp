#include "app/tape_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "game/tape_verifier.h"
#include "platform/files/folders.h"
#include "platform/files/text_file.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace skarmo::app {
namespace {

constexpr std::string_view kTapeEnding = ".tape";

// A name as keepTape() gives a tape: YYYY-MM-DDTHH-MM-SS.mmmZ-DRAWS.tape.
bool isKeptTapeName(std::string_view name) {
    constexpr std::string_view kShape = "dddd-dd-ddTdd-dd-dd.dddZ-";
    if (name.size() <= kShape.size() + kTapeEnding.size() || !name.ends_with(kTapeEnding)) {
        return false;
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == 'd' ? !digit(name[i]) : name[i] != kShape[i]) {
            return false;
        }
    }
    name.remove_prefix(kShape.size());
    name.remove_suffix(kTapeEnding.size());
    return std::all_of(name.begin(), name.end(), digit);
}

void sayNotKept(const std::string& path, const char* why) {
    std::fprintf(stderr, "skarmo: the game was not kept as a tape: %s: %s\n", path.c_str(), why);
}

// The text may lie in strerror's own buffer, which a later call can overwrite, so it is to be used
// at once.
const char* reasonOf(const platform::FileOutcome& outcome) {
    switch (outcome.status) {
        case platform::FileStatus::LeftAlone:
            return platform::kSharedFolderRefusal;
        case platform::FileStatus::Changed:
            return "another program changed it meanwhile";
        case platform::FileStatus::TooLarge:
            return "too large";
        case platform::FileStatus::Done:
        case platform::FileStatus::Failed:
            break;
    }
    return std::strerror(outcome.error);
}

}  // namespace

std::string linkOfTape(const game::Tape& tape) {
    std::string text;
    for (const std::string& line : game::tapeLines(tape)) {
        text += line + "\n";
    }
    return platform::toBase64Url(text);
}

game::TapeReading tapeOfLink(std::string_view text) {
    if (text.size() > kLargestTape) {
        return {std::nullopt, "too large for a tape"};
    }
    const std::optional<std::string> bytes = platform::fromBase64Url(text);
    if (!bytes) {
        return {std::nullopt, "not a tape"};
    }
    std::vector<std::string> lines(1);
    for (const char byte : *bytes) {
        if (byte == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(byte);
        }
    }
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return game::readTape(lines);
}

game::TapeReading loadTape(const std::string& path) {
    try {
        std::vector<std::string> lines;
        const platform::FileReading read =
            platform::readOutsideFile(path, kTapeBounds, [&lines](std::string_view line) {
                lines.emplace_back(line);
                return true;
            });
        if (read.outcome.status == platform::FileStatus::TooLarge) {
            return {std::nullopt, "too large for a tape"};
        }
        if (read.outcome.status != platform::FileStatus::Done) {
            return {std::nullopt, "cannot be read: " + read.problem};
        }
        return game::readTape(lines);
    } catch (const std::bad_alloc&) {
        // A tape within its bounds that the memory left cannot hold is refused like another.
        return {std::nullopt, std::string("cannot be read: ") + std::strerror(ENOMEM)};
    }
}

int verifyTapeFiles(const std::vector<std::string>& paths, std::FILE* out) {
    int status = 0;
    for (const std::string& path : paths) {
        const game::TapeReading reading = loadTape(path);
        std::string verdict = reading.error;
        if (reading.tape) {
            const game::TapeVerdict checked = game::verifyTape(*reading.tape);
            verdict = checked.text;
            if (!checked.asRecorded) {
                status = 1;
            }
        } else {
            status = 1;
        }
        // Each verdict is out before the next tape is read, whatever that one does.
        std::fprintf(out, "%s: %s\n", platform::escapeControls(path).c_str(),
                     platform::escapeControls(verdict).c_str());
        std::fflush(out);
    }
    return status;
}

std::string utcDate(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &parts);
    return text.data();
}

std::string keepTape(const std::string& stateFolder, const game::Tape& tape, std::time_t now,
                     int milliseconds) {
    if (stateFolder.empty()) {
        std::fprintf(stderr,
                     "skarmo: the game was not kept as a tape: neither XDG_STATE_HOME nor HOME "
                     "names a folder\n");
        return {};
    }
    // Taken before the folder is made: where the lock brings the folder in from elsewhere (the
    // browser's IndexedDB), it would drop a folder made before it.
    const platform::WorkingFolderLock turn;
    const std::string folder = stateFolder + "/games";
    // The state folder and its games folder are the player's own, or no tape goes there; what
    // follows works in the folder opened here, whatever its name comes to mean meanwhile.
    const platform::OwnFolder games = platform::openOwnFolder(folder, 2);
    if (!games.folder.valid()) {
        sayNotKept(games.where,
                   games.error != 0 ? std::strerror(games.error) : platform::kNotOwnFolder);
        return {};
    }
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%dT%H-%M-%S", &parts);
    std::array<char, 8> fraction{};
    std::snprintf(fraction.data(), fraction.size(), ".%03dZ", milliseconds % 1000);
    const std::string name = std::string(stamp.data()) + fraction.data() + "-" +
                             std::to_string(tape.draws) + std::string(kTapeEnding);
    std::string path = folder + "/" + name;
    const std::vector<std::string> lines = game::tapeLines(tape);
    const platform::FileOutcome outcome = platform::writeLinesIn(
        games.folder.get(), name,
        {lines.size(), [&](std::size_t i) { return std::string_view(lines[i]); }});
    if (outcome.status != platform::FileStatus::Done) {
        sayNotKept(path, reasonOf(outcome));
        return {};
    }
    // Only the game's own tapes count: the player's files of one link, named as the game names
    // them, and none named later than this one (a name from the future is no tape of this game's
    // yet, and must not push the tapes out).
    std::vector<std::string> tapes = platform::ownFileNames(games.folder.get());
    std::erase_if(
        tapes, [&name](const std::string& each) { return !isKeptTapeName(each) || each > name; });
    for (std::size_t i = 0; i + kKeptTapes < tapes.size(); ++i) {
        unlinkat(games.folder.get(), tapes[i].c_str(), 0);
    }
    return path;
}

}  // namespace skarmo::app
