#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/web/web_gamepads.h"

namespace skarmo::platform {

// The game in a browser page: frames go to the page's canvas, keys come from the document's
// key presses (and the page's touch pad, which sends the same), waits hand control back to the
// browser until a key comes or the time is up, and the working folder is kept in the browser's
// IndexedDB, its lock shared by every page of the site through the Web Locks API.
class WebBackend : public Backend {
public:
    bool openWindow(const FrameBuffer& frame) override;
    void setCaption(std::string_view caption) override;
    // Converts the frame to the canvas's bytes and puts them in one call.
    void present() override;
    void collectKeys(KeyQueue& keys) override;
    void waitForEvent(int timeoutMs) override;
    // Waits as waitForEvent does: for a key or another event of the page, or a frame due.
    void rest(int timeoutMs) override { waitForEvent(timeoutMs); }
    void sleepMilliseconds(int milliseconds) override;
    double clockSeconds() override;
    // The site's lock on the table, taken with the working folder then brought in from
    // IndexedDB; released once the folder's changes are written back.
    std::unique_ptr<HeldLock> lockWorkingFolder() override;
    // Hands the words to the page, which puts them in its live region.
    void say(std::string_view words, Urgency urgency) override;
    // Tells the page, which names the screen in the canvas's label.
    void screenShown(Screen screen, int level) override;
    // Kept in the site's localStorage, as the page keeps the frame's scale.
    std::string keptSetting(std::string_view name) override;
    void keepSetting(std::string_view name, std::string_view value) override;
    // Heard only while the page's setting for sounds is on.
    void playSound(std::span<const std::int16_t> frames) override;

private:
    FrameBuffer frame_;
    std::vector<std::uint8_t> rgba_;
    WebGamepads gamepads_;
};

// Makes `folder` the working folder, kept in IndexedDB, with what earlier visits left in it;
// false when the browser keeps nothing (the folder then lasts as long as the page). Before the
// game starts.
bool enterKeptFolder(const char* folder);

// Tells the page that the game is over, with the exit code of its run; the page takes no key
// from then on.
void announceEnd(int exitCode);

// Returns when the player asks the page for a new run, with the keys taken again.
void waitForNewRun();

// The fragment of the page's address ("#..."), empty for none.
std::string addressFragment();

// Tells the page whether the run about to start plays a tape back or is one of games: its
// touch pad shows the replay's keys or the game's.
void announceRun(bool replay);

// Hands the page a finished game's tape as the text of its link (what follows "#tape="), which
// the page offers beside the frame.
void offerTapeLink(std::string_view link);

// The address's parts that can ask for nothing the game can do.
enum class AddressLink {
    Tape,
    Seed,
};

// Shows on the page the one line that says why the address's tape or seed is not taken.
void showLinkProblem(AddressLink link, std::string_view line);

}  // namespace skarmo::platform
