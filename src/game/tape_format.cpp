#include "game/tape.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <utility>

namespace skarmo::game {
namespace {

// The letters of the eight directions' entries, clockwise from up, as the keypad places them.
constexpr std::string_view kStepLetters = "89632147";
constexpr char kTeleport = 't';
constexpr char kEnd = 'e';
// Letters on one line of a tape's commands.
constexpr std::size_t kCommandsPerLine = 64;

constexpr std::string_view kMagic = "skarmo tape ";

constexpr std::array<std::pair<SeedSource, std::string_view>, 3> kSources = {{
    {SeedSource::Clock, "clock"},
    {SeedSource::Seed, "seed"},
    {SeedSource::Daily, "daily"},
}};
constexpr std::array<std::pair<GameEnd, std::string_view>, 3> kEnds = {{
    {GameEnd::Defeat, "defeat"},
    {GameEnd::Victory, "victory"},
    {GameEnd::GivenUp, "given up"},
}};

template <typename Value, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Value, std::string_view>, N>& names,
                        Value value) {
    for (const auto& [each, name] : names) {
        if (each == value) {
            return name;
        }
    }
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> valueOf(const std::array<std::pair<Value, std::string_view>, N>& names,
                             std::string_view name) {
    for (const auto& [each, text] : names) {
        if (text == name) {
            return each;
        }
    }
    return std::nullopt;
}

std::string hex(std::uint32_t value) {
    std::array<char, 8> text{};
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (std::size_t i = text.size(); i-- > 0;) {
        text[i] = kDigits[value & 0xFU];
        value >>= 4U;
    }
    return {text.data(), text.size()};
}

// The lines of a tape, read front to back; every failure is one line of text.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& lines) : lines_(lines) {}

    bool atEnd() const { return next_ == lines_.size(); }
    std::size_t lineNumber() const { return next_; }
    std::string_view peek() const { return lines_[next_]; }

    // The rest of the next line after "key ", or why there is none.
    std::optional<std::string_view> field(std::string_view key) {
        if (atEnd()) {
            fail("cut short");
            return std::nullopt;
        }
        const std::string_view line = lines_[next_];
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ' ') {
            fail("line " + std::to_string(next_ + 1) + ": expected \"" + std::string(key) +
                 " ...\"");
            return std::nullopt;
        }
        ++next_;
        return line.substr(key.size() + 1);
    }

    template <typename Number>
    std::optional<Number> number(std::string_view key) {
        const std::optional<std::string_view> text = field(key);
        if (!text) {
            return std::nullopt;
        }
        const std::optional<Number> value = parse<Number>(*text);
        if (!value) {
            fail("line " + std::to_string(next_) + ": " + std::string(key) +
                 " is not a number: " + std::string(*text));
        }
        return value;
    }

    template <typename Number>
    static std::optional<Number> parse(std::string_view text, int base = 10) {
        Number value{};
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value, base);
        if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc() ||
            stop != end) {
            return std::nullopt;
        }
        return value;
    }

    void skip() { ++next_; }
    void fail(std::string error) {
        if (error_.empty()) {
            error_ = std::move(error);
        }
    }
    const std::string& error() const { return error_; }

private:
    const std::vector<std::string>& lines_;
    std::size_t next_ = 0;
    std::string error_;
};

bool isDate(std::string_view text) {
    constexpr std::string_view kShape = "dddd-dd-dd";
    if (text.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != '-') {
            return false;
        }
    }
    return true;
}

std::optional<Tape> readHeading(Reader& reader) {
    if (reader.atEnd() || !reader.peek().starts_with(kMagic)) {
        reader.fail("not a tape");
        return std::nullopt;
    }
    const std::optional<std::int32_t> format =
        Reader::parse<std::int32_t>(reader.peek().substr(kMagic.size()));
    if (!format || *format < 1) {
        reader.fail("not a tape");
        return std::nullopt;
    }
    if (*format > kTapeFormat) {
        reader.fail("a newer format of tape (" + std::to_string(*format) +
                    ") than this game reads (" + std::to_string(kTapeFormat) + ")");
        return std::nullopt;
    }
    reader.skip();
    Tape tape;
    const auto version = reader.field("game");
    const auto seed = reader.number<std::uint64_t>("seed");
    const auto draws = seed ? reader.number<std::uint64_t>("draws") : std::nullopt;
    const auto mode = draws ? reader.field("mode") : std::nullopt;
    const auto date = mode ? reader.field("date") : std::nullopt;
    const auto source = date ? reader.field("source") : std::nullopt;
    if (!version || !source) {
        return std::nullopt;
    }
    if (*draws > kMostDraws) {
        reader.fail("more draws before the game than a run makes: " + std::to_string(*draws));
        return std::nullopt;
    }
    if (*mode != "ascii" && *mode != "graphical") {
        reader.fail("an unknown display mode: " + std::string(*mode));
        return std::nullopt;
    }
    if (!isDate(*date)) {
        reader.fail("a date that is not YYYY-MM-DD: " + std::string(*date));
        return std::nullopt;
    }
    const std::optional<SeedSource> from = valueOf(kSources, *source);
    if (!from) {
        reader.fail("an unknown source of the seed: " + std::string(*source));
        return std::nullopt;
    }
    tape.gameVersion = *version;
    tape.seed = *seed;
    tape.draws = *draws;
    tape.ascii = *mode == "ascii";
    tape.date = *date;
    tape.source = *from;
    return tape;
}

bool readCommands(Reader& reader, Tape& tape) {
    if (reader.atEnd()) {
        reader.fail("cut short");
        return false;
    }
    if (reader.peek() != "commands") {
        reader.fail("line " + std::to_string(reader.lineNumber() + 1) + ": expected \"commands\"");
        return false;
    }
    reader.skip();
    while (!reader.atEnd() && !reader.peek().starts_with("result ")) {
        for (const char letter : reader.peek()) {
            if (commandOfLetter(letter).action == KeyAction::None) {
                reader.fail("a command it does not know: \"" + std::string(1, letter) +
                            "\" (turn " + std::to_string(tape.commands.size() + 1) + ")");
                return false;
            }
            tape.commands.push_back(letter);
        }
        reader.skip();
    }
    const std::size_t end = tape.commands.find(kEnd);
    if (end != std::string::npos && end + 1 != tape.commands.size()) {
        reader.fail("an end key before the last turn (turn " + std::to_string(end + 1) + ")");
        return false;
    }
    return true;
}

bool readResult(Reader& reader, Tape& tape) {
    const auto result = reader.field("result");
    const auto score = result ? reader.number<std::int32_t>("score") : std::nullopt;
    const auto level = score ? reader.number<std::int32_t>("level") : std::nullopt;
    const auto turns = level ? reader.number<std::size_t>("turns") : std::nullopt;
    if (!turns) {
        return false;
    }
    const std::optional<GameEnd> end = valueOf(kEnds, *result);
    if (!end) {
        reader.fail("an unknown result: " + std::string(*result));
        return false;
    }
    if (*turns != tape.commands.size() || tape.commands.empty()) {
        reader.fail("turns " + std::to_string(*turns) + " for " +
                    std::to_string(tape.commands.size()) + " commands");
        return false;
    }
    if ((*end == GameEnd::GivenUp) != (tape.commands.back() == kEnd)) {
        reader.fail(*end == GameEnd::GivenUp ? "given up without the end key"
                                             : "an end key in a game that was not given up");
        return false;
    }
    tape.end = *end;
    tape.score = *score;
    tape.level = *level;
    return true;
}

bool readDigests(Reader& reader, Tape& tape) {
    const auto turns = static_cast<std::int32_t>(tape.commands.size());
    std::int32_t expected = std::min(kDigestStretch, turns);
    while (!tape.digests.empty() ? tape.digests.back().turn != turns : true) {
        const std::optional<std::string_view> text = reader.field("digest");
        if (!text) {
            return false;
        }
        const std::size_t space = text->find(' ');
        const auto turn = Reader::parse<std::int32_t>(text->substr(0, space));
        const auto digest = space == std::string_view::npos || text->size() != space + 9
                                ? std::nullopt
                                : Reader::parse<std::uint32_t>(text->substr(space + 1), 16);
        if (!turn || !digest) {
            reader.fail("line " + std::to_string(reader.lineNumber()) +
                        ": not a digest: " + std::string(*text));
            return false;
        }
        if (*turn != expected) {
            reader.fail("line " + std::to_string(reader.lineNumber()) + ": a digest of turn " +
                        std::to_string(*turn) + " where turn " + std::to_string(expected) +
                        " belongs");
            return false;
        }
        tape.digests.push_back({*turn, *digest});
        expected = std::min(expected + kDigestStretch, turns);
    }
    if (!reader.atEnd()) {
        reader.fail("line " + std::to_string(reader.lineNumber() + 1) +
                    ": more after the last digest");
        return false;
    }
    return true;
}

}  // namespace

char tapeLetter(const KeyCommand& command) {
    switch (command.action) {
        case KeyAction::Step:
            return kStepLetters[static_cast<std::size_t>(command.direction)];
        case KeyAction::Teleport:
            return kTeleport;
        case KeyAction::EndGame:
            return kEnd;
        case KeyAction::None:
            break;
    }
    return '\0';
}

KeyCommand commandOfLetter(char letter) {
    if (letter == kTeleport) {
        return {KeyAction::Teleport};
    }
    if (letter == kEnd) {
        return {KeyAction::EndGame};
    }
    const std::size_t direction = kStepLetters.find(letter);
    if (letter == '\0' || direction == std::string_view::npos) {
        return {};
    }
    return {KeyAction::Step, static_cast<std::int32_t>(direction)};
}

std::vector<std::string> tapeLines(const Tape& tape) {
    std::vector<std::string> lines = {
        std::string(kMagic) + std::to_string(kTapeFormat),
        "game " + tape.gameVersion,
        "seed " + std::to_string(tape.seed),
        "draws " + std::to_string(tape.draws),
        std::string("mode ") + (tape.ascii ? "ascii" : "graphical"),
        "date " + tape.date,
        "source " + std::string(nameOf(kSources, tape.source)),
        "commands",
    };
    for (std::size_t at = 0; at < tape.commands.size(); at += kCommandsPerLine) {
        lines.push_back(tape.commands.substr(at, kCommandsPerLine));
    }
    lines.push_back("result " + std::string(nameOf(kEnds, tape.end)));
    lines.push_back("score " + std::to_string(tape.score));
    lines.push_back("level " + std::to_string(tape.level));
    lines.push_back("turns " + std::to_string(tape.commands.size()));
    for (const TapeDigest& each : tape.digests) {
        lines.push_back("digest " + std::to_string(each.turn) + " " + hex(each.digest));
    }
    return lines;
}

TapeReading readTape(const std::vector<std::string>& lines) {
    Reader reader(lines);
    std::optional<Tape> tape = readHeading(reader);
    if (tape && readCommands(reader, *tape) && readResult(reader, *tape) &&
        readDigests(reader, *tape)) {
        return {std::move(tape), {}};
    }
    return {std::nullopt, reader.error()};
}

GameEnd endOf(TurnOutcome outcome) {
    switch (outcome) {
        case TurnOutcome::Defeat:
            return GameEnd::Defeat;
        case TurnOutcome::Victory:
            return GameEnd::Victory;
        case TurnOutcome::Continue:
        case TurnOutcome::LevelDone:
            break;
    }
    return GameEnd::GivenUp;
}

std::string_view endName(GameEnd end) {
    return nameOf(kEnds, end);
}

}  // namespace skarmo::game
