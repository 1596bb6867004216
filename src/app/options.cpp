#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace skarmo::app {
namespace {

constexpr const char* kOneAtATime = "only one of --seed, --daily, --replay and --verify at a time";

std::optional<std::uint64_t> seedOf(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
        stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            Options help;
            help.request = Request::Help;
            return help;
        }
        if (argument == "--version") {
            Options version;
            version.request = Request::Version;
            return version;
        }
    }
    Options options;
    const auto given = [&](std::string_view wanted) {
        return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
    };
    options.sound = (given("--sound") || given("--speak")) && !given("--no-sound");
    int chosen = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--seed") {
            ++chosen;
            if (i + 1 == arguments.size()) {
                options.error = "--seed needs a number";
                return options;
            }
            options.seed = seedOf(arguments[++i]);
            if (!options.seed) {
                options.error =
                    "--seed takes a whole number from 0 to 18446744073709551615, not \"" +
                    arguments[i] + "\"";
                return options;
            }
        } else if (argument == "--daily") {
            ++chosen;
            options.daily = true;
        } else if (argument == "--replay") {
            ++chosen;
            if (i + 1 == arguments.size()) {
                options.error = "--replay needs a tape";
                return options;
            }
            options.request = Request::Replay;
            options.tapes = {arguments[++i]};
        } else if (argument == "--verify") {
            ++chosen;
            options.request = Request::Verify;
            options.tapes.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                 arguments.end());
            if (options.tapes.empty()) {
                options.error = "--verify needs at least one tape";
                return options;
            }
            break;
        }
    }
    if (chosen > 1) {
        options.error = kOneAtATime;
    }
    return options;
}

}  // namespace skarmo::app
