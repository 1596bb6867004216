#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line: what the run is asked to do, read once. An argument it does not know is an
// error, never ignored.
namespace skarmo::app {

enum class Request { Play, Help, Version, Replay, Verify, Send, Contest };

struct Options {
    Request request = Request::Play;
    // --seed N (or --seed=N); --daily plays from the seed of the day.
    std::optional<std::uint64_t> seed;
    bool daily = false;
    bool highContrast = false;
    bool speak = false;
    // The cues of each turn: with --sound, or with --speak, unless --no-sound.
    bool sound = false;
    bool noSound = false;
    // The shared table's server of --send URL or the contest's of --contest URL, and the name of
    // --name to send or play under.
    std::string server;
    std::optional<std::string> name;
    // The tape of --replay, the tapes of --verify (every argument after it), or those named
    // after --send.
    std::vector<std::string> tapes;
    // One line that says what is wrong with the command line; empty when nothing is.
    std::string error;
};

// The first --help (or -h) or --version decides, whatever else stands beside it.
Options parseOptions(const std::vector<std::string>& arguments);

}  // namespace skarmo::app
