#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/key_queue.h"
#include "platform/key_texts.h"

namespace skarmo::platform {

// The buttons of a pad, named as on the common layout whose A is the bottom button of the four;
// each backend reads its pads into these.
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    LeftShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count,
};

inline constexpr std::size_t kPadButtonCount = static_cast<std::size_t>(PadButton::Count);

// What the pads show at one moment, all pads merged: a button is down when it is down on any.
struct PadState {
    std::bitset<kPadButtonCount> down;
    // The left stick, each axis from -1 (left, up) to 1 (right, down).
    double stickX = 0.0;
    double stickY = 0.0;

    bool isDown(PadButton button) const { return down.test(static_cast<std::size_t>(button)); }
    void press(PadButton button) { down.set(static_cast<std::size_t>(button)); }
};

// A button that gives a key text of its own when pressed, or only once held for holdMs.
struct PadAction {
    PadButton button;
    // The button as the help texts name it.
    std::string_view label;
    std::string_view key;
    std::uint64_t holdMs;
};

// Held for half a second, so that a brush of the button ends no game.
inline constexpr std::uint64_t kGiveUpHoldMs = 500;

// The pad's key table, the same on every backend; the eight steps come from the left stick and
// the D-pad.
inline constexpr std::array<PadAction, 6> kPadActions = {{
    {PadButton::X, "X", "t", 0},
    {PadButton::Back, "Back (Select, View, -)", keys::kEscape, kGiveUpHoldMs},
    {PadButton::Y, "Y", "y", 0},
    {PadButton::B, "B", "n", 0},
    {PadButton::A, "A", "a", 0},
    {PadButton::LeftShoulder, "left shoulder", "g", 0},
}};

// While the left shoulder is held, these buttons give the reading keys instead of their own: the
// last turn's words again, the cells around, the exit and the level with the score; and a D-pad
// press moves the review cursor one cell (i, m, j, k), the vertical way of a diagonal. The
// shoulder alone gives its own key at its press, which takes no turn during play.
inline constexpr PadButton kReadingShoulder = PadButton::LeftShoulder;
inline constexpr std::array<PadAction, 4> kPadReadings = {{
    {PadButton::X, "left shoulder held, X", "r", 0},
    {PadButton::Y, "left shoulder held, Y", "l", 0},
    {PadButton::A, "left shoulder held, A", "e", 0},
    {PadButton::B, "left shoulder held, B", "s", 0},
}};

// Turns the pads' successive states into key texts, one a press: the left stick gives a step
// when it leaves its dead zone (a quarter of its travel), in the nearest of eight directions;
// the D-pad gives the diagonal of two directions pressed within kDiagonalMs of each other, and
// a lone direction when those end or on its release if sooner. A stick or D-pad held gives
// nothing more until it is let go.
class PadInput {
public:
    static constexpr double kDeadZone = 0.25;
    static constexpr std::uint64_t kDiagonalMs = 80;

    void update(const PadState& state, std::uint64_t nowMs, KeyQueue& queue);
    // Forgets what is held, for pads that have all gone.
    void reset() { *this = PadInput{}; }

private:
    void updateButtons(const PadState& state, std::uint64_t nowMs, KeyQueue& queue);
    void updateStick(const PadState& state, KeyQueue& queue);
    void updateDpad(const PadState& state, std::uint64_t nowMs, KeyQueue& queue);

    // Per action: when its button went down (empty while up), and whether this press has given
    // its key.
    std::array<std::optional<std::uint64_t>, kPadActions.size()> pressedAt_{};
    std::bitset<kPadActions.size()> fired_;
    // The same for the reading keys.
    std::array<std::optional<std::uint64_t>, kPadReadings.size()> readingPressedAt_{};
    std::bitset<kPadReadings.size()> readingFired_;
    bool stickOut_ = false;
    // The D-pad press under way: when its first direction came, the directions gathered since
    // (-1, 0 or 1 on each axis, y down), and whether it has given its step.
    std::optional<std::uint64_t> dpadSince_;
    int dpadX_ = 0;
    int dpadY_ = 0;
    bool dpadSpent_ = false;
};

}  // namespace skarmo::platform
