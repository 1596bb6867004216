#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/frame_layout.h"
#include "platform/key_texts.h"
#include "platform/sdl/display_reason.h"
#include "platform/sdl/input_method.h"
#include "platform/sdl/player_config.h"
#include "platform/sdl/window_manager.h"
#include "platform/sdl/x11_errors.h"

namespace skarmo::platform {
namespace {

// The video drivers that open no window on any screen; "evdev" is the dummy driver that reads
// the console's input devices.
constexpr std::array<std::string_view, 3> kInvisibleDrivers{"offscreen", "dummy", "evdev"};

bool isInvisible(std::string_view driver) {
    return std::ranges::find(kInvisibleDrivers, driver) != kInvisibleDrivers.end();
}

template <typename Code>
using KeyName = std::pair<Code, std::string_view>;

// The keypad keys, by physical key: their key codes do not follow NumLock.
constexpr std::array<KeyName<SDL_Scancode>, 11> kKeypad = {{
    {SDL_SCANCODE_KP_8, keys::kUp},
    {SDL_SCANCODE_KP_2, keys::kDown},
    {SDL_SCANCODE_KP_4, keys::kLeft},
    {SDL_SCANCODE_KP_6, keys::kRight},
    {SDL_SCANCODE_KP_7, keys::kHome},
    {SDL_SCANCODE_KP_1, keys::kEnd},
    {SDL_SCANCODE_KP_9, keys::kPageUp},
    {SDL_SCANCODE_KP_3, keys::kPageDown},
    {SDL_SCANCODE_KP_5, keys::kKeypadCentre},
    {SDL_SCANCODE_KP_0, keys::kInsert},
    {SDL_SCANCODE_KP_PERIOD, keys::kDelete},
}};

// Every key without a character that has a PC scan code, so that it too ends a wait for a key
// (F10 switches the scale and F11 full screen instead), and the keys whose character SDL sends
// no text input for.
constexpr std::array<KeyName<SDL_Keycode>, 25> kNamedKeys = {{
    {SDLK_UP, keys::kUp},          {SDLK_DOWN, keys::kDown},
    {SDLK_LEFT, keys::kLeft},      {SDLK_RIGHT, keys::kRight},
    {SDLK_HOME, keys::kHome},      {SDLK_END, keys::kEnd},
    {SDLK_PAGEUP, keys::kPageUp},  {SDLK_PAGEDOWN, keys::kPageDown},
    {SDLK_INSERT, keys::kInsert},  {SDLK_DELETE, keys::kDelete},
    {SDLK_F1, keys::kFunction[0]}, {SDLK_F2, keys::kFunction[1]},
    {SDLK_F3, keys::kFunction[2]}, {SDLK_F4, keys::kFunction[3]},
    {SDLK_F5, keys::kFunction[4]}, {SDLK_F6, keys::kFunction[5]},
    {SDLK_F7, keys::kFunction[6]}, {SDLK_F8, keys::kFunction[7]},
    {SDLK_F9, keys::kFunction[8]}, {SDLK_F12, keys::kF12},
    {SDLK_ESCAPE, keys::kEscape},  {SDLK_RETURN, keys::kEnter},
    {SDLK_KP_ENTER, keys::kEnter}, {SDLK_BACKSPACE, keys::kBackspace},
    {SDLK_TAB, keys::kTab},
}};

template <typename Code, std::size_t N>
std::optional<std::string_view> lookUp(const std::array<KeyName<Code>, N>& table, Code code) {
    const auto found = std::ranges::find(table, code, &KeyName<Code>::first);
    return found != table.end() ? std::optional(found->second) : std::nullopt;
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
    audio_.close();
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
    // At the hint's own priority, so that a player's SDL_VIDEODRIVER still decides.
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                videoDriversFor(options_.x11Display, options_.waylandDisplay).c_str());
    const std::string noDisplay =
        "cannot open the window: " + noDisplayReason(options_.x11Display, options_.waylandDisplay);
    std::optional<SessionBusHidden> noInputMethod;
    if (!options_.inputMethod) {
        noInputMethod.emplace();
    }
    const int initialized = SDL_Init(SDL_INIT_VIDEO);
    noInputMethod.reset();
    if (initialized != 0) {
        failure_ = noDisplay + " (SDL: " + SDL_GetError() + ")";
        closeWindow();
        return false;
    }
    // SDL falls back to its offscreen driver when no display answers.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!options_.allowInvisibleDrivers && isInvisible(driver)) {
        // SDL's error at this point is left over from its drivers' probing and tells nothing.
        failure_ = noDisplay + " (SDL: its video driver is \"" + std::string(driver) +
                   "\", which shows no window)";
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
    frameScale_ = keptFrameScale(options_.configFolder);
    // A window manager that honours this keeps the frame at whole multiples; without one the
    // window may still get smaller, and redraw() scales the frame down.
    SDL_SetWindowMinimumSize(window_, frame.width, frame.height);
    applyIcon();
    SDL_ShowWindow(window_);
    SDL_StartTextInput();
    gamepads_.open(options_.configFolder.empty() ? std::string()
                                                 : options_.configFolder + "/gamecontrollerdb.txt");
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
    return window_ != nullptr && (beforeFullScreen_.has_value() ||
                                  (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                      SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    // Without a window manager SDL would take the window for the display's size while it keeps
    // its own, and draw the frame for a size it does not have.
    if (beforeFullScreen_.has_value() || !windowManagerRuns(window_)) {
        toggleUnmanagedFullScreen();
    } else {
        // The desktop's own resolution: the frame keeps its scaling, and no video mode changes.
        const Uint32 mode = fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, mode);
    }
    pumpGate_.sdlCalled();
}

void SdlBackend::toggleUnmanagedFullScreen() {
    if (beforeFullScreen_.has_value()) {
        const Placement before = *beforeFullScreen_;
        beforeFullScreen_.reset();
        SDL_SetWindowSize(window_, before.width, before.height);
        SDL_SetWindowPosition(window_, before.x, before.y);
        return;
    }
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) {
        return;
    }
    Placement before;
    SDL_GetWindowPosition(window_, &before.x, &before.y);
    SDL_GetWindowSize(window_, &before.width, &before.height);
    beforeFullScreen_ = before;
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    SDL_RaiseWindow(window_);
}

std::string SdlBackend::keptSetting(std::string_view name) {
    return keptWord(options_.configFolder, name);
}

void SdlBackend::keepSetting(std::string_view name, std::string_view value) {
    std::string error;
    if (!keepWord(options_.configFolder, name, value, error)) {
        std::fprintf(stderr, "skarmo: the choice lasts for this run only: %s\n", error.c_str());
    }
}

void SdlBackend::toggleFrameScale() {
    frameScale_ = frameScale_ == FrameScale::Whole ? FrameScale::Fill : FrameScale::Whole;
    redraw();
    std::string error;
    if (frameScaleKept_ && !keepFrameScale(options_.configFolder, frameScale_, error)) {
        std::fprintf(stderr, "skarmo: the choice of scale lasts for this run only: %s\n",
                     error.c_str());
        frameScaleKept_ = false;
    }
}

void SdlBackend::redraw() {
    // The renderer's output is in pixels, which on a high-DPI screen outnumber the window's
    // points.
    int outputWidth = 0;
    int outputHeight = 0;
    FrameLayout layout{};
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) == 0) {
        layout = layOutFrame(frame_.width, frame_.height, outputWidth, outputHeight, frameScale_);
    }
    // The sharp step draws into a texture of its own first, so that the clear below goes to
    // the window.
    SDL_Texture* shown = texture_;
    if (layout.sharpMultiple > 1) {
        if (SDL_Texture* sharp = sharpScale_.draw(renderer_, texture_, frame_.width, frame_.height,
                                                  layout.sharpMultiple)) {
            shown = sharp;
        }
    }
    SDL_RenderClear(renderer_);
    if (layout.width > 0 && layout.height > 0) {
        // Whole multiples stay sharp; a frame scaled to any other size is filtered, which keeps
        // the thin lines of a frame scaled down, and the edges of one first drawn sharp.
        SDL_SetTextureScaleMode(shown,
                                layout.wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
        SDL_RenderCopy(renderer_, shown, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    // Waiting for the server's replies, Xlib may have taken events off the connection.
    pumpGate_.sdlCalled();
}

void SdlBackend::collectKeys(KeyQueue& queue) {
    if (window_ == nullptr) {
        return;
    }
    gamepads_.poll(queue);
    if (!pumpGate_.pumpDue(window_)) {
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
            if (key.sym == SDLK_F10) {
                // A held key would switch back and forth.
                if (event.key.repeat == 0) {
                    toggleFrameScale();
                }
            } else if (isFullScreenToggle(key)) {
                if (event.key.repeat == 0) {
                    toggleFullScreen();
                }
            } else if (const auto keypad = lookUp(kKeypad, key.scancode)) {
                if (!textInputFollows()) {
                    queue.push(std::string(*keypad));
                }
            } else if (const auto named = lookUp(kNamedKeys, key.sym)) {
                queue.push(std::string(*named));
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
    audio_.rest();
    if (window_ == nullptr) {
        sleepMilliseconds(timeoutMs >= 0 ? timeoutMs : kIdleWaitMs);
        return;
    }
    // Leaves what it pumped in SDL's queue.
    SDL_WaitEventTimeout(nullptr, gamepads_.limitWait(pumpGate_.longestWaitMs(timeoutMs)));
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
    sharpScale_.release();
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
    beforeFullScreen_.reset();
    gamepads_.close();
    SDL_Quit();
}

}  // namespace skarmo::platform
