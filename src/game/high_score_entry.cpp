#include "game/high_score_entry.h"

#include "platform/text.h"
#include "util/truth.h"

namespace skarmo::game {
namespace {

constexpr int kScoreWidth = 10;
constexpr int kLevelWidth = 3;

}  // namespace

std::string highScoreEntry(std::int32_t score, std::int32_t level) {
    return "Score: " + platform::rightJustify(platform::toDecimal(score), kScoreWidth) +
           " Level: " + platform::rightJustify(platform::toDecimal(level), kLevelWidth);
}

void enterScore(util::StringList& lines, const std::string& entry, bool sortIn) {
    lines.add(entry);
    if (!sortIn) {
        return;
    }
    lines.setAscending(util::kFalse);
    lines.sort();
    if (lines.getCount() > highScoreLimit) {
        lines.remove(lines.getCount() - 1);
    }
}

}  // namespace skarmo::game
