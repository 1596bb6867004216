#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/cues.h"
#include "platform/screen_format.h"

// The services the game calls. They act on the backend installed with BackendScope; every
// call is made on the program's one thread.
namespace skarmo::platform {

// Installs `backend` for the lifetime of the scope and resets the screen, the lock and the key
// queue, so that each run (or test) starts from a closed window and no waiting keys.
class BackendScope {
public:
    explicit BackendScope(Backend& backend);
    ~BackendScope();
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

private:
    Backend* previous_;
};

// The platform's start-up; the command line is the entry point's, read once into its options.
void startUp();

// --- Window and text grid -------------------------------------------------------------------

// Opens the 640 x 480 window with 32-bit pixels, windowed, white on opaque black. Any other
// size is refused. False when no window could be opened: the services below then draw
// nothing and frameBuffer() gives null.
bool openWindow(int width, int height);
void setCaption(std::string_view caption);
// Sets the text grid; only 80 columns by 60 rows exist. Clears the screen.
void setTextGrid(int columns, int rows);

// Moves the text position to (row 1..60, column 1..80), values outside clamped to the grid.
// Cancels a pending scroll.
void setTextPosition(int row, int column);
// The text position; row 61 means a scroll is pending below the last row.
int textRow();
int textColumn();
// The foreground alone; the background stays.
void setForeground(Colour foreground);
void setColours(Colour foreground, Colour background);
Colour foreground();
Colour background();
// Prints code-page-437 bytes at the text position, each painting its whole 8 x 8 cell in the
// foreground and background colours. The position wraps from column 80 to column 1 of the
// next row. A character that would stand below row 60 first scrolls the grid up one row,
// filling the new bottom row with the background; the position may therefore stand one row
// below the grid after a wrap on row 60 and nothing scrolls until a later character needs it.
// Takes the screen lock itself.
void print(std::string_view text);
// print(), then a line end: column 1 of the next row, with the same pending-scroll rule (a line
// end from below the grid scrolls once first).
void printLine(std::string_view text);
// Fills the screen with the background colour and moves to row 1, column 1. Takes the lock.
void clearScreen();

// --- Screen lock and frame buffer -----------------------------------------------------------

// Locks nest. Nothing drawn while any lock is held is shown; the outermost unlock completes a
// frame. A completed frame is shown whole, at most once every 10 ms: at the unlock itself when
// the last present is older than that, otherwise by the next poll, wait or pause once it is.
void lockScreen();
// An unlock without a lock is ignored.
void unlockScreen();
bool screenLocked();
// Holds the screen lock for its lifetime.
class ScreenLock {
public:
    ScreenLock() { lockScreen(); }
    ~ScreenLock() { unlockScreen(); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
};
// The frame buffer, 32-bit pixels row after row from the top, pixel (px, py) at
// py * frameWidth() + px; null while no window is open. Handing it out marks the frame as
// changed, so that writes through it need no unlock to be shown: outside any lock the next
// poll, wait or pause presents them once the last present is 10 ms old (a wait waits for
// that); under a lock they show with the frame that the outermost unlock completes.
std::uint32_t* frameBuffer();
// Width of the frame buffer in pixels (640); 0 while no window is open.
int frameWidth();

// --- Keyboard, pauses and clock -------------------------------------------------------------

// Returns at once: "" when no key waits, otherwise the oldest waiting key, taken from the
// queue. A character key is one byte (code page 437, 27 Escape, 13 Enter, 8 Backspace); a
// special key is byte 255 then "H" up, "P" down, "K" left, "M" right, "G" Home, "O" End,
// "I" Page Up, "Q" Page Down; the close button is byte 255 then "k". The keypad gives digits
// with NumLock on and the matching special keys with it off. At most 15 keys wait; a further
// key drops the oldest.
std::string pollKey();
// Returns once a key has arrived since the last pollKey() or waitForKey() (at once if one came
// before this call) and leaves every key queued. A key that was already waiting at the last
// poll or wait does not end it. Shows changed frames while it waits.
void waitForKey();
// Sleeps for `milliseconds`; does not read the keyboard.
void pause(int milliseconds);
// The wait of a loop whose poll found no key: lasts until a key or another event may have come,
// or a frame is due (the backend's rest), so that a loop that polls sleeps while it waits.
// Without a window, a pause of 1 ms.
void idle();
// As idle(), but at most `milliseconds` (at least 1): a loop that also acts at a time of its
// own, as a replay takes its next turn, rests until then.
void idleAtMost(int milliseconds);
// One pass of a loop that waits for keys: the oldest waiting key, after a pause of 1 ms, so that
// keys pressed at once are taken one a pass; or, when none waits, "" after idle(), or after
// idleAtMost(*idleLimitMs) when a limit is given.
std::string pollKeyOrIdle(std::optional<int> idleLimitMs = std::nullopt);
double clockSeconds();

// --- Words ---------------------------------------------------------------------------------

// Hands the words of the moment to the backend. The text printed on the grid since the last
// words is handed on by itself, row by row, when the game next waits for or polls a key; words
// said before then stand in for it, as the game's own account of what it drew.
void say(std::string_view words, Urgency urgency = Urgency::Polite);
// Tells the backend which screen the game begins to show: a board with its level.
void tellScreen(Screen screen, int level = 0);
// Words that no key may cut, as a game's end: the words said after them, and the text printed
// after them, wait until these have had the time to be spoken (at a slow voice's pace, at least
// a second), and then only the newest of them is said.
void sayAndHold(std::string_view words, Urgency urgency = Urgency::Polite);
// The text printed since the last words is not read out: the game tells its screen otherwise.
void keepSilent();

// --- Settings -------------------------------------------------------------------------------

// A choice of the player's kept by the backend from run to run; empty when none is kept.
std::string keptSetting(std::string_view name);
void keepSetting(std::string_view name, std::string_view value);

// --- Sounds -------------------------------------------------------------------------------

// Plays the cues one after another through the backend, in place of the last cues if they
// still sound.
void playCues(std::span<const Cue> cues);

// --- Working folder -------------------------------------------------------------------------

// Holds, for its lifetime, the lock under which programs sharing the working folder through
// the installed backend take turns at reading and replacing its files (none without a
// backend). Once it is taken the folder's files are those the last holder left; at its end
// this program's changes are where the next holder will find them.
class WorkingFolderLock {
public:
    WorkingFolderLock();
    ~WorkingFolderLock();
    WorkingFolderLock(const WorkingFolderLock&) = delete;
    WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;

    // False when the scope runs without the lock.
    bool held() const { return lock_->held(); }

private:
    std::unique_ptr<HeldLock> lock_;
};

}  // namespace skarmo::platform
