#include "platform/pad_input.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/key_texts.h"

namespace skarmo::platform {
namespace {

// The step of a direction, x right and y down, each -1, 0 or 1.
std::string_view stepKey(int x, int y) {
    // Row y + 1, column x + 1: (1, -1) gives row 0, column 2, "9". The callers push only non-zero
    // steps, so the empty centre is never used.
    static constexpr std::array<std::array<std::string_view, 3>, 3> kSteps = {{
        {"7", keys::kUp, "9"},
        {keys::kLeft, "", keys::kRight},
        {"1", keys::kDown, "3"},
    }};
    const int row = y + 1;
    const int column = x + 1;
    return kSteps.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

// The review cursor's key for a D-pad direction pressed with the shoulder held; the vertical
// of a diagonal.
std::string_view cursorKey(int x, int y) {
    if (y != 0) {
        return y < 0 ? "i" : "m";
    }
    return x < 0 ? "j" : "k";
}

// Whether `button` gives a reading key while the shoulder is held.
bool readsWithShoulder(PadButton button) {
    for (const PadAction& reading : kPadReadings) {
        if (reading.button == button) {
            return true;
        }
    }
    return false;
}

// One press of a button that is `down`, given once when held for its time.
template <std::size_t N>
void pressOnce(const PadAction& action, bool down, std::uint64_t nowMs,
               std::optional<std::uint64_t>& pressedAt, std::bitset<N>& fired, std::size_t i,
               KeyQueue& queue) {
    if (!down) {
        pressedAt.reset();
        fired.reset(i);
        return;
    }
    if (!pressedAt) {
        pressedAt = nowMs;
    }
    if (!fired.test(i) && nowMs - *pressedAt >= action.holdMs) {
        fired.set(i);
        queue.push(std::string(action.key));
    }
}

}  // namespace

void PadInput::update(const PadState& state, std::uint64_t nowMs, KeyQueue& queue) {
    updateButtons(state, nowMs, queue);
    updateStick(state, queue);
    updateDpad(state, nowMs, queue);
}

void PadInput::updateButtons(const PadState& state, std::uint64_t nowMs, KeyQueue& queue) {
    const bool shoulder = state.isDown(kReadingShoulder);
    for (std::size_t i = 0; i < kPadActions.size(); ++i) {
        const PadAction& action = kPadActions.at(i);
        const bool down =
            state.isDown(action.button) && !(shoulder && readsWithShoulder(action.button));
        pressOnce(action, down, nowMs, pressedAt_.at(i), fired_, i, queue);
    }
    for (std::size_t i = 0; i < kPadReadings.size(); ++i) {
        const PadAction& reading = kPadReadings.at(i);
        pressOnce(reading, shoulder && state.isDown(reading.button), nowMs, readingPressedAt_.at(i),
                  readingFired_, i, queue);
    }
}

void PadInput::updateStick(const PadState& state, KeyQueue& queue) {
    if (std::hypot(state.stickX, state.stickY) <= kDeadZone) {
        stickOut_ = false;
        return;
    }
    if (stickOut_) {
        return;
    }
    stickOut_ = true;
    // The nearest of the eight directions, each 45 degrees wide.
    const double eighth = std::numbers::pi / 4;
    // Stick (0.5, 0.4) lies at about 39 degrees and rounds to 45; both cosine and sine, 0.71, then
    // round to 1, giving "3".
    const double angle = std::round(std::atan2(state.stickY, state.stickX) / eighth) * eighth;
    const auto x = static_cast<int>(std::lround(std::cos(angle)));
    const auto y = static_cast<int>(std::lround(std::sin(angle)));
    queue.push(std::string(stepKey(x, y)));
}

void PadInput::updateDpad(const PadState& state, std::uint64_t nowMs, KeyQueue& queue) {
    const int x =
        (state.isDown(PadButton::DpadRight) ? 1 : 0) - (state.isDown(PadButton::DpadLeft) ? 1 : 0);
    const int y =
        (state.isDown(PadButton::DpadDown) ? 1 : 0) - (state.isDown(PadButton::DpadUp) ? 1 : 0);
    if (x == 0 && y == 0) {
        // A lone direction let go before its time is up.
        if (dpadSince_ && !dpadSpent_) {
            queue.push(std::string(stepKey(dpadX_, dpadY_)));
        }
        dpadSince_.reset();
        dpadX_ = 0;
        dpadY_ = 0;
        dpadSpent_ = false;
        return;
    }
    if (dpadSpent_) {
        return;
    }
    if (!dpadSince_) {
        dpadSince_ = nowMs;
        // The review cursor moves at once, one cell a press.
        if (state.isDown(kReadingShoulder)) {
            dpadSpent_ = true;
            queue.push(std::string(cursorKey(x, y)));
            return;
        }
    }
    // A direction that comes after the window has closed joins nothing.
    const bool late = nowMs - *dpadSince_ >= kDiagonalMs;
    if (!late) {
        dpadX_ = dpadX_ != 0 ? dpadX_ : x;
        dpadY_ = dpadY_ != 0 ? dpadY_ : y;
    }
    if (late || (dpadX_ != 0 && dpadY_ != 0)) {
        dpadSpent_ = true;
        queue.push(std::string(stepKey(dpadX_, dpadY_)));
    }
}

}  // namespace skarmo::platform
