// The pads of the SDL backend, driven through SDL's virtual joysticks in a real window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/key_texts.h"
#include "platform/pad_input.h"
#include "platform/platform.h"
#include "platform/screen_format.h"
#include "platform/sdl/sdl_backend.h"

namespace skarmo::platform {
namespace {

// The limit bounds the wait for a key that fails to come. nextKey() returns as soon as one is
// there, so a long limit costs time only when a test fails.
constexpr double kTimeoutSeconds = 10.0;

// Key texts may hold control bytes or code page bytes, which a terminal would act on or garble, so
// the log prints them as hex: the key "7" becomes 37 and Escape becomes 1b.
std::string hexOf(std::string_view key) {
    std::string hex;
    for (const char c : key) {
        // Two hex digits and the closing zero.
        char digits[3];
        // Where char is signed, a byte such as 0x82 would widen to a negative int and print as
        // ffffff82, cut to "ff" by the buffer. The cast keeps it at 82.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

// A pad of every button and axis SDL's game controllers know, which SDL maps by itself.
class VirtualPad {
public:
    // Attaching makes the device and opening it gives the handle that the setters need. If either
    // step fails joystick_ stays null, so a test has to check attached() before it presses
    // anything.
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With as many axes and buttons as the controller enums have values, an enum value is also
        // the raw index on this joystick. button() and stick() rely on that and pass the enums
        // straight through.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "skarmo test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    ~VirtualPad() {
        if (joystick_ != nullptr) {
            // The id has to be read while the handle is still open. It then finds the device again
            // in the current list, since detaching takes a device index and not a handle.
            const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
            SDL_JoystickClose(joystick_);
            // The device index may have moved since; the instance id has not.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                    SDL_JoystickDetachVirtual(i);
                }
            }
        }
    }
    // A copy would close the same handle and detach the same device a second time.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    // SDL stores the new state and reports it at its next joystick update, so a press shows up
    // only once the test polls or waits.
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    // A negative y is up, as on SDL's controllers. Both axes are set before the next update, so a
    // slant arrives as one position and not as two straight moves.
    void stick(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    }

private:
    // The device index at the moment of attaching. It can go stale when other pads come or go,
    // which is why the destructor searches by instance id instead.
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// A button of the table without a case here becomes INVALID, which presses nothing, and the table
// test then times out with an empty key. A new button in kPadActions needs its case here.
SDL_GameControllerButton sdlButton(PadButton button) {
    switch (button) {
        case PadButton::A:
            return SDL_CONTROLLER_BUTTON_A;
        case PadButton::B:
            return SDL_CONTROLLER_BUTTON_B;
        case PadButton::X:
            return SDL_CONTROLLER_BUTTON_X;
        case PadButton::Y:
            return SDL_CONTROLLER_BUTTON_Y;
        case PadButton::Back:
            return SDL_CONTROLLER_BUTTON_BACK;
        case PadButton::LeftShoulder:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        default:
            return SDL_CONTROLLER_BUTTON_INVALID;
    }
}

class GamepadTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        folder_ =
            std::filesystem::temp_directory_path() / ("skarmo-pad-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // The scope refers to the backend, so it has to go first. The folder goes last, when no
        // backend is left that was given it.
        scope_.reset();
        backend_.reset();
        std::filesystem::remove_all(folder_);
    }

    void open() {
        backend_.emplace(SdlWindowOptions{.configFolder = folder_.string()});
        // The scope has to stand before openWindow(), which takes no backend argument and works on
        // the one in scope.
        scope_.emplace(*backend_);
        ASSERT_TRUE(openWindow(kScreenWidth, kScreenHeight)) << backend_->failure();
    }

    // The first key the turn loop's passes poll within the time-out; empty for none.
    static std::string nextKey(double seconds = kTimeoutSeconds) {
        const double deadline = clockSeconds() + seconds;
        while (clockSeconds() < deadline) {
            if (std::string key = pollKeyOrIdle(); !key.empty()) {
                return key;
            }
        }
        return {};
    }

    // Every key polled for the next `seconds`, as the turn loop would take them.
    static std::vector<std::string> keysFor(double seconds) {
        std::vector<std::string> keys;
        const double deadline = clockSeconds() + seconds;
        while (clockSeconds() < deadline) {
            if (std::string key = pollKeyOrIdle(); !key.empty()) {
                keys.push_back(key);
            }
        }
        return keys;
    }

    std::filesystem::path folder_;
    std::optional<SdlBackend> backend_;
    std::optional<BackendScope> scope_;
};

TEST_F(GamepadTest, EveryButtonOfTheTableGivesItsKeyText) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    for (const PadAction& action : kPadActions) {
        SCOPED_TRACE(std::string(action.label));
        pad.button(sdlButton(action.button), true);
        // The button stays down while nextKey() polls, so a button that answers only after being
        // held, as Back does, passes as well.
        const std::string key = nextKey();
        EXPECT_EQ(key, action.key);
        std::printf("button %-24s gives %s\n", std::string(action.label).c_str(),
                    hexOf(key).c_str());
        pad.button(sdlButton(action.button), false);
        EXPECT_EQ(keysFor(0.05), std::vector<std::string>{}) << "the release gave a key";
    }
}

TEST_F(GamepadTest, TheStickAndTheDpadGiveTheEightSteps) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    constexpr Sint16 kFar = 30000;
    // On both axes at once, 21000 puts the stick about 21000 x 1.414 = 29700 from the centre,
    // nearly as far out as kFar does on one axis.
    constexpr Sint16 kSlant = 21000;
    struct StickCase {
        const char* what;
        Sint16 x;
        Sint16 y;
        const char* key;
    };
    // The slants are expected as the digits in the corners of a numeric keypad: 7 for up left, 9
    // for up right, 1 for down left, 3 for down right.
    const StickCase sticks[] = {
        {"up", 0, -kFar, keys::kUp},         {"down", 0, kFar, keys::kDown},
        {"left", -kFar, 0, keys::kLeft},     {"right", kFar, 0, keys::kRight},
        {"up left", -kSlant, -kSlant, "7"},  {"up right", kSlant, -kSlant, "9"},
        {"down left", -kSlant, kSlant, "1"}, {"down right", kSlant, kSlant, "3"},
    };
    for (const StickCase& c : sticks) {
        SCOPED_TRACE(c.what);
        pad.stick(c.x, c.y);
        const std::string key = nextKey();
        EXPECT_EQ(key, c.key);
        std::printf("stick %-10s gives %s\n", c.what, hexOf(key).c_str());
        // The stick goes back to the centre between cases, and the polling lets the backend see it
        // there before the next direction.
        pad.stick(0, 0);
        EXPECT_EQ(keysFor(0.05), std::vector<std::string>{});
    }

    struct DpadCase {
        const char* what;
        std::vector<SDL_GameControllerButton> buttons;
        const char* key;
    };
    // The pairs are listed in differing orders, up before left but right before up, as the key
    // must not depend on which button is named first.
    const DpadCase dpads[] = {
        {"up", {SDL_CONTROLLER_BUTTON_DPAD_UP}, keys::kUp},
        {"down", {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, keys::kDown},
        {"left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, keys::kLeft},
        {"right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, keys::kRight},
        {"up left", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT}, "7"},
        {"up right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_UP}, "9"},
        {"down left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_DOWN}, "1"},
        {"down right", {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, "3"},
    };
    for (const DpadCase& c : dpads) {
        SCOPED_TRACE(c.what);
        // Two directions pressed at once, as a thumb on a corner does, or one alone.
        for (const SDL_GameControllerButton button : c.buttons) {
            // No poll comes between the presses of a pair. One in between could give the first
            // direction as a step of its own.
            pad.button(button, true);
        }
        const std::string key = nextKey();
        EXPECT_EQ(key, c.key);
        std::printf("D-pad %-10s gives %s\n", c.what, hexOf(key).c_str());
        for (const SDL_GameControllerButton button : c.buttons) {
            pad.button(button, false);
        }
        // Letting go of a corner must not leave a straight step behind from either of its two
        // buttons.
        EXPECT_EQ(keysFor(0.05), std::vector<std::string>{});
    }
}

TEST_F(GamepadTest, AHeldDirectionGivesOneStep) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    // Finding the pad may take up to a second of the 1.6 below, which leaves about 0.6 seconds of
    // holding in which a repeat would show. The stick, already found, gets 0.6 seconds outright.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // A pad plugged in while the game rests is found within the rest's second.
    EXPECT_EQ(keysFor(1.6), std::vector<std::string>{keys::kLeft});
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad.stick(0, 32767);
    EXPECT_EQ(keysFor(0.6), std::vector<std::string>{keys::kDown});
    pad.stick(0, 0);
    EXPECT_EQ(keysFor(0.1), std::vector<std::string>{});
}

TEST_F(GamepadTest, AShortPressOfTheGiveUpButtonDoesNothing) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(keysFor(0.2), std::vector<std::string>{});
    // The silence after the release shows that the short press is dropped and not merely late. The
    // second press is then held until Escape comes, so the dropped one has not blocked the button.
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(keysFor(0.6), std::vector<std::string>{});
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(nextKey(), keys::kEscape);
}

TEST_F(GamepadTest, APadPresentAtTheStartOrPluggedInMidGameWorks) {
    // A virtual pad needs the joystick subsystem running before the backend exists, so the test
    // starts it by hand.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    {
        std::optional<VirtualPad> early(std::in_place);
        ASSERT_TRUE(early->attached()) << SDL_GetError();
        open();
        // SDL counts the starts of a subsystem, so this gives back the test's own start and leaves
        // the one the backend holds.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        early->button(SDL_CONTROLLER_BUTTON_Y, true);
        EXPECT_EQ(nextKey(), "y");
        // The pad goes while Y is still down. The check after the block expects no key from that,
        // and the next pad must work all the same.
        early.reset();
    }
    // A game under way without a pad, then one plugged in.
    EXPECT_EQ(keysFor(0.3), std::vector<std::string>{});
    VirtualPad late;
    ASSERT_TRUE(late.attached()) << SDL_GetError();
    late.button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(nextKey(), "n");
}

TEST_F(GamepadTest, AWaitWithAPadConnectedWakesAtMostAHundredTimesASecond) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    // The pad is found on a pass, at the latest after a rest's second; from then on each wait
    // for an event wants it read again.
    EXPECT_EQ(keysFor(1.2), std::vector<std::string>{});
    int wakeUps = 0;
    const double start = clockSeconds();
    while (clockSeconds() - start < 1.0) {
        // A wait of -1 sets no limit of its own. If the pad did not shorten it, it would return
        // about once a second and miss the lower bound of 20.
        backend_->waitForEvent(-1);
        ++wakeUps;
    }
    std::printf("a wait for a key with a pad connected: %d wake-ups in a second\n", wakeUps);
    // A hundred waits of 10 ms fill the second, and one more may begin just before it ends. The
    // lower bound is loose, 50 ms a wait, to leave room for a busy machine.
    EXPECT_LE(wakeUps, 101);
    EXPECT_GE(wakeUps, 20) << "the pad is hardly read";
}

TEST_F(GamepadTest, EachRefusedLineOfThePlayersMappingsIsNamedAndSkipped) {
    const char* kGuid = "03000000de2800000112000001000000";
    {
        std::ofstream db(folder_ / "gamecontrollerdb.txt");
        db << "# a comment\n"
           << "not a mapping at all\n"
           << kGuid << ",Players Own Pad,a:b0,b:b1,x:b2,y:b3,platform:Linux,\r\n"
           << "\n"
           << "03000000de2800000212000001000000,Another System's Pad,a:b0,platform:Windows,\n"
           << "03000000de2800000312000001000000\n";
    }
    // The mappings are read during open(), so the capture has to begin before it.
    testing::internal::CaptureStderr();
    open();
    const std::string said = testing::internal::GetCapturedStderr();
    std::printf("%s", said.c_str());
    const std::string file = (folder_ / "gamecontrollerdb.txt").string();
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; at < said.size(); at = end + 1) {
        end = said.find('\n', at);
        lines.push_back(said.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 2U) << said;
    // rfind() with position 0 tests for a prefix. The numbers count from 1 and include comments
    // and blank lines, so they match what an editor shows.
    EXPECT_EQ(lines[0].rfind("skarmo: " + file + ":2: ", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1].rfind("skarmo: " + file + ":6: ", 0), 0U) << lines[1];
    // The question goes to SDL itself, which proves that the good line reached it. The returned
    // string belongs to the caller, hence SDL_free() below.
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(kGuid));
    ASSERT_NE(mapping, nullptr) << "the good line was not added";
    EXPECT_NE(std::string(mapping).find("Players Own Pad"), std::string::npos);
    SDL_free(mapping);
}

// A player's hand on a virtual pad, moved as the game's words say where it stands: it leaves
// the splash with A, then in each game holds Back until the game is given up and keeps holding
// it at the question for longer than a hold takes; then it lets go and answers Y, and after the
// last round B. Everything else is the window's.
class HoldingHand : public Backend {
public:
    static constexpr double kHeldAtQuestionSeconds = 0.6;
    static constexpr double kStuckSeconds = 10.0;
    // The longest rest, so that the hand moves on time.
    static constexpr int kStepMs = 10;

    HoldingHand(SdlBackend& inner, int rounds) : inner_(inner), rounds_(rounds) {}

    bool openWindow(const FrameBuffer& frame) override {
        if (!inner_.openWindow(frame)) {
            return false;
        }
        pad_.emplace();
        enter(Stage::Splash);
        return pad_->attached();
    }
    void setCaption(std::string_view caption) override { inner_.setCaption(caption); }
    void present() override { inner_.present(); }
    void frameCompleted() override { inner_.frameCompleted(); }
    void collectKeys(KeyQueue& keys) override {
        move();
        inner_.collectKeys(keys);
    }
    void waitForEvent(int timeoutMs) override {
        inner_.waitForEvent(timeoutMs < 0 ? kStepMs : std::min(timeoutMs, kStepMs));
    }
    void rest(int timeoutMs) override {
        inner_.rest(timeoutMs < 0 ? kStepMs : std::min(timeoutMs, kStepMs));
    }
    void sleepMilliseconds(int milliseconds) override { inner_.sleepMilliseconds(milliseconds); }
    double clockSeconds() override { return inner_.clockSeconds(); }
    void say(std::string_view words, Urgency urgency) override {
        static_cast<void>(urgency);
        if (words.find("Do you want to play again? [Y/N]") != std::string_view::npos) {
            atQuestion_ = true;
        } else if (words.find("Level 1. ") != std::string_view::npos) {
            onBoard_ = true;
        }
    }

    int questions() const { return questions_; }
    bool answeredNo() const { return stage_ == Stage::AnsweredNo; }

private:
    enum class Stage { Splash, Board, HeldAtQuestion, AnsweredNo };

    void enter(Stage stage) {
        stage_ = stage;
        since_ = clockSeconds();
    }

    void move() {
        if (!pad_) {
            return;
        }
        const double now = clockSeconds();
        if (stage_ != Stage::AnsweredNo && now - since_ > kStuckSeconds) {
            throw std::runtime_error("the game stayed " + std::to_string(kStuckSeconds) +
                                     " s at one stage of round " + std::to_string(questions_));
        }
        switch (stage_) {
            case Stage::Splash:
                pad_->button(SDL_CONTROLLER_BUTTON_A, !onBoard_);
                if (onBoard_) {
                    onBoard_ = false;
                    pad_->button(SDL_CONTROLLER_BUTTON_BACK, true);
                    enter(Stage::Board);
                }
                break;
            case Stage::Board:
                if (atQuestion_) {
                    atQuestion_ = false;
                    ++questions_;
                    enter(Stage::HeldAtQuestion);
                }
                break;
            case Stage::HeldAtQuestion:
                if (now - since_ < kHeldAtQuestionSeconds) {
                    break;
                }
                pad_->button(SDL_CONTROLLER_BUTTON_BACK, false);
                if (questions_ == rounds_) {
                    pad_->button(SDL_CONTROLLER_BUTTON_B, true);
                    enter(Stage::AnsweredNo);
                } else if (onBoard_) {
                    // Y has started the next game: Back goes down on its board.
                    onBoard_ = false;
                    pad_->button(SDL_CONTROLLER_BUTTON_Y, false);
                    pad_->button(SDL_CONTROLLER_BUTTON_BACK, true);
                    enter(Stage::Board);
                } else {
                    pad_->button(SDL_CONTROLLER_BUTTON_Y, true);
                }
                break;
            case Stage::AnsweredNo:
                break;
        }
    }

    SdlBackend& inner_;
    int rounds_;
    std::optional<VirtualPad> pad_;
    Stage stage_ = Stage::Splash;
    double since_ = 0.0;
    int questions_ = 0;
    bool atQuestion_ = false;
    bool onBoard_ = false;
};

// Back held from a game into its question, a hundred times: the question takes only Y and N,
// so the run ends only at the hand's B.
TEST_F(GamepadTest, BackHeldAtTheQuestionNeverEndsTheRun) {
    SdlBackend window(SdlWindowOptions{.configFolder = folder_.string()});
    constexpr int kRounds = 100;
    HoldingHand hand(window, kRounds);
    const BackendScope scope(hand);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    const int exitCode = app::runSkarmo();
    std::filesystem::current_path(before);
    EXPECT_EQ(exitCode, 0) << window.failure();
    EXPECT_EQ(hand.questions(), kRounds);
    EXPECT_TRUE(hand.answeredNo()) << "the run ended by itself after question " << hand.questions();
}

}  // namespace
}  // namespace skarmo::platform
