#include "app/send.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "app/tape_files.h"
#include "platform/files/file_names.h"
#include "platform/files/folders.h"
#include "platform/files/text_file.h"
#include "platform/net/table_client.h"
#include "platform/text.h"

namespace skarmo::app {
namespace {

// Far more than any player's names; a larger file is no file of ours.
constexpr off_t kLargestNamesFile = 64 * 1024;
constexpr std::size_t kLongestNameLine = 1024;

struct KeptName {
    std::string server;
    std::string token;
    std::string name;
};

void say(const std::string& line) {
    std::fprintf(stderr, "skarmo: %s\n", platform::escapeControls(line).c_str());
}

// Whether a word can stand in a line of the file as it is: no control character, and in a
// token or an address no space.
bool fitsLine(std::string_view word, bool spaces) {
    return !word.empty() && std::none_of(word.begin(), word.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || (c == ' ' && !spaces);
    });
}

// The names kept in the file of `folder`, the player's own, or the line that says why they
// cannot be trusted: the token is a secret, so the file must be the player's, readable by nobody
// else.
std::optional<std::vector<KeptName>> readKeptNames(int folder, const std::string& path,
                                                   std::string& why) {
    platform::OpenedName opened = platform::openByRuleAt(folder, kTableNamesFile, O_RDONLY);
    if (opened.status == platform::FileStatus::Failed && opened.error == ENOENT &&
        opened.folder.valid()) {
        return std::vector<KeptName>{};
    }
    if (opened.status != platform::FileStatus::Done) {
        why = path + ": " + std::strerror(opened.error);
        return std::nullopt;
    }
    const struct stat& status = opened.fileStatus;
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
        why = path + ": not a file that only its owner may read; the tokens it keeps are " +
              "secrets (chmod 600 it)";
        return std::nullopt;
    }
    std::vector<KeptName> kept;
    const platform::FileOutcome read = platform::readLinesOf(
        opened.file.get(),
        [&](std::string_view line) {
            const std::size_t first = line.find(' ');
            const std::size_t second = first == line.npos ? line.npos : line.find(' ', first + 1);
            if (second != line.npos) {
                kept.push_back({std::string(line.substr(0, first)),
                                std::string(line.substr(first + 1, second - first - 1)),
                                std::string(line.substr(second + 1))});
            }
            return true;
        },
        {kLargestNamesFile, kLongestNameLine});
    if (read.status != platform::FileStatus::Done) {
        why = path + ": " +
              (read.status == platform::FileStatus::TooLarge ? "too large"
                                                             : std::strerror(read.error));
        return std::nullopt;
    }
    return kept;
}

bool keepNames(int folder, const std::string& path, const std::vector<KeptName>& kept,
               std::string& why) {
    std::vector<std::string> lines;
    lines.reserve(kept.size());
    for (const KeptName& entry : kept) {
        lines.push_back(entry.server + " " + entry.token + " " + entry.name);
    }
    const platform::FileOutcome outcome = platform::writeLinesIn(
        folder, kTableNamesFile,
        {lines.size(), [&](std::size_t i) { return std::string_view(lines[i]); }, 0600});
    if (outcome.status == platform::FileStatus::Done) {
        return true;
    }
    why = path + ": the token was not kept: " +
          (outcome.status == platform::FileStatus::Failed ? std::strerror(outcome.error)
                                                          : "the file could not be replaced");
    return false;
}

// The newest tape kept in the state folder, empty when there is none.
std::string newestKeptTape(const std::string& stateFolder) {
    if (stateFolder.empty()) {
        return {};
    }
    const std::string folder = stateFolder + "/games";
    const platform::OwnFolder games = platform::openOwnFolder(folder, 2);
    if (!games.folder.valid()) {
        return {};
    }
    std::vector<std::string> names = platform::ownFileNames(games.folder.get());
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name->size() > 5 && name->ends_with(".tape")) {
            return folder + "/" + *name;
        }
    }
    return {};
}

}  // namespace

int sendTapes(const Options& options, const std::string& configFolder,
              const std::string& stateFolder, std::FILE* out) {
    std::string server = options.server;
    while (server.ends_with('/')) {
        server.pop_back();
    }
    if (configFolder.empty()) {
        say("neither XDG_CONFIG_HOME nor HOME names a folder to keep the name's token in");
        return 1;
    }
    // Nobody else may write the folder that keeps the tokens.
    const platform::OwnFolder config = platform::openOwnFolder(configFolder, 1);
    if (!config.folder.valid()) {
        say(config.where + ": " +
            (config.error != 0 ? std::strerror(config.error) : platform::kNotOwnFolder));
        return 1;
    }
    const std::string path = configFolder + "/" + kTableNamesFile;
    std::string why;
    std::optional<std::vector<KeptName>> kept = readKeptNames(config.folder.get(), path, why);
    if (!kept) {
        say(why);
        return 1;
    }
    std::optional<std::string> name = options.name;
    if (!name) {
        for (const KeptName& entry : *kept) {
            if (entry.server == server) {
                name = entry.name;
            }
        }
    }
    if (!name) {
        say("--name NAME is needed for the first game sent to " + server);
        return 2;
    }
    std::string token;
    for (const KeptName& entry : *kept) {
        if (entry.server == server && entry.name == *name) {
            token = entry.token;
        }
    }
    std::vector<std::string> tapes = options.tapes;
    if (tapes.empty()) {
        tapes.push_back(newestKeptTape(stateFolder));
        if (tapes.front().empty()) {
            say("no kept tape to send; name the tapes to send");
            return 1;
        }
    }
    int status = 0;
    for (const std::string& tapePath : tapes) {
        const game::TapeReading reading = loadTape(tapePath);
        if (!reading.tape) {
            std::fprintf(out, "%s: %s\n", platform::escapeControls(tapePath).c_str(),
                         reading.error.c_str());
            status = 1;
            continue;
        }
        std::string text;
        for (const std::string& line : game::tapeLines(*reading.tape)) {
            text += line + "\n";
        }
        const platform::Submitted sent = platform::submitTape(server, *name, token, text);
        if (!sent.answered) {
            say(server + ": " + sent.line);
            return 1;
        }
        if (!sent.rank) {
            std::fprintf(out, "%s: refused (%ld): %s\n", platform::escapeControls(tapePath).c_str(),
                         sent.status, platform::escapeControls(sent.line).c_str());
            status = 1;
            continue;
        }
        std::fprintf(out, "%s: rank %lld on %s, game %s\n",
                     platform::escapeControls(tapePath).c_str(), *sent.rank,
                     platform::escapeControls(server).c_str(),
                     platform::escapeControls(sent.id).c_str());
        if (!sent.token.empty() && !(fitsLine(sent.token, false) && fitsLine(*name, true))) {
            say(server + " gave a token that cannot be kept");
            status = 1;
        } else if (!sent.token.empty()) {
            token = sent.token;
            std::erase_if(*kept, [&](const KeptName& entry) {
                return entry.server == server && entry.name == *name;
            });
            kept->push_back({server, token, *name});
            if (!keepNames(config.folder.get(), path, *kept, why)) {
                say(why);
                status = 1;
            }
        }
    }
    return status;
}

}  // namespace skarmo::app
