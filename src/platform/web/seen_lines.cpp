#include "platform/web/seen_lines.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skarmo::platform {
namespace {

constexpr std::size_t kBoardCells = 80 * 58;

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
    }
    return lines;
}

// A whole number from `low` to `high` at the start of `text`, the rest of which follows.
std::optional<std::int32_t> numberAt(std::string_view& text, std::int32_t low, std::int32_t high) {
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop == text.data() || value < low || value > high) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
    if (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return value;
}

SeenAnswer unreadable() {
    return {SeenFate::Refused, {}, "the page handed over no answer the game can read"};
}

}  // namespace

SeenAnswer seenAnswerOfLines(std::string_view text) {
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.size() < 2) {
        return unreadable();
    }
    if (lines[0] == "lost" || lines[0] == "refused") {
        return {lines[0] == "lost" ? SeenFate::Lost : SeenFate::Refused, {}, std::string(lines[1])};
    }
    if (lines[0] != "played" || lines.size() < 3 || lines.size() - 3 > kBoardCells) {
        return unreadable();
    }
    std::string_view counters = lines[2];
    const auto turn = numberAt(counters, 0, INT32_MAX);
    const auto level = numberAt(counters, 0, INT32_MAX);
    const auto score = numberAt(counters, 0, INT32_MAX);
    const std::optional<SeenOutcome> outcome = seenOutcomeOf(counters);
    if (!turn || !level || !score || !outcome) {
        return unreadable();
    }
    SeenAnswer answer{SeenFate::Played, {*turn, *level, *score, *outcome, {}}, {}};
    for (std::size_t i = 3; i < lines.size(); ++i) {
        std::string_view cell = lines[i];
        const auto x = numberAt(cell, 1, 80);
        const auto y = numberAt(cell, 1, 58);
        const std::optional<SeenKind> kind = seenKindOf(cell);
        if (!x || !y || !kind) {
            return unreadable();
        }
        answer.state.cells.push_back({*x, *y, *kind});
    }
    return answer;
}

}  // namespace skarmo::platform
