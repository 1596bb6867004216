#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/argb_image.h"
#include "platform/backend.h"
#include "platform/frame_layout.h"
#include "platform/sdl/event_pump_gate.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sharp_scale.h"

// Declared here so that users of the backend need no SDL header.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace skarmo::platform {

// What the code that makes the backend decides for it; the backend reads no environment.
struct SdlWindowOptions {
    // The window's class on X11 and its app id on Wayland, which a desktop entry's
    // StartupWMClass names; empty leaves SDL's choice, the executable's name.
    std::string windowClass{};
    // SDL's offscreen and dummy video drivers (the latter also as "evdev") open a window that
    // nobody sees: without this the
    // backend refuses them, so that a game with no display fails instead of playing blind.
    bool allowInvisibleDrivers = false;
    // The X11 and Wayland displays that SDL tries (DISPLAY and WAYLAND_DISPLAY), which the
    // line about a window that could not open names; empty for one that is not set.
    std::string x11Display{};
    std::string waylandDisplay{};
    // The player's own settings: the pads' mappings in gamecontrollerdb.txt, and the scale
    // last chosen with F10, kept there when it is chosen; empty for none.
    std::string configFolder{};
    // Whether to talk to an input method over D-Bus (inputMethodConfigured() says whether one
    // is set up); without, SDL's are left out, and every wait rests until the X connection or
    // a frame has something, or a second has passed.
    bool inputMethod = false;
};

// The window of the real game: an SDL2 window fed from the frame buffer at every present. The
// frame is shown at the largest whole multiple that fits, or with F10 at the largest scale that
// fits, or scaled down whole in a window smaller than itself, centred on black; Alt+Enter and
// F11 switch full screen on and off. Pads give key texts as keys do.
class SdlBackend : public Backend {
public:
    explicit SdlBackend(SdlWindowOptions options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool openWindow(const FrameBuffer& frame) override;
    // Why the last openWindow failed, with SDL's words; empty after a success.
    const std::string& failure() const { return failure_; }
    // The window's icon from now on, also for a window already open; an image whose pixels
    // are not width * height in number leaves the window without one.
    void setIcon(ArgbImage icon);
    // Whether the window fills the screen (Alt+Enter or F11).
    bool fullScreen() const;
    void setCaption(std::string_view caption) override;
    void present() override;
    // Pumps SDL's events only when the pump gate says that some may have come.
    void collectKeys(KeyQueue& queue) override;
    void waitForEvent(int timeoutMs) override;
    void rest(int timeoutMs) override { waitForEvent(timeoutMs); }
    void frameCompleted() override { pumpGate_.frameCompleted(); }
    void sleepMilliseconds(int milliseconds) override;
    double clockSeconds() override;
    // Kept in the player's config folder, a file a name, beside the frame's scale.
    std::string keptSetting(std::string_view name) override;
    void keepSetting(std::string_view name, std::string_view value) override;
    void playSound(std::span<const std::int16_t> frames) override { audio_.play(frames); }

private:
    void closeWindow();
    // Shows the last uploaded frame again, for a window that was uncovered or resized.
    void redraw();
    void translate(const SDL_Event& event, KeyQueue& queue);
    void toggleFullScreen();
    // Full screen where no window manager acts on SDL's request: the window itself is moved
    // over the whole display and put back where it was.
    void toggleUnmanagedFullScreen();
    void toggleFrameScale();
    void applyIcon();

    struct Placement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    SdlWindowOptions options_;
    EventPumpGate pumpGate_;
    Gamepads gamepads_;
    SdlAudio audio_;
    FrameBuffer frame_;
    std::string caption_;
    std::string failure_;
    ArgbImage icon_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Where the window stood before an unmanaged full screen, while it fills the display.
    std::optional<Placement> beforeFullScreen_;
    SharpScale sharpScale_;
    FrameScale frameScale_ = FrameScale::Whole;
    // Whether the choice of scale can still be kept: after one failure it lasts for the run.
    bool frameScaleKept_ = true;
};

}  // namespace skarmo::platform
