#include "server/server_options.h"

#include <charconv>
#include <string_view>

namespace skarmo::server {
namespace {

std::optional<std::int64_t> number(std::string_view text, std::int64_t most) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

bool isPostgres(std::string_view address) {
    return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

}  // namespace

const char* const kServerUsage =
    "usage: skarmo-server [--listen ADDR:PORT] [--database sqlite:PATH | --database "
    "postgresql://...] [--read-database postgresql://...] [--site DIR] [--rate N]\n"
    "                     [--contest-length SECONDS] [--contest-grace SECONDS]\n"
    "  --listen ADDR:PORT  where to answer (127.0.0.1:8080; [::1]:8080 for IPv6; port 0 takes "
    "a free one)\n"
    "  --database          the store: an SQLite file, or a PostgreSQL URI (postgresql:// alone "
    "takes the PG* variables);\n"
    "                      by default $XDG_STATE_HOME/skarmo-server/table.sqlite\n"
    "  --read-database     a PostgreSQL hot standby of that store to read the tables from\n"
    "  --site DIR          also serve the built browser site from DIR\n"
    "  --rate N            games one client may send a minute (60; 0 lifts the limit, and a\n"
    "                      contest's bounds of one game an address and 20 turns a second)\n"
    "  --contest-length S  a contest's seconds, aligned to the epoch (86400: UTC days)\n"
    "  --contest-grace S   seconds after a contest's close to finish its games (600, or a tenth\n"
    "                      of a shorter contest)\n";

OptionsReading readServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "-h" || name == "--help") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name != "--listen" && name != "--database" && name != "--read-database" &&
            name != "--site" && name != "--rate" && name != "--contest-length" &&
            name != "--contest-grace") {
            return {std::nullopt, "an option it does not know: " + name};
        }
        if (i + 1 == arguments.size()) {
            return {std::nullopt, name + " needs a value"};
        }
        const std::string& value = arguments[++i];
        if (name == "--listen") {
            const std::size_t colon = value.rfind(':');
            const std::optional<std::int64_t> port =
                colon == std::string::npos
                    ? std::nullopt
                    : number(std::string_view(value).substr(colon + 1), 65535);
            std::string host = colon == std::string::npos ? "" : value.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
                host = host.substr(1, host.size() - 2);
            }
            if (!port || host.empty()) {
                return {std::nullopt, "--listen takes ADDR:PORT, not " + value};
            }
            options.host = host;
            options.port = static_cast<unsigned short>(*port);
        } else if (name == "--database") {
            if (!value.starts_with("sqlite:") && !isPostgres(value)) {
                return {std::nullopt,
                        "--database takes sqlite:PATH or postgresql://..., not " + value};
            }
            if (value == "sqlite:") {
                return {std::nullopt, "--database sqlite: needs a path"};
            }
            options.database = value;
        } else if (name == "--read-database") {
            if (!isPostgres(value)) {
                return {std::nullopt, "--read-database takes postgresql://..., not " + value};
            }
            options.readDatabase = value;
        } else if (name == "--site") {
            options.site = value;
        } else if (name == "--contest-length" || name == "--contest-grace") {
            // Up to a year.
            const std::optional<std::int64_t> seconds = number(value, 31'622'400);
            if (name == "--contest-length") {
                if (!seconds || *seconds == 0) {
                    return {std::nullopt,
                            "--contest-length takes whole seconds from 1, not " + value};
                }
                options.contestLength = *seconds;
            } else {
                if (!seconds) {
                    return {std::nullopt, "--contest-grace takes whole seconds, not " + value};
                }
                options.contestGrace = *seconds;
            }
        } else {
            const std::optional<std::int64_t> rate = number(value, 1'000'000);
            if (!rate) {
                return {std::nullopt, "--rate takes a whole number from 0, not " + value};
            }
            options.rate = *rate;
        }
    }
    // A standby copies a PostgreSQL primary; an SQLite file has none.
    if (!options.readDatabase.empty() && !isPostgres(options.database)) {
        return {std::nullopt, "--read-database needs a postgresql:// --database"};
    }
    return {options, {}};
}

std::string defaultDatabaseFolder(const char* stateHome, const char* home) {
    if (stateHome != nullptr && stateHome[0] == '/') {
        return std::string(stateHome) + "/skarmo-server";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/skarmo-server";
    }
    return {};
}

}  // namespace skarmo::server
