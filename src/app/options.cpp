#include "app/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace skarmo::app {
namespace {

constexpr const char* kOneAtATime =
    "only one of --seed, --daily, --replay, --verify, --send and --contest at a time";
constexpr const char* kSeeHelp = "; skarmo --help lists the options";

// The options that are only named: each sets its field.
struct Switch {
    std::string_view name;
    bool Options::*field;
    // One of the options that choose what is played, of which one at a time is allowed.
    bool choosesRun;
};
constexpr std::array kSwitches = {
    Switch{"--daily", &Options::daily, true},
    Switch{"--high-contrast", &Options::highContrast, false},
    Switch{"--speak", &Options::speak, false},
    Switch{"--sound", &Options::sound, false},
    Switch{"--no-sound", &Options::noSound, false},
};

// The whole text has to be one decimal number: "12a" converts to 12 but stops at the a, and
// 18446744073709551616 is out of range, so both give nullopt.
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

// An http:// or https:// address with something after the scheme and no space or control
// character anywhere.
bool isWebAddress(std::string_view text) {
    const bool web = text.starts_with("http://") || text.starts_with("https://");
    return web && !text.ends_with("//") && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
           });
}

// Reads the arguments once --help and --version are ruled out; stops at the first error.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    Options read() {
        for (; at_ < arguments_.size() && options_.error.empty(); ++at_) {
            readOne();
        }
        if (options_.error.empty() && chosen_ > 1) {
            options_.error = kOneAtATime;
        }
        // Nothing is shown or said while tapes are verified.
        if (options_.error.empty() && options_.request == Request::Verify &&
            (options_.highContrast || options_.speak)) {
            options_.error =
                "--verify opens no window, so --high-contrast and --speak do not apply";
        }
        if (options_.error.empty() && options_.request == Request::Verify &&
            (options_.sound || options_.noSound)) {
            options_.error = "--verify plays no sound, so --sound and --no-sound do not apply";
        }
        if (options_.error.empty() && options_.request == Request::Send &&
            (options_.highContrast || options_.speak || options_.sound || options_.noSound)) {
            options_.error =
                "--send opens no window and plays no sound, so --high-contrast, "
                "--speak, --sound and --no-sound do not apply";
        }
        if (options_.error.empty() && options_.name && options_.request != Request::Send &&
            options_.request != Request::Contest) {
            options_.error =
                "--name is the name a game is sent or played under, so only with --send or "
                "--contest";
        }
        return options_;
    }

private:
    void readOne() {
        const std::string& argument = arguments_[at_];
        // "--name=value" is "--name value".
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : argument.npos;
        const std::string name = argument.substr(0, equals);
        std::optional<std::string> attached;
        if (equals != argument.npos) {
            attached = argument.substr(equals + 1);
        }
        for (const Switch& option : kSwitches) {
            if (name == option.name) {
                if (attached) {
                    options_.error = name + " takes no value, not \"" + *attached + "\"" + kSeeHelp;
                    return;
                }
                options_.*option.field = true;
                chosen_ += option.choosesRun ? 1 : 0;
                return;
            }
        }
        if (name == "--seed") {
            ++chosen_;
            const std::optional<std::string> text = valueOf(attached, "--seed needs a number");
            if (!text) {
                return;
            }
            options_.seed = seedOf(*text);
            if (!options_.seed) {
                options_.error =
                    "--seed takes a whole number from 0 to 18446744073709551615, not \"" + *text +
                    "\"";
            }
        } else if (name == "--replay") {
            ++chosen_;
            if (const std::optional<std::string> tape =
                    valueOf(attached, "--replay needs a tape")) {
                options_.request = Request::Replay;
                options_.tapes = {*tape};
            }
        } else if (name == "--verify") {
            ++chosen_;
            options_.request = Request::Verify;
            if (attached) {
                options_.tapes.push_back(*attached);
            }
            options_.tapes.insert(options_.tapes.end(),
                                  arguments_.begin() + static_cast<std::ptrdiff_t>(at_) + 1,
                                  arguments_.end());
            at_ = arguments_.size();
            if (options_.tapes.empty()) {
                options_.error = "--verify needs at least one tape";
            }
        } else if (name == "--send") {
            ++chosen_;
            if (const std::optional<std::string> server =
                    valueOf(attached, "--send needs the server's address")) {
                options_.request = Request::Send;
                options_.server = *server;
                if (!isWebAddress(*server)) {
                    options_.error =
                        "--send takes the server's http:// or https:// address, not \"" + *server +
                        "\"";
                }
            }
        } else if (name == "--contest") {
            ++chosen_;
            if (const std::optional<std::string> server =
                    valueOf(attached, "--contest needs the server's address")) {
                options_.request = Request::Contest;
                options_.server = *server;
                if (!isWebAddress(*server)) {
                    options_.error =
                        "--contest takes the server's http:// or https:// address, not \"" +
                        *server + "\"";
                }
            }
        } else if (name == "--name") {
            options_.name = valueOf(attached, "--name needs a name");
        } else if (argument.starts_with("-") && argument != "-") {
            options_.error = "unknown option \"" + argument + "\"" + kSeeHelp;
        } else if (options_.request == Request::Send) {
            options_.tapes.push_back(argument);
        } else {
            options_.error = "unexpected argument \"" + argument + "\"" + kSeeHelp;
        }
    }

    // The value attached with "=", or else the next argument; none, with `missing` as the
    // error, when there is no next one.
    std::optional<std::string> valueOf(const std::optional<std::string>& attached,
                                       const char* missing) {
        if (attached) {
            return attached;
        }
        if (at_ + 1 == arguments_.size()) {
            options_.error = missing;
            return std::nullopt;
        }
        return arguments_[++at_];
    }

    const std::vector<std::string>& arguments_;
    std::size_t at_ = 0;
    int chosen_ = 0;
    Options options_;
};

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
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
    return Reader(arguments).read();
}

}  // namespace skarmo::app
