#include "server/server_options.h"

#include <gtest/gtest.h>

namespace skarmo::server {
namespace {

TEST(ServerOptions, ReadsEachOptionAndSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--listen", "0.0.0.0:9000", "--rate", "0"}, ""},
        {{"--listen", "[::1]:8080"}, ""},
        {{"--database", "postgresql://"}, ""},
        {{"--database", "sqlite:/tmp/t.sqlite", "--site", "build/web/site"}, ""},
        {{"--listen", "9000"}, "--listen takes ADDR:PORT, not 9000"},
        {{"--listen", "host:65536"}, "--listen takes ADDR:PORT, not host:65536"},
        {{"--listen", ":80"}, "--listen takes ADDR:PORT, not :80"},
        {{"--database", "mysql://x"},
         "--database takes sqlite:PATH or postgresql://..., not mysql://x"},
        {{"--database", "sqlite:"}, "--database sqlite: needs a path"},
        {{"--rate", "-1"}, "--rate takes a whole number from 0, not -1"},
        {{"--rate"}, "--rate needs a value"},
        {{"--port", "1"}, "an option it does not know: --port"},
        {{"--database", "postgresql://p/t", "--read-database", "postgres://r/t"}, ""},
        {{"--read-database", "postgresql://r/t", "--database", "postgresql://p/t"}, ""},
        {{"--database", "postgresql://p/t", "--read-database", "sqlite:/tmp/t.sqlite"},
         "--read-database takes postgresql://..., not sqlite:/tmp/t.sqlite"},
        {{"--database", "sqlite:/tmp/t.sqlite", "--read-database", "postgresql://r/t"},
         "--read-database needs a postgresql:// --database"},
        {{"--read-database", "postgresql://r/t"},
         "--read-database needs a postgresql:// --database"},
        {{"--contest-length", "3600", "--contest-grace", "0"}, ""},
        {{"--contest-length", "0"}, "--contest-length takes whole seconds from 1, not 0"},
        {{"--contest-length", "86400.5"},
         "--contest-length takes whole seconds from 1, not 86400.5"},
        {{"--contest-grace", "-5"}, "--contest-grace takes whole seconds, not -5"},
        {{"--contest-grace", "31622401"}, "--contest-grace takes whole seconds, not 31622401"},
    };
    for (const Case& each : cases) {
        const OptionsReading reading = readServerOptions(each.arguments);
        EXPECT_EQ(reading.error, each.error) << each.arguments.front();
        EXPECT_EQ(reading.options.has_value(), each.error.empty()) << each.arguments.front();
    }
    const ServerOptions options =
        *readServerOptions({"--listen", "[::1]:8081", "--rate", "7"}).options;
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 8081);
    EXPECT_EQ(options.rate, 7);
    EXPECT_EQ(
        readServerOptions({"--database", "postgresql://p", "--read-database", "postgresql://r"})
            .options->readDatabase,
        "postgresql://r");
    EXPECT_EQ(options.contestLength, 86400);
    EXPECT_FALSE(options.contestGrace.has_value());
    const ServerOptions contest =
        *readServerOptions({"--contest-length", "10", "--contest-grace", "3"}).options;
    EXPECT_EQ(contest.contestLength, 10);
    EXPECT_EQ(contest.contestGrace, 3);
}

TEST(ServerOptions, TheDefaultStoreIsInTheStateFolder) {
    EXPECT_EQ(defaultDatabaseFolder("/state", "/home/me"), "/state/skarmo-server");
    EXPECT_EQ(defaultDatabaseFolder("relative", "/home/me"), "/home/me/.local/state/skarmo-server");
    EXPECT_EQ(defaultDatabaseFolder("", "/home/me"), "/home/me/.local/state/skarmo-server");
    EXPECT_EQ(defaultDatabaseFolder(nullptr, nullptr), "");
}

}  // namespace
}  // namespace skarmo::server
