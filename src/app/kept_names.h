#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/files/folders.h"

// The names a player plays and sends under on each server, with their tokens, kept in the
// player's config folder: for --send and --contest alike.
namespace skarmo::app {

// The file in the config folder that keeps, for each server, the names used and their tokens:
// one line "SERVER TOKEN NAME" each, the file only its owner's to read.
inline constexpr const char* kTableNamesFile = "table-names";

struct KeptName {
    std::string server;
    std::string token;
    std::string name;
};

// One line "skarmo: ..." on standard error, its controls escaped.
void sayProblem(const std::string& line);

// Whether a word can stand in a line of the file as it is: no control character, and in a
// token or an address no space.
bool fitsLine(std::string_view word, bool spaces);

// The names kept in the file of the opened folder `folder` (whose file is `path`), or nothing
// with the line that says why they cannot be trusted: the token is a secret, so the file must be
// the player's, readable by nobody else.
std::optional<std::vector<KeptName>> readKeptNames(int folder, const std::string& path,
                                                   std::string& why);

// Replaces the file with `kept`; false with the line that says why not.
bool keepNames(int folder, const std::string& path, const std::vector<KeptName>& kept,
               std::string& why);

// The name a player uses on one server and its token, with the file they are kept in.
struct NamesOnServer {
    // The server's address without a final slash.
    std::string server;
    std::string name;
    // The name's token: the one kept, or one made at random and kept before the name's first
    // game is sent, so that the name stays the player's when the server's answer is lost.
    std::string token;
    // Whether `token` was made here, for a name the server may not have given the player yet.
    bool proposed = false;
    platform::OwnFolder config;
    std::string path;
    std::vector<KeptName> kept;
};

// The name of `options` (else the last kept for its server) and its kept token, else a new one
// kept at once, from the file in `configFolder`, a folder nobody else may write; nothing after
// a line on standard error, with `status` 2 when no name is given or kept (`use` says what
// needs it: "the first game sent to"), 1 when the file cannot be read or the new token kept.
std::optional<NamesOnServer> openNamesOnServer(const Options& options,
                                               const std::string& configFolder,
                                               std::string_view use, int& status);

// Keeps the token the server gave for the name; false after a line on standard error when it
// cannot be kept.
bool keepToken(NamesOnServer& names, const std::string& token);

// Forgets the token made here for a name the server refused (another's, or of another form), so
// that the next send without a name takes the last name that is the player's.
void forgetProposed(NamesOnServer& names);

}  // namespace skarmo::app
