#include "screens/title_screen.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "game/board_view.h"
#include "game/cell_kind.h"
#include "game/cell_look.h"
#include "game/sprite.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screens/pictures.h"
#include "util/truth.h"

namespace skarmo::screens {
namespace {

constexpr std::string_view kMakerName = "Brelloquin";
constexpr std::int32_t kMakerRow = 58;
constexpr std::string_view kTitle = "Skarmo";
constexpr std::int32_t kTitleRow = 2;

// Each help line with the bare line ends that follow it. The 80-character lines fill their row,
// so the line end after them already stands one row further down.
struct HelpLine {
    std::string_view text;
    int blankLinesAfter;
};

constexpr std::array<HelpLine, 12> kHelpLines = {{
    {" Skarmo is based on the classic Zundrel game. The goal is to move the ", 1},
    {" character to the level exit. After each move, the robots will move one space", 1},
    {" toward the character. If a robot touches the character, the game is over. If ", 1},
    {" a robot collides with another robot, the colliding robot will turn to debri.", 1},
    {" Debri will also destroy a robots, creating more debri. For each robot destroyed", 1},
    {" you will score 1 point. You will score 10 points when you reach the level exit.", 2},
    {" Move using the numpad with numlock on. You can move in all 8 cardinal ", 1},
    {" directions. Press 't' to teleport to a random position. Robots can move", 1},
    {" any direction toward the character as well. Each level has one more robot", 1},
    {" than the previous level. If you make it to level 100 you win the game, ", 1},
    {" scoring an additonal 100 points. You can exit using the ESC key.", 2},
    {" You can play Skarmo in either ascii mode or graphical mode:", 2},
}};

// A name of the legend and the kind whose glyph or sprite follows it, with the words that say
// what the glyph and the sprite show.
struct LegendEntry {
    std::string_view asciiName;
    std::string_view graphicalName;
    game::CellKind kind;
    std::string_view asciiWords;
    std::string_view graphicalWords;
};

constexpr std::array<LegendEntry, 4> kLegend = {{
    {" Ascii: Robot: ", " Graphical: Robot:", game::CellKind::Robot, "the letter R",
     "a red robot with yellow eyes and hands"},
    {" Debri: ", " Debri:", game::CellKind::Debris, "an asterisk", "a brown heap of rubble"},
    {" Exit: ", " Exit:", game::CellKind::Exit, "a less-than sign",
     "a blue door with a yellow post"},
    {" Character: ", " Character:", game::CellKind::Player, "an at sign",
     "a green figure with a pink head and yellow arms"},
}};

// Said after the legend, before the prompt: the keys that only a listener needs.
constexpr std::string_view kReadingKeysWords =
    "While you play, the reading keys take no turn: r repeats the last turn's words, n names "
    "every robot within 10 steps, e tells where the exit is, l the eight cells around you, s "
    "the level and the score; i, j, k and m move a review cursor north, west, east and south "
    "over the board and tell what stands there; v switches between short and full turn words.";

// Row 37: where the names after the first start, and the four sprites.
constexpr std::int32_t kGraphicalRow = 37;
constexpr std::array<std::int32_t, 3> kLaterNameColumns = {22, 32, 41};
constexpr std::array<std::int32_t, 4> kSpriteColumns = {20, 30, 39, 53};

constexpr std::string_view kPrompt = " Play ascii [A] or graphical [G]?";

void newLines(int count) {
    for (int i = 0; i < count; ++i) {
        platform::printLine("");
    }
}

// One row of pieces with no line end between them. Only the foreground changes, so the
// background stays black.
void printAsciiLegend(game::Palette palette) {
    for (const LegendEntry& entry : kLegend) {
        platform::setForeground(platform::kWhite);
        platform::print(entry.asciiName);
        if (const std::optional<game::CellLook> look = game::lookOf(entry.kind, palette)) {
            platform::setForeground(look->colour);
            platform::print(std::string(1, look->glyph));
        }
    }
    platform::printLine("");
}

void drawLegendSprite(std::size_t index, game::Palette palette) {
    if (const std::optional<game::CellLook> look = game::lookOf(kLegend[index].kind, palette)) {
        game::drawSprite(*look->sprite, kGraphicalRow, kSpriteColumns[index]);
    }
}

// The first name starts where the line ends above left the cursor, the others at fixed
// columns. The sprites go straight into the frame buffer, which the platform shows without an
// unlock, so the last sprite needs no print after it.
void printGraphicalLegend(game::Palette palette) {
    platform::setForeground(platform::kWhite);
    platform::printLine(kLegend[0].graphicalName);
    drawLegendSprite(0, palette);
    for (std::size_t i = 1; i < kLegend.size(); ++i) {
        platform::setTextPosition(kGraphicalRow, kLaterNameColumns[i - 1]);
        platform::printLine(kLegend[i].graphicalName);
        drawLegendSprite(i, palette);
    }
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The page as a listener needs it: its lines as printed, but the legend saying what each glyph
// and sprite shows, and the reading keys before the prompt.
std::string helpWords() {
    std::string text(kTitle);
    for (const HelpLine& line : kHelpLines) {
        text += '\n';
        text += trimmed(line.text);
    }
    for (const bool ascii : {true, false}) {
        text += ascii ? "\nAscii:" : "\nGraphical:";
        for (const LegendEntry& entry : kLegend) {
            // The first name carries the mode's, which the line has given already.
            std::string_view name = trimmed(ascii ? entry.asciiName : entry.graphicalName);
            if (const std::size_t mode = name.find(": "); mode != std::string_view::npos) {
                name.remove_prefix(mode + 2);
            }
            text += ' ';
            text += name;
            text += ' ';
            text += ascii ? entry.asciiWords : entry.graphicalWords;
            text += '.';
        }
    }
    text += '\n';
    text += kReadingKeysWords;
    text += '\n';
    text += trimmed(kPrompt);
    return text;
}

}  // namespace

std::int32_t centreColumn(std::string_view text) {
    // The default rounding mode sends an exact half to the even neighbour.
    return static_cast<std::int32_t>(std::nearbyint(40.0 - static_cast<double>(text.size()) / 2.0));
}

void showHelpPage(game::Palette palette) {
    platform::tellScreen(platform::Screen::Help);
    platform::setColours(platform::kWhite, platform::kBlack);
    platform::clearScreen();
    platform::setTextPosition(kTitleRow, centreColumn(kTitle));
    platform::printLine(kTitle);
    newLines(2);
    for (const HelpLine& line : kHelpLines) {
        platform::printLine(line.text);
        newLines(line.blankLinesAfter);
    }
    printAsciiLegend(palette);
    newLines(2);
    printGraphicalLegend(palette);
    newLines(2);
    platform::printLine(kPrompt);
    platform::say(helpWords());
}

std::int32_t showTitleAndHelp(game::Palette palette) {
    platform::tellScreen(platform::Screen::Splash);
    drawPicture(splashPicture);
    platform::setColours(platform::kBlack, platform::kWhite);
    platform::setTextPosition(kMakerRow, centreColumn(kMakerName));
    platform::print(kMakerName);
    platform::waitForKey();

    showHelpPage(palette);

    std::string choice;
    do {
        choice = platform::upperCase(platform::pollKeyOrIdle());
    } while (choice != "A" && choice != "G");
    while (!platform::pollKey().empty()) {
    }
    return choice == "A" ? util::kTrue : util::kFalse;
}

}  // namespace skarmo::screens
