// skarmo-server: the shared table of proved games. Logs go to standard error; the address it
// serves at goes to standard output once it listens.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/contest_api.h"
#include "server/http_server.h"
#include "server/server_options.h"

namespace {

using namespace skarmo::server;

// A contest's grace, unless a shorter contest's tenth is shorter.
constexpr std::int64_t kLongestGrace = 600;

// Makes the folder and those above it, each only the owner's to enter when made.
bool makeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "skarmo-server: %s: %s\n", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// Beside the connections: the store's files, the standard streams, the site's file being read.
constexpr rlim_t kOtherDescriptors = 64;

// The soft limit of descriptors raised to the hard one, as a server holding many connections
// needs and no default of 1,024 allows; the connections bounded to fit in what there is.
void fitConnections(HttpLimits& limits) {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
        return;
    }
    if (descriptors.rlim_cur < descriptors.rlim_max) {
        const rlimit raised{descriptors.rlim_max, descriptors.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            descriptors = raised;
        }
    }
    if (descriptors.rlim_cur < limits.connections + kOtherDescriptors) {
        limits.connections = descriptors.rlim_cur > 2 * kOtherDescriptors
                                 ? descriptors.rlim_cur - kOtherDescriptors
                                 : kOtherDescriptors;
        std::fprintf(stderr,
                     "skarmo-server: at most %zu connections at once: the limit of open files "
                     "is %llu\n",
                     limits.connections, static_cast<unsigned long long>(descriptors.rlim_cur));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The heap is kept, not handed back to the kernel and faulted in again at every batch of
    // submissions, whose tapes one thread frees after others made them: 10,000 games stored a
    // second without, 11,700 to 13,200 with, on 8 cores.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const OptionsReading reading =
        readServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!reading.options) {
        std::fprintf(stderr, "skarmo-server: %s\n%s", reading.error.c_str(), kServerUsage);
        return 2;
    }
    const ServerOptions& options = *reading.options;
    if (options.help || options.version) {
        const int written = options.help ? std::printf("%s", kServerUsage)
                                         : std::printf("skarmo-server %s\n", SKARMO_VERSION);
        return written < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    std::string database = options.database;
    if (database.empty()) {
        const std::string folder =
            defaultDatabaseFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
        if (folder.empty()) {
            std::fprintf(stderr,
                         "skarmo-server: no state folder: HOME is not set; name a "
                         "--database\n");
            return 1;
        }
        if (!makeFolders(folder)) {
            return 1;
        }
        database = "sqlite:" + folder + "/table.sqlite";
    }
    try {
        Store store(openDatabase(database),
                    options.readDatabase.empty() ? nullptr : openDatabase(options.readDatabase));
        // A PostgreSQL address may hold a password: only its kind is said.
        std::fprintf(stderr, "skarmo-server: the table is in %s\n",
                     database.starts_with("sqlite:") ? database.c_str() + 7 : "PostgreSQL");
        if (!options.readDatabase.empty()) {
            std::fprintf(stderr, "skarmo-server: the tables are read from a PostgreSQL standby\n");
        }
        std::unique_ptr<Site> site;
        if (!options.site.empty()) {
            site = std::make_unique<Site>(options.site);
        }
        RateLimiter limiter(options.rate);
        Metrics metrics;
        // The contests on connections of their own; the store has made their tables.
        ContestStore contestStore(openDatabase(database), openDatabase(database));
        const std::int64_t grace = options.contestGrace.value_or(
            std::min<std::int64_t>(kLongestGrace, options.contestLength / 10));
        ContestApi contests(store, contestStore, ContestCalendar(options.contestLength, grace),
                            options.rate != 0);
        Api api(store, limiter, metrics, site.get(), &contests);
        HttpLimits limits;
        fitConnections(limits);
        serve(options.host, options.port, api, limits, [](const std::string& url) {
            std::printf("skarmo-server: serving %s\n", url.c_str());
            std::fflush(stdout);
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skarmo-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
