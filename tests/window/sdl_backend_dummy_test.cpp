// The SDL backend on SDL's dummy video driver, which needs no display. The driver saves every
// presented frame as a BMP file in the working folder (SDL_VIDEO_DUMMY_SAVE_FRAMES), so the
// tests compare what reached the window with the frame buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_queue.h"
#include "platform/sdl/display_reason.h"
#include "platform/sdl/event_pump_gate.h"
#include "platform/sdl/input_method.h"
#include "platform/sdl/sdl_backend.h"

namespace skarmo::platform {
namespace {

namespace fs = std::filesystem;

// The size of the frames drawn and of the bitmaps expected back; mismatchesWithNewestFrame()
// refuses any other size.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// These tests make the backend on the dummy driver, which the game's own backend refuses.
const SdlWindowOptions kDummyAllowed{.allowInvisibleDrivers = true};

// readBitmap() fills this with exactly width * height pixels, so an index into it means the same
// pixel as in a frame buffer of that size.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row from the top
};

// Goes from the highest byte down, shifting as it goes: the bytes 80 02 00 00 give 0x280, which is
// 640. The caller makes sure that at + count lies within the bytes, and count is at most 4.
std::uint32_t readLittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// Reads an uncompressed bottom-up BMP of 24 or 32 bits per pixel, as the dummy driver writes.
std::optional<Bitmap> readBitmap(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                           std::istreambuf_iterator<char>()};
    // 54 bytes are the file header of 14 and the basic info header of 40, so the header fields
    // read below lie inside the data. A file that could not be opened yields no bytes and ends
    // here too.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    // The header says where the pixels start; longer headers than the basic one exist, so 54
    // cannot be assumed.
    const std::size_t offset = readLittleEndian(bytes, 10, 4);
    const auto width = static_cast<int>(readLittleEndian(bytes, 18, 4));
    const auto height = static_cast<int>(readLittleEndian(bytes, 22, 4));
    const auto bytesPerPixel = static_cast<int>(readLittleEndian(bytes, 28, 2)) / 8;
    // A negative height marks a bitmap stored from the top down, which the row arithmetic below
    // does not handle.
    if (width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return std::nullopt;
    }
    // BMP rows are padded to a multiple of 4 bytes. Five pixels of 3 bytes take 15 and are stored
    // as 16; 640 of them take 1920 and need no padding.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    // Checked once for the whole picture, so the loops can read without a test of their own. A
    // file cut short is refused here.
    if (bytes.size() < offset + stride * height) {
        return std::nullopt;
    }
    Bitmap bitmap{width, height, {}};
    bitmap.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The file stores the bottom row first: in a picture 480 high, row 0 of the result is row
        // 479 of the file.
        const std::size_t row = offset + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // The bytes lie as blue, green, red, so three of them read little-endian make
            // 0x00RRGGBB. The fourth byte of a 32-bit pixel is left out.
            bitmap.pixels.push_back(readLittleEndian(bytes, at, 3));
        }
    }
    return bitmap;
}

// SetUp() deletes what this matches and newestFrame() searches it, so the two have to agree on the
// name. Other files in the working folder are left alone.
bool isSavedFrame(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with("SDL_window") && name.ends_with(".bmp");
}

// The file names end in the frame number, zero-padded, counted across the whole process.
std::optional<fs::path> newestFrame() {
    std::optional<fs::path> newest;
    std::string newestNumber;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        if (!isSavedFrame(entry.path())) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        // The text after the last dash, number and extension. Zero padding makes the comparison of
        // strings follow the numbers: 00000009 sorts before 00000010.
        const std::string number = name.substr(name.rfind('-') + 1);
        if (!newest || number > newestNumber) {
            newest = entry.path();
            newestNumber = number;
        }
    }
    return newest;
}

// A frame whose every pixel differs from its neighbours, with top bytes of 0x00 as the sprites
// store them as well as others, so that a wrong pitch, channel order or alpha blending shows.
std::vector<std::uint32_t> patternFrame(std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            // A zero top byte falls on each pixel whose x + y is a multiple of 3, so both kinds
            // stand side by side along a row.
            const std::uint32_t topByte = (ux + uy) % 3 == 0 ? 0x00 : 0xFF;
            // With seed 1, the pixel at x = 1, y = 0 gets red 7 + 1 = 8, green 0 + 3 = 3 and blue
            // 1 ^ 0 = 1, stored as 0xFF080301. Raising the seed by one changes red by 1 and green
            // by 3 everywhere, so a stale frame is told from a fresh one.
            const std::uint32_t rgb = ((ux * 7 + seed) & 0xFF) << 16 |
                                      ((uy * 5 + seed * 3) & 0xFF) << 8 | ((ux ^ uy) & 0xFF);
            pixels[static_cast<std::size_t>(y) * kWidth + x] = topByte << 24 | rgb;
        }
    }
    return pixels;
}

// How many pixels of the newest saved frame differ from `expected` in their colour.
int mismatchesWithNewestFrame(const std::vector<std::uint32_t>& expected) {
    const std::optional<fs::path> path = newestFrame();
    if (!path) {
        ADD_FAILURE() << "no frame saved in " << fs::current_path();
        // -1 is no possible count, so a caller that expects 0 fails as well.
        return -1;
    }
    const std::optional<Bitmap> bitmap = readBitmap(*path);
    // The size check also keeps the loop below inside the bitmap, as the expected frames are of
    // this size.
    if (!bitmap || bitmap->width != kWidth || bitmap->height != kHeight) {
        ADD_FAILURE() << *path << " is no " << kWidth << " x " << kHeight << " bitmap";
        return -1;
    }
    int mismatches = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The top byte is no part of the colour, and readBitmap() leaves it at zero, so it is
        // masked out of the expected pixel.
        if (bitmap->pixels[i] != (expected[i] & 0x00FFFFFF)) {
            ++mismatches;
        }
    }
    return mismatches;
}

// Hands out a pointer into the vector and no copy. The vector has to outlive the backend's use of
// it and must not be resized meanwhile.
FrameBuffer frameOf(std::vector<std::uint32_t>& pixels) {
    return FrameBuffer{pixels.data(), kWidth, kHeight};
}

class DummySdlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // On another driver no frames would be saved and the tests would fail in puzzling ways, so
        // the fixture stops with the settings to use.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(driver != nullptr && std::string(driver) == "dummy")
            << "run with SDL_VIDEODRIVER=dummy and SDL_VIDEO_DUMMY_SAVE_FRAMES=1";
        // Frames of earlier tests would be taken for the newest one, and would break the tests
        // that expect no frame at all.
        for (const auto& entry : fs::directory_iterator(fs::current_path())) {
            if (isSavedFrame(entry.path())) {
                fs::remove(entry.path());
            }
        }
    }
};

TEST_F(DummySdlBackend, PresentShowsTheFrameBufferAsItIsNow) {
    std::vector<std::uint32_t> pixels = patternFrame(1);
    SdlBackend backend(kDummyAllowed);
    backend.setCaption("Skarmo dummy test");
    ASSERT_TRUE(backend.openWindow(frameOf(pixels)));

    backend.present();
    EXPECT_EQ(mismatchesWithNewestFrame(pixels), 0);

    // In place: the backend keeps the buffer's address.
    std::ranges::copy(patternFrame(2), pixels.begin());
    // If present() showed a copy taken when the window opened, the pixels of pattern 1 would turn
    // up here.
    backend.present();
    EXPECT_EQ(mismatchesWithNewestFrame(pixels), 0);
}

TEST_F(DummySdlBackend, OpeningAgainKeepsTheWindowForAFrameOfTheSameSize) {
    std::vector<std::uint32_t> first = patternFrame(3);
    std::vector<std::uint32_t> second = patternFrame(4);
    std::vector<std::uint32_t> smaller(static_cast<std::size_t>(320) * 240);
    SdlBackend backend(kDummyAllowed);
    ASSERT_TRUE(backend.openWindow(frameOf(first)));

    // A second opening at the same size succeeds and switches to the new buffer: the next frame
    // has to show pattern 4, not 3.
    ASSERT_TRUE(backend.openWindow(frameOf(second)));
    backend.present();
    EXPECT_EQ(mismatchesWithNewestFrame(second), 0);

    // Another size is refused, and the refusal must not disturb the buffer in use, so pattern 4
    // still shows afterwards.
    EXPECT_FALSE(backend.openWindow(FrameBuffer{smaller.data(), 320, 240}));
    backend.present();
    EXPECT_EQ(mismatchesWithNewestFrame(second), 0);
}

TEST_F(DummySdlBackend, ABackendOpensAfterAnotherHasShutDown) {
    std::vector<std::uint32_t> pixels = patternFrame(5);
    {
        SdlBackend first(kDummyAllowed);
        ASSERT_TRUE(first.openWindow(frameOf(pixels)));
        first.present();
    }
    // The assignment may put the pixels at a new address. That is allowed here because the first
    // backend, which was given the old one, has gone with its block.
    pixels = patternFrame(6);
    SdlBackend second(kDummyAllowed);
    ASSERT_TRUE(second.openWindow(frameOf(pixels)));
    second.present();
    EXPECT_EQ(mismatchesWithNewestFrame(pixels), 0);
}

TEST_F(DummySdlBackend, WithoutAVideoDriverNoWindowOpensAndTheRestStaysHarmless) {
    std::vector<std::uint32_t> pixels = patternFrame(7);
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "no-such-driver", 1), 0);
    SdlBackend backend(kDummyAllowed);
    const bool opened = backend.openWindow(frameOf(pixels));
    // Put back before any expectation, since SetUp() of the tests that follow in this process
    // insists on "dummy".
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);

    EXPECT_FALSE(opened);
    EXPECT_TRUE(
        backend.failure().starts_with("cannot open the window: no display is set "
                                      "(DISPLAY and WAYLAND_DISPLAY are empty) (SDL: "))
        << backend.failure();
    // With no window these calls must return without a frame, a key or a crash; the wait gets 0 ms
    // so that it cannot hold up the test.
    backend.present();
    KeyQueue keys;
    backend.collectKeys(keys);
    backend.waitForEvent(0);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(newestFrame().has_value());
}

TEST_F(DummySdlBackend, ABackendThatAllowsNoInvisibleDriverRefusesEachOfThem) {
    std::vector<std::uint32_t> pixels = patternFrame(7);
    for (const char* driver : {"dummy", "evdev", "offscreen"}) {
        SCOPED_TRACE(driver);
        ASSERT_EQ(setenv("SDL_VIDEODRIVER", driver, 1), 0);
        // The display name given here comes back in the failure text, in place of the "no display
        // is set" of a backend without one.
        SdlBackend backend({.x11Display = ":98"});
        const bool opened = backend.openWindow(frameOf(pixels));
        ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);

        EXPECT_FALSE(opened);
        EXPECT_EQ(backend.failure(), std::string("cannot open the window: the display :98 does not "
                                                 "answer (SDL: its video driver is \"") +
                                         driver + "\", which shows no window)");
        // A driver that had been let through would leave a saved frame here.
        backend.present();
        EXPECT_FALSE(newestFrame().has_value());
    }

    // Refusing leaves SDL shut down, so that a backend that allows the driver opens after it.
    SdlBackend allowed(kDummyAllowed);
    EXPECT_TRUE(allowed.openWindow(frameOf(pixels)));
    // A successful opening leaves no failure text.
    EXPECT_TRUE(allowed.failure().empty());
}

// The dummy driver has no input, so once the window's own events are collected every wait runs
// to its time-out.
TEST_F(DummySdlBackend, WaitsAndSleepsLastTheirTimeOnTheBackendClock) {
    std::vector<std::uint32_t> pixels = patternFrame(8);
    struct Case {
        const char* what;
        bool windowOpen;
        bool wait;
        int milliseconds;
    };
    const Case cases[] = {
        {"sleep before the window opens", false, false, 30},
        {"wait before the window opens", false, true, 30},
        {"sleep with the window open", true, false, 30},
        {"wait with the window open", true, true, 30},
    };
    // One backend serves the four cases in order. The two without a window have to come first, as
    // nothing closes it again, and the last case opens it a second time at the same size.
    SdlBackend backend(kDummyAllowed);
    KeyQueue keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.windowOpen) {
            ASSERT_TRUE(backend.openWindow(frameOf(pixels)));
        }
        backend.collectKeys(keys);
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = backend.clockSeconds();
        if (c.wait) {
            backend.waitForEvent(c.milliseconds);
        } else {
            backend.sleepMilliseconds(c.milliseconds);
        }
        const double elapsed = backend.clockSeconds() - start;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        // A rest of 30 ms has to last at least 29 on the backend's clock; the millisecond allows
        // for rounding.
        EXPECT_GE(elapsed, c.milliseconds / 1000.0 - 0.001);
        // Read inside the wall-clock interval, so never longer than it, however busy the
        // machine is.
        EXPECT_LE(elapsed, wall.count() + 0.001);
    }
    EXPECT_TRUE(keys.empty());
}

TEST_F(DummySdlBackend, TheScreenSaverStaysAllowed) {
    std::vector<std::uint32_t> pixels = patternFrame(9);
    SdlBackend backend(kDummyAllowed);
    ASSERT_TRUE(backend.openWindow(frameOf(pixels)));
    // SDL switches the screen saver off when its video starts unless asked not to, so this holds
    // only if the backend asks.
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
}

// The icon is read as width * height pixels; one whose vector holds fewer, here by far, would
// send SDL reading past the end of it.
TEST_F(DummySdlBackend, AnIconWithTooFewPixelsIsRefusedAndTheWindowGoesOn) {
    std::vector<std::uint32_t> pixels = patternFrame(12);
    SdlBackend backend(kDummyAllowed);
    ASSERT_TRUE(backend.openWindow(frameOf(pixels)));
    constexpr int kClaimedSize = 4096;
    // The image claims 4096 x 4096, nearly 16.8 million pixels, and holds one. The size has to be
    // compared before SDL is given the pointer.
    backend.setIcon(ArgbImage{kClaimedSize, kClaimedSize, {0xFFFFFFFF}});
    backend.present();
    EXPECT_EQ(mismatchesWithNewestFrame(pixels), 0);
}

// The modifiers travel inside the event, because pushing an event does not change the keyboard
// state SDL keeps. The function returns void, as a fatal assertion of GoogleTest requires.
void pushKeyDown(SDL_Keycode key, Uint16 modifiers, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Empties the queue in its own order, so that one case's keys cannot be counted in the next.
std::vector<std::string> takeAll(KeyQueue& keys) {
    std::vector<std::string> taken;
    while (const std::optional<std::string> key = keys.take()) {
        taken.push_back(*key);
    }
    return taken;
}

// One window through a sequence of key presses, each case starting where the last one left it.
TEST_F(DummySdlBackend, AltEnterAndF11SwitchFullScreenWithoutAKeyAndIgnoreRepeats) {
    std::vector<std::uint32_t> pixels = patternFrame(10);
    struct Case {
        const char* what;
        SDL_Keycode key;
        Uint16 modifiers;
        bool repeat;
        bool fullScreenAfter;
        std::vector<std::string> keysAfter;
    };
    // fullScreenAfter is the state after the row and carries over to the next. A repeat that was
    // not ignored would flip it back, which is why the repeat rows expect the value of the row
    // before.
    const Case cases[] = {
        {"F11 switches full screen on", SDLK_F11, KMOD_NONE, false, true, {}},
        {"a repeat of F11 is ignored", SDLK_F11, KMOD_NONE, true, true, {}},
        {"F11 switches it off again", SDLK_F11, KMOD_NONE, false, false, {}},
        {"left Alt+Enter switches it on", SDLK_RETURN, KMOD_LALT, false, true, {}},
        {"a repeat of Alt+Enter is ignored", SDLK_RETURN, KMOD_LALT, true, true, {}},
        {"right Alt with the keypad's Enter switches it off",
         SDLK_KP_ENTER,
         KMOD_RALT,
         false,
         false,
         {}},
        {"Enter alone is a key of the game", SDLK_RETURN, KMOD_NONE, false, false, {"\r"}},
        {"so is a repeat of it", SDLK_RETURN, KMOD_NONE, true, false, {"\r"}},
    };
    SdlBackend backend(kDummyAllowed);
    ASSERT_TRUE(backend.openWindow(frameOf(pixels)));
    KeyQueue keys;
    // Whatever opening the window put into the queue is dropped first, so that the counting starts
    // from the test's own presses.
    backend.collectKeys(keys);
    takeAll(keys);
    const std::uint64_t arrivalsBefore = keys.arrivals();
    std::uint64_t gameKeys = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushKeyDown(c.key, c.modifiers, c.repeat);
        backend.collectKeys(keys);
        EXPECT_EQ(backend.fullScreen(), c.fullScreenAfter);
        EXPECT_EQ(takeAll(keys), c.keysAfter);
        // Only the last two rows give a key, one each, so the arrivals have to grow by 2 over the
        // whole table.
        gameKeys += c.keysAfter.size();
    }
    // A wait for a key ends on arrivals alone: the switches add none.
    EXPECT_EQ(keys.arrivals() - arrivalsBefore, gameKeys);
}

TEST_F(DummySdlBackend, TextInputArrivesAsCodePage437KeysAndTheRestIsSkipped) {
    std::vector<std::uint32_t> pixels = patternFrame(11);
    struct Case {
        const char* what;
        std::string_view utf8;
        std::vector<std::string> keys;
    };
    // The text "a\xFF" is split from "b" because a hex escape takes in as many hex digits as
    // follow, and b is one. Characters the code page lacks are dropped singly, while a broken byte
    // ends the rest of its event.
    const Case cases[] = {
        {"a letter", "a", {"a"}},
        {"several characters in one event", "t8", {"t", "8"}},
        {"two-byte UTF-8", "\xC3\xA9", {"\x82"}},
        {"three-byte UTF-8, the full block", "\xE2\x96\x88", {"\xDB"}},
        {"a character the code page lacks", "\xE2\x82\xAC", {}},
        {"four-byte UTF-8 the code page lacks, between letters", "x\xF0\x9F\x98\x80y", {"x", "y"}},
        {"a byte that is no UTF-8 ends the text, nothing made up",
         "a\xFF"
         "b",
         {"a"}},
        {"a sequence cut short", "\xC3", {}},
    };
    SdlBackend backend(kDummyAllowed);
    ASSERT_TRUE(backend.openWindow(frameOf(pixels)));
    KeyQueue keys;
    backend.collectKeys(keys);
    takeAll(keys);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh, zeroed event for each case: the copy below brings no closing zero, so the zeros
        // already there end the text. The strict size check keeps room for one.
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        ASSERT_LT(c.utf8.size(), sizeof(event.text.text));
        std::ranges::copy(c.utf8, event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        backend.collectKeys(keys);
        EXPECT_EQ(takeAll(keys), c.keys);
    }
}

// Sets or unsets one environment variable for its lifetime, and puts back what was there.
class ScopedVariable {
public:
    // Keeps the pointer to the name, so the name has to outlive the object; the tests pass
    // literals.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, as the pointer from getenv() may not survive the setenv() below. An
            // empty optional means the variable was unset, which is not the same as set to
            // nothing.
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Every test above opens its window on the dummy driver that SDL_VIDEODRIVER names, whatever
// the backend asks for: the player's variable decides.
TEST(VideoDrivers, OnlyTheDisplaysThatAreSetAreTried) {
    struct Case {
        const char* x11;
        const char* wayland;
        const char* drivers;
    };
    for (const Case& c :
         {Case{"", "", "x11"}, Case{":0", "", "x11"}, Case{"", "wayland-0", "wayland"},
          Case{":0", "wayland-0", "x11,wayland"}}) {
        SCOPED_TRACE(std::string(c.x11) + " " + c.wayland);
        EXPECT_EQ(videoDriversFor(c.x11, c.wayland), c.drivers);
    }
}

TEST(InputMethod, ConfiguredByAnyOfItsVariablesUnlessItNamesNone) {
    struct Case {
        const char* variable;
        const char* value;
        bool configured;
    };
    const Case cases[] = {
        {"XMODIFIERS", nullptr, false},    {"XMODIFIERS", "", false},
        {"XMODIFIERS", "@im=none", false}, {"XMODIFIERS", "@im=ibus", true},
        {"GTK_IM_MODULE", "ibus", true},   {"QT_IM_MODULE", "fcitx", true},
        {"SDL_IM_MODULE", "fcitx", true},
    };
    for (const Case& c : cases) {
        // All four variables are cleared first, so that the desktop the tests run on cannot decide
        // the answer and each case sets just one.
        ScopedVariable xmodifiers("XMODIFIERS", nullptr);
        ScopedVariable gtk("GTK_IM_MODULE", nullptr);
        ScopedVariable qt("QT_IM_MODULE", nullptr);
        ScopedVariable sdl("SDL_IM_MODULE", nullptr);
        // Declared last and so undone first: it goes back to unset, and then the guard of the same
        // variable above restores the value from outside the test.
        const ScopedVariable tried(c.variable, c.value);
        EXPECT_EQ(inputMethodConfigured(), c.configured)
            << c.variable << "=" << (c.value != nullptr ? c.value : "(unset)");
    }
}

TEST(InputMethod, TheSessionBusIsHiddenOnlyForTheLifetimeOfTheGuard) {
    // The cast gives both entries of the list one type; a bare nullptr beside a string would not
    // compile in this loop.
    for (const char* address : {static_cast<const char*>(nullptr), "unix:path=/run/bus"}) {
        const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", address);
        {
            const SessionBusHidden hidden;
            EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
        }
        const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr) {
            // A variable that was unset has to be unset again, not left behind with some value.
            EXPECT_EQ(after, nullptr);
        } else {
            EXPECT_STREQ(after, address);
        }
    }
}

TEST(EventPumpGate, ARestIsShortAfterAKeyOnlyWhileAnInputMethodIsInUse) {
    for (const bool inputMethod : {false, true}) {
        EventPumpGate gate(inputMethod);
        // -1 stands for no limit from the caller and is capped at a second. A shorter limit wins,
        // so 6 stays 6.
        EXPECT_EQ(gate.longestWaitMs(-1), 1000) << inputMethod;
        EXPECT_EQ(gate.longestWaitMs(6), 6) << "a frame due ends it sooner";
        // Without a window every pass pumps; a key in that pump starts the composing second.
        ASSERT_TRUE(gate.pumpDue(nullptr));
        gate.keyArrived();
        // While text may be composed the cap falls to 10 ms; without an input method the key
        // changes nothing. The caller's 6 ms is below both caps and stays.
        EXPECT_EQ(gate.longestWaitMs(-1), inputMethod ? 10 : 1000) << inputMethod;
        EXPECT_EQ(gate.longestWaitMs(6), 6) << inputMethod;
    }
}

}  // namespace
}  // namespace skarmo::platform
