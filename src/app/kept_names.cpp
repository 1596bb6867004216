#include "app/kept_names.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files/file_names.h"
#include "platform/files/text_file.h"
#include "platform/text.h"

namespace skarmo::app {
namespace {

// Far more than any player's names; a larger file is no file of ours.
constexpr off_t kLargestNamesFile = 64 * 1024;
constexpr std::size_t kLongestNameLine = 1024;

// 32 bytes of the system's random source as 64 hex digits, the form of the server's own tokens.
std::optional<std::string> newToken() {
    std::array<unsigned char, 32> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        return std::nullopt;
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token.push_back(kDigits[byte >> 4]);
        token.push_back(kDigits[byte & 15]);
    }
    return token;
}

}  // namespace

void sayProblem(const std::string& line) {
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

std::optional<NamesOnServer> openNamesOnServer(const Options& options,
                                               const std::string& configFolder,
                                               std::string_view use, int& status) {
    status = 1;
    NamesOnServer names;
    names.server = options.server;
    while (names.server.ends_with('/')) {
        names.server.pop_back();
    }
    if (configFolder.empty()) {
        sayProblem("neither XDG_CONFIG_HOME nor HOME names a folder to keep the name's token in");
        return std::nullopt;
    }
    // Nobody else may write the folder that keeps the tokens.
    names.config = platform::openOwnFolder(configFolder, 1);
    if (!names.config.folder.valid()) {
        sayProblem(names.config.where + ": " +
                   (names.config.error != 0 ? std::strerror(names.config.error)
                                            : platform::kNotOwnFolder));
        return std::nullopt;
    }
    names.path = configFolder + "/" + kTableNamesFile;
    std::string why;
    std::optional<std::vector<KeptName>> kept =
        readKeptNames(names.config.folder.get(), names.path, why);
    if (!kept) {
        sayProblem(why);
        return std::nullopt;
    }
    names.kept = std::move(*kept);
    std::optional<std::string> name = options.name;
    if (!name) {
        for (const KeptName& entry : names.kept) {
            if (entry.server == names.server) {
                name = entry.name;
            }
        }
    }
    if (!name) {
        sayProblem("--name NAME is needed for " + std::string(use) + " " + names.server);
        status = 2;
        return std::nullopt;
    }
    names.name = *name;
    for (const KeptName& entry : names.kept) {
        if (entry.server == names.server && entry.name == names.name) {
            names.token = entry.token;
        }
    }
    // A name that cannot stand in the file is no name the server takes: sent without a token,
    // it is refused with the server's own line.
    if (names.token.empty() && fitsLine(names.name, true)) {
        const std::optional<std::string> token = newToken();
        if (!token) {
            sayProblem(std::string("the system gave no random bytes for the name's token: ") +
                       std::strerror(errno));
            return std::nullopt;
        }
        if (!keepToken(names, *token)) {
            return std::nullopt;
        }
        names.proposed = true;
    }
    status = 0;
    return names;
}

bool keepToken(NamesOnServer& names, const std::string& token) {
    if (!(fitsLine(token, false) && fitsLine(names.name, true))) {
        sayProblem(names.server + " gave a token that cannot be kept");
        return false;
    }
    names.token = token;
    std::erase_if(names.kept, [&](const KeptName& entry) {
        return entry.server == names.server && entry.name == names.name;
    });
    names.kept.push_back({names.server, token, names.name});
    std::string why;
    if (!keepNames(names.config.folder.get(), names.path, names.kept, why)) {
        sayProblem(why);
        return false;
    }
    return true;
}

void forgetProposed(NamesOnServer& names) {
    if (!names.proposed) {
        return;
    }
    names.proposed = false;
    names.token.clear();
    std::erase_if(names.kept, [&](const KeptName& entry) {
        return entry.server == names.server && entry.name == names.name;
    });
    std::string why;
    if (!keepNames(names.config.folder.get(), names.path, names.kept, why)) {
        sayProblem(why);
    }
}

}  // namespace skarmo::app
