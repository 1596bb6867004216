#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The server's command line, read once.
namespace skarmo::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;
    // "sqlite:PATH" or a postgresql:// URI; empty for the SQLite file in the state folder.
    std::string database;
    // A postgresql:// URI of a hot standby that the tables are read from; empty for none.
    std::string readDatabase;
    std::string site;
    // Submissions a minute from one client; 0 lifts the limit.
    std::int64_t rate = 60;
    // Seconds a contest lasts, from the epoch on, and the grace after its close; none for 600
    // or a tenth of a shorter contest.
    std::int64_t contestLength = 86400;
    std::optional<std::int64_t> contestGrace;
    bool help = false;
    bool version = false;
};

struct OptionsReading {
    std::optional<ServerOptions> options;
    std::string error;
};
OptionsReading readServerOptions(const std::vector<std::string>& arguments);

// The SQLite file of the state folder: $XDG_STATE_HOME/skarmo-server/ when that is an absolute
// path, else ~/.local/state/skarmo-server/; empty when neither can be named.
std::string defaultDatabaseFolder(const char* stateHome, const char* home);

extern const char* const kServerUsage;

}  // namespace skarmo::server
