#include "app/replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/board.h"
#include "game/board_view.h"
#include "game/cell_look.h"
#include "game/tape_verifier.h"
#include "game/turn.h"
#include "game/turn_words.h"
#include "platform/key_texts.h"
#include "platform/platform.h"
#include "screens/pictures.h"

namespace skarmo::app {
namespace {

namespace keys = platform::keys;

constexpr const char* kCaption = "Skarmo v" SKARMO_VERSION " replay";
constexpr int kStatusRow = 60;
// A full row would wrap the text position below the grid.
constexpr std::size_t kStatusWidth = 79;
// Turns a second; 0 for as fast as the board is drawn.
constexpr std::array<int, 8> kSpeeds = {1, 2, 4, 8, 16, 32, 64, 0};

class Replay {
public:
    Replay(const game::Tape& tape, game::Palette palette) : tape_(tape) {
        game_.asciiMode = tape.ascii ? -1 : 0;
        game_.palette = palette;
    }

    void restart() {
        game::beginTapeGame(game_, tape_);
        turn_ = 0;
        outcome_ = game::TurnOutcome::Continue;
        words_ = game::TurnWords(game_);
        show();
        platform::say("Replay of " + std::to_string(tape_.commands.size()) + " turns. " +
                      words_.levelStart().text + " " + statusWords());
    }
    // Paused, each turn is said; at speed only a new level, a teleport and the end, which a
    // listener can follow.
    void step() {
        if (atEnd()) {
            return;
        }
        const std::int32_t levelBefore = game_.level;
        const bool teleport =
            game::commandOfLetter(tape_.commands[turn_]).action == game::KeyAction::Teleport;
        const game::Words words = playTurn();
        show();
        const bool told = paused_ || atEnd() || teleport || game_.level != levelBefore;
        if (told) {
            platform::say(words.text, words.urgency);
        } else {
            platform::keepSilent();
        }
    }
    void toEnd() {
        game::Words words = words_.lastTurn();
        while (!atEnd()) {
            words = playTurn();
        }
        show();
        platform::say(words.text, words.urgency);
    }
    // Row 60's state.
    void sayStatus() { platform::say(statusWords()); }
    bool atEnd() const { return turn_ == tape_.commands.size(); }

    void togglePause() {
        paused_ = !paused_;
        showStatus();
        sayStatus();
    }
    bool paused() const { return paused_; }
    void faster() {
        speed_ += speed_ + 1 < kSpeeds.size() ? 1 : 0;
        showStatus();
        sayStatus();
    }
    void slower() {
        speed_ -= speed_ > 0 ? 1 : 0;
        showStatus();
        sayStatus();
    }
    // Seconds between turns; 0 as fast as the board is drawn.
    double interval() const { return kSpeeds[speed_] == 0 ? 0.0 : 1.0 / kSpeeds[speed_]; }

private:
    // The next turn of the tape, and its words as a game's turn is told: "Turn 37 of 412:
    // stepped north-east. Nearest: robot 2 east."
    game::Words playTurn() {
        const game::KeyCommand command = game::commandOfLetter(tape_.commands[turn_]);
        outcome_ = game::playCommand(game_, command);
        ++turn_;
        game::Words words = words_.afterTurn({command, outcome_});
        std::string text =
            "Turn " + std::to_string(turn_) + " of " + std::to_string(tape_.commands.size()) + ": ";
        if (command.action == game::KeyAction::Step) {
            text += "stepped ";
            text +=
                game::compassPoint(game::GridPoint(0, 0),
                                   game_.directions[static_cast<std::size_t>(command.direction)]);
            text += ". ";
        } else if (command.action == game::KeyAction::EndGame) {
            text += "gave up.";
        }
        if (command.action != game::KeyAction::EndGame) {
            text += words.text;
        }
        if (atEnd()) {
            text += " The replay's end.";
        }
        words.text = text;
        return words;
    }

    std::string statusWords() const {
        std::string status = "Replay: turn " + std::to_string(turn_) + " of " +
                             std::to_string(tape_.commands.size());
        if (atEnd()) {
            status += ", at the end.";
            return status;
        }
        const int speed = kSpeeds[speed_];
        status += speed == 0   ? ", as fast as drawn"
                  : speed == 1 ? ", 1 turn a second"
                               : ", " + std::to_string(speed) + " turns a second";
        status += paused_ ? ", paused." : ".";
        return status;
    }

    void show() {
        const platform::ScreenLock lock;
        if (atEnd() && outcome_ == game::TurnOutcome::Defeat) {
            screens::drawPicture(screens::defeatPicture);
        } else if (atEnd() && outcome_ == game::TurnOutcome::Victory) {
            screens::drawPicture(screens::victoryPicture);
        } else {
            game::drawBoard(game_);
        }
        showStatus();
    }

    void showStatus() {
        std::string status = "replay: turn " + std::to_string(turn_) + " of " +
                             std::to_string(tape_.commands.size());
        if (atEnd()) {
            status += ", at the end";
        } else {
            const int speed = kSpeeds[speed_];
            status += speed == 0   ? ", as fast as drawn"
                      : speed == 1 ? ", 1 turn a second"
                                   : ", " + std::to_string(speed) + " turns a second";
            status += paused_ ? ", paused" : "";
        }
        // The padding lets a shorter status wipe out what a longer one left, as when ", paused"
        // goes away.
        status.resize(kStatusWidth, ' ');
        const platform::ScreenLock lock;
        platform::setColours(platform::kWhite, platform::kBlack);
        platform::setTextPosition(kStatusRow, 1);
        platform::print(status);
    }

    const game::Tape& tape_;
    game::Game game_;
    game::TurnWords words_{game_};
    std::size_t turn_ = 0;
    game::TurnOutcome outcome_ = game::TurnOutcome::Continue;
    bool paused_ = false;
    // An index into kSpeeds: 2 is 4 turns a second, or 0.25 seconds between turns.
    std::size_t speed_ = 2;
};

// The next key, or "" after an idle that a playing replay ends by its next turn, due at `next`
// (a backend's rest would otherwise wait for a key, and the turns with it); as fast as drawn it
// takes no idle at all.
std::string nextKey(const Replay& replay, double next) {
    if (replay.paused() || replay.atEnd()) {
        return platform::pollKeyOrIdle();
    }
    if (replay.interval() == 0.0) {
        return platform::pollKey();
    }
    return platform::pollKeyOrIdle(
        static_cast<int>(std::ceil((next - platform::clockSeconds()) * 1000.0)));
}

}  // namespace

int replayTape(const game::Tape& tape, bool highContrast) {
    if (!platform::openWindow(platform::kScreenWidth, platform::kScreenHeight)) {
        return 1;
    }
    platform::setCaption(kCaption);
    platform::setTextGrid(platform::kTextColumns, platform::kTextRows);
    platform::tellScreen(platform::Screen::Replay);
    Replay replay(tape, highContrast ? game::Palette::HighContrast : game::Palette::Game);
    replay.restart();
    double next = platform::clockSeconds() + replay.interval();
    for (;;) {
        const std::string key = nextKey(replay, next);
        if (key == keys::kEscape || key == keys::kClose) {
            return 0;
        }
        if (key == " ") {
            replay.togglePause();
            next = platform::clockSeconds() + replay.interval();
        } else if ((key == keys::kRight || key == ".") && replay.paused()) {
            replay.step();
        } else if (key == keys::kUp || key == keys::kDown) {
            if (key == keys::kUp) {
                replay.faster();
            } else {
                replay.slower();
            }
            next = platform::clockSeconds() + replay.interval();
        } else if (key == keys::kHome) {
            replay.restart();
            next = platform::clockSeconds() + replay.interval();
        } else if (key == keys::kEnd) {
            replay.toEnd();
        } else if (key == "s" || key == "S") {
            replay.sayStatus();
        }
        const double now = platform::clockSeconds();
        if (!replay.paused() && !replay.atEnd() && now >= next) {
            replay.step();
            // A replay that fell behind goes on from now rather than racing to catch up.
            next = std::max(next + replay.interval(), now);
        }
    }
}

}  // namespace skarmo::app
