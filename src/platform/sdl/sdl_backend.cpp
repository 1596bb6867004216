#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/frame_layout.h"
#include "platform/key_texts.h"
#include "platform/sdl/input_method.h"
#include "platform/sdl/x11_errors.h"

namespace skarmo::platform {
namespace {

// How long a wait without a window sleeps when it has no time-out: no key can come, and the
// caller waits again.
constexpr int kIdleWaitMs = 100;

// The video drivers that open no window on any screen; "evdev" is the dummy driver that reads
// the console's input devices.
constexpr std::array<std::string_view, 3> kInvisibleDrivers{"offscreen", "dummy", "evdev"};

bool isInvisible(std::string_view driver) {
    return std::ranges::find(kInvisibleDrivers, driver) != kInvisibleDrivers.end();
}

// The keypad is told by its physical key: its key code does not follow NumLock.
std::optional<std::string_view> keypadKey(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_8:
            return keys::kUp;
        case SDL_SCANCODE_KP_2:
            return keys::kDown;
        case SDL_SCANCODE_KP_4:
            return keys::kLeft;
        case SDL_SCANCODE_KP_6:
            return keys::kRight;
        case SDL_SCANCODE_KP_7:
            return keys::kHome;
        case SDL_SCANCODE_KP_1:
            return keys::kEnd;
        case SDL_SCANCODE_KP_9:
            return keys::kPageUp;
        case SDL_SCANCODE_KP_3:
            return keys::kPageDown;
        case SDL_SCANCODE_KP_5:
            return keys::kKeypadCentre;
        case SDL_SCANCODE_KP_0:
            return keys::kInsert;
        case SDL_SCANCODE_KP_PERIOD:
            return keys::kDelete;
        default:
            return std::nullopt;
    }
}

// Every key without a character that has a PC scan code gives its key text, so that it too
// ends a wait for a key; F11 switches full screen instead.
std::optional<std::string_view> specialKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP:
            return keys::kUp;
        case SDLK_DOWN:
            return keys::kDown;
        case SDLK_LEFT:
            return keys::kLeft;
        case SDLK_RIGHT:
            return keys::kRight;
        case SDLK_HOME:
            return keys::kHome;
        case SDLK_END:
            return keys::kEnd;
        case SDLK_PAGEUP:
            return keys::kPageUp;
        case SDLK_PAGEDOWN:
            return keys::kPageDown;
        case SDLK_INSERT:
            return keys::kInsert;
        case SDLK_DELETE:
            return keys::kDelete;
        case SDLK_F12:
            return keys::kF12;
        default:
            break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return keys::kFunction.at(static_cast<std::size_t>(key - SDLK_F1));
    }
    return std::nullopt;
}

// The keys whose character SDL sends no text input for.
std::optional<std::string_view> controlKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return keys::kEscape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return keys::kEnter;
        case SDLK_BACKSPACE:
            return keys::kBackspace;
        case SDLK_TAB:
            return keys::kTab;
        default:
            return std::nullopt;
    }
}

// Whether the event right behind the one just taken is text input: a keypad key with
// NumLock on brings its digit that way.
bool textInputFollows() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_TEXTINPUT;
}

// Pushes one key per character of a UTF-8 text that code page 437 has. SDL decodes the UTF-8;
// the code page comes from our own table, the one the glyphs are drawn from, as the system's
// CP437 converter may differ from it or be missing. The conversion stops at a byte that is no
// UTF-8, which SDL, the maker of the text, never sends.
void pushText(const char* text, KeyQueue& queue) {
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        return;
    }
    // With its terminator, so that the result ends in a whole zero code point: SDL ends it in a
    // single zero byte of its own.
    char* converted = SDL_iconv_string("UTF-32LE", "UTF-8", text, length + 1);
    if (converted == nullptr) {
        return;
    }
    for (const char* unit = converted;; unit += 4) {
        char32_t codePoint = 0;
        for (int i = 3; i >= 0; --i) {
            codePoint = codePoint << 8 | static_cast<unsigned char>(unit[i]);
        }
        if (codePoint == 0) {
            break;
        }
        if (const auto code = unicodeToCp437(codePoint)) {
            queue.push(std::string(1, static_cast<char>(*code)));
        }
    }
    SDL_free(converted);
}

// Alt+Enter and F11, which switch full screen on and off and are no keys of the game.
bool isFullScreenToggle(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

}  // namespace

SdlBackend::SdlBackend(SdlWindowOptions options)
    : options_(std::move(options)), pumpGate_(options_.inputMethod) {}

SdlBackend::~SdlBackend() {
    closeWindow();
}

bool SdlBackend::openWindow(const FrameBuffer& frame) {
    if (window_ != nullptr) {
        if (frame.width != frame_.width || frame.height != frame_.height) {
            return false;
        }
        frame_ = frame;
        return true;
    }
    // Over any environment variable: SDL's signal handlers would turn Ctrl+C in the terminal
    // into a quit event that the game does not obey, closing the last window would add a quit
    // event (a second close key), and vsync would hold up the input loop. SDL also blocks the
    // screen saver by default, which a game that mostly waits for keys has no reason to do.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
    // SDL 2.26 takes the class from these alone, when its video drivers start.
    if (!options_.windowClass.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 1);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str(), 1);
    }
    std::optional<SessionBusHidden> noInputMethod;
    if (!options_.inputMethod) {
        noInputMethod.emplace();
    }
    const int initialized = SDL_Init(SDL_INIT_VIDEO);
    noInputMethod.reset();
    if (initialized != 0) {
        failure_ = std::string("no display to open the window on: ") + SDL_GetError();
        closeWindow();
        return false;
    }
    // SDL falls back to its offscreen driver when no display answers.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!options_.allowInvisibleDrivers && isInvisible(driver)) {
        failure_ = "no display to open the window on: SDL's video driver is \"" +
                   std::string(driver) + "\", which shows no window";
        closeWindow();
        return false;
    }
    if (driver == "x11") {
        ignoreErrorsAboutVanishedWindows();
    }
    // Hidden until the renderer exists: creating it may recreate the window.
    window_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               frame.width, frame.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    // RGB888 ignores the top byte, which the sprites leave at 0x00; blending is off as well.
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     frame.width, frame.height);
    }
    if (texture_ == nullptr || SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE) != 0 ||
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0) {
        failure_ = std::string("the game window could not be opened: ") + SDL_GetError();
        closeWindow();
        return false;
    }
    failure_.clear();
    frame_ = frame;
    // A window manager that honours this keeps the frame at whole multiples; without one the
    // window may still get smaller, and redraw() scales the frame down.
    SDL_SetWindowMinimumSize(window_, frame.width, frame.height);
    applyIcon();
    SDL_ShowWindow(window_);
    SDL_StartTextInput();
    present();
    return true;
}

void SdlBackend::setCaption(std::string_view caption) {
    caption_ = caption;
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, caption_.c_str());
        pumpGate_.sdlCalled();
    }
}

void SdlBackend::present() {
    if (texture_ == nullptr) {
        return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame_.pixels,
                      frame_.width * static_cast<int>(sizeof(std::uint32_t)));
    redraw();
}

void SdlBackend::setIcon(ArgbImage icon) {
    icon_ = std::move(icon);
    applyIcon();
}

bool SdlBackend::fullScreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                     SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlBackend::applyIcon() {
    // SDL reads width * height pixels from the vector: an image of another count is no icon.
    const bool whole = icon_.width > 0 && icon_.height > 0 &&
                       icon_.pixels.size() == static_cast<std::size_t>(icon_.width) *
                                                  static_cast<std::size_t>(icon_.height);
    if (window_ == nullptr || !whole) {
        return;
    }
    // Borrows the pixels, which SDL copies into the window's icon before the surface goes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon_.pixels.data(), icon_.width, icon_.height, 32,
        icon_.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
        pumpGate_.sdlCalled();
    }
}

void SdlBackend::toggleFullScreen() {
    // The desktop's own resolution: the frame keeps its scaling, and no video mode changes.
    const Uint32 mode = fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, mode);
    pumpGate_.sdlCalled();
}

void SdlBackend::redraw() {
    SDL_RenderClear(renderer_);
    // The renderer's output is in pixels, which on a high-DPI screen outnumber the window's
    // points.
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) == 0) {
        const FrameLayout layout =
            layOutFrame(frame_.width, frame_.height, outputWidth, outputHeight);
        if (layout.width > 0 && layout.height > 0) {
            // Whole multiples stay sharp; a frame scaled down keeps its thin lines blended in.
            SDL_SetTextureScaleMode(
                texture_, layout.wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
    }
    SDL_RenderPresent(renderer_);
    // Waiting for the server's replies, Xlib may have taken events off the connection.
    pumpGate_.sdlCalled();
}

void SdlBackend::collectKeys(KeyQueue& queue) {
    if (window_ == nullptr || !pumpGate_.pumpDue(window_)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        translate(event, queue);
    }
}

void SdlBackend::translate(const SDL_Event& event, KeyQueue& queue) {
    switch (event.type) {
        case SDL_TEXTINPUT:
            pumpGate_.keyArrived();
            pushText(event.text.text, queue);
            break;
        case SDL_TEXTEDITING:
            pumpGate_.keyArrived();
            break;
        case SDL_KEYDOWN: {
            pumpGate_.keyArrived();
            // Character keys come as text input; the key-down gives only the keys without text.
            const SDL_Keysym& key = event.key.keysym;
            if (isFullScreenToggle(key)) {
                // A held key would switch back and forth.
                if (event.key.repeat == 0) {
                    toggleFullScreen();
                }
            } else if (const auto keypad = keypadKey(key.scancode)) {
                if (!textInputFollows()) {
                    queue.push(std::string(*keypad));
                }
            } else if (const auto special = specialKey(key.sym)) {
                queue.push(std::string(*special));
            } else if (const auto control = controlKey(key.sym)) {
                queue.push(std::string(*control));
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                queue.push(std::string(keys::kClose));
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                redraw();
            }
            break;
        case SDL_QUIT:
            queue.push(std::string(keys::kClose));
            break;
        default:
            break;
    }
}

void SdlBackend::waitForEvent(int timeoutMs) {
    if (window_ == nullptr) {
        sleepMilliseconds(timeoutMs >= 0 ? timeoutMs : kIdleWaitMs);
        return;
    }
    // Leaves what it pumped in SDL's queue.
    SDL_WaitEventTimeout(nullptr, pumpGate_.longestWaitMs(timeoutMs));
    pumpGate_.sdlCalled();
}

void SdlBackend::sleepMilliseconds(int milliseconds) {
    if (milliseconds > 0 && !pumpGate_.sleepWatching(window_, milliseconds)) {
        SDL_Delay(static_cast<Uint32>(milliseconds));
    }
}

// The system's monotonic clock, which differs from run to run: the game seeds from it.
double SdlBackend::clockSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::closeWindow() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    frame_ = {};
    SDL_Quit();
}

}  // namespace skarmo::platform
