#include "platform/remote_game.h"

#include <array>
#include <utility>

namespace skarmo::platform {
namespace {

constexpr std::array<std::pair<std::string_view, SeenKind>, 4> kKinds{{
    {"player", SeenKind::Player},
    {"robot", SeenKind::Robot},
    {"debris", SeenKind::Debris},
    {"exit", SeenKind::Exit},
}};
constexpr std::array<std::pair<std::string_view, SeenOutcome>, 4> kOutcomes{{
    {"playing", SeenOutcome::Playing},
    {"defeat", SeenOutcome::Defeat},
    {"victory", SeenOutcome::Victory},
    {"given up", SeenOutcome::GivenUp},
}};

template <typename Value, std::size_t Size>
std::optional<Value> lookUp(const std::array<std::pair<std::string_view, Value>, Size>& table,
                            std::string_view word) {
    for (const auto& [name, value] : table) {
        if (name == word) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<SeenKind> seenKindOf(std::string_view word) {
    return lookUp(kKinds, word);
}

std::optional<SeenOutcome> seenOutcomeOf(std::string_view word) {
    return lookUp(kOutcomes, word);
}

SeenFate fateOfStatus(long status) {
    if (status >= 200 && status < 300) {
        return SeenFate::Played;
    }
    if (status == 0 || status == 429 || status >= 500) {
        return SeenFate::Lost;
    }
    return SeenFate::Refused;
}

}  // namespace skarmo::platform
