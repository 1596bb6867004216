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
    int opened = 0;
    std::optional<NamesOnServer> names =
        openNamesOnServer(options, configFolder, "the first game sent to", opened);
    if (!names) {
        return opened;
    }
    const std::string& server = names->server;
    const std::string& name = names->name;
    std::vector<std::string> tapes = options.tapes;
    if (tapes.empty()) {
        tapes.push_back(newestKeptTape(stateFolder));
        if (tapes.front().empty()) {
            sayProblem("no kept tape to send; name the tapes to send");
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
        const platform::Submitted sent = platform::submitTape(server, name, names->token, text);
        if (!sent.answered) {
            sayProblem(server + ": " + sent.line);
            return 1;
        }
        if (!sent.rank) {
            std::fprintf(out, "%s: refused (%ld): %s\n", platform::escapeControls(tapePath).c_str(),
                         sent.status, platform::escapeControls(sent.line).c_str());
            // A name that is another's, or of a form the server refuses, is not the player's.
            if (sent.status == 400 || sent.status == 401) {
                forgetProposed(*names);
            }
            status = 1;
            continue;
        }
        std::fprintf(out, "%s: rank %lld on %s, game %s\n",
                     platform::escapeControls(tapePath).c_str(), *sent.rank,
                     platform::escapeControls(server).c_str(),
                     platform::escapeControls(sent.id).c_str());
        names->proposed = false;
        if (!sent.token.empty() && sent.token != names->token && !keepToken(*names, sent.token)) {
            status = 1;
        }
    }
    return status;
}

}  // namespace skarmo::app
