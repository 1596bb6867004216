#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "screens/pictures.h"
#include "support/named_pictures.h"
#include "support/screen_reader.h"

namespace skarmo::screens {
namespace {

using platform::Colour;

// A colour none of the pictures uses (blue above green), to tell drawn cells from the rest.
constexpr Colour kUntouched = 0xFF123456;

// The colour a cell shows, read from the top-left pixel of its 8 x 8 block.
Colour cellPixel(const std::uint32_t* pixels, int row, int column) {
    return testing::pixelAt(pixels, (column - 1) * platform::kCellSize,
                            (row - 1) * platform::kCellSize);
}

class ShowPictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::openWindow(640, 480)); }

    void expectOnScreen(const Picture& picture, const std::uint32_t* pixels) {
        const testing::Screen screen(pixels);
        for (int row = 1; row <= kPictureRows; ++row) {
            for (int column = 1; column <= kPictureColumns; ++column) {
                const testing::Cell& cell = screen.cell(row, column);
                ASSERT_TRUE(cell.matched && cell.foreground == picture.at(row, column) &&
                            cell.background == picture.at(row, column))
                    << "row " << row << " column " << column << " shows " << std::hex
                    << cell.foreground << "/" << cell.background << ", the picture has "
                    << picture.at(row, column);
            }
        }
    }

    platform::HeadlessBackend backend;
    platform::BackendScope scope{backend};
};

using testing::kAll;
using testing::Named;

// Every cell, the bottom row and the rightmost column included, in its own colour, and no
// scroll after the last cell: row 1 of the picture is on row 1 of the window.
TEST_F(ShowPictureTest, DrawPictureFillsEveryCellAndLeavesTheLastCellsForeground) {
    for (const Named& named : kAll) {
        SCOPED_TRACE(named.name);
        platform::setColours(0xFF102030, 0xFF405060);
        platform::clearScreen();
        drawPicture(named.picture);
        expectOnScreen(named.picture, platform::frameBuffer());
        EXPECT_EQ(platform::foreground(), named.picture.at(60, 80));
        EXPECT_EQ(platform::foreground(), 0xFFFFFFFFu);
        EXPECT_EQ(platform::background(), 0xFF405060u);
    }
}

// Unlocked, each cell shows as it is printed: at every completed frame the drawn cells are
// a run from the start in the order column 1 top to bottom, then column 2, and so on.
TEST_F(ShowPictureTest, DrawPictureBuildsUpColumnByColumnWithoutTheLock) {
    platform::setColours(0xFFFFFFFF, kUntouched);
    platform::clearScreen();
    backend.keepFrames();
    const std::uint64_t framesBefore = backend.frameCount();
    bool inOrder = true;
    std::uint64_t partialFrames = 0;
    backend.onFrame([&](std::uint64_t, const std::uint32_t* pixels) {
        int drawn = 0;
        bool gap = false;
        for (int column = 1; column <= kPictureColumns; ++column) {
            for (int row = 1; row <= kPictureRows; ++row) {
                const bool painted = cellPixel(pixels, row, column) != kUntouched;
                inOrder = inOrder && !(painted && gap);
                gap = gap || !painted;
                drawn += painted;
            }
        }
        partialFrames += drawn > 0 && drawn < kPictureColumns * kPictureRows;
    });
    drawPicture(defeatPicture);
    backend.onFrame(nullptr);
    EXPECT_TRUE(inOrder);
    EXPECT_GE(backend.frameCount() - framesBefore,
              static_cast<std::uint64_t>(kPictureColumns * kPictureRows));
    EXPECT_GT(partialFrames, 0u);
    expectOnScreen(defeatPicture, backend.completedFrame().data());
}

// The title screen prints the maker's name on row 58 right after the picture.
TEST_F(ShowPictureTest, APrintAtAGivenPositionAfterThePictureDoesNotScrollIt) {
    drawPicture(splashPicture);
    platform::setColours(0xFF000000, 0xFFFFFFFF);
    platform::setTextPosition(58, 35);
    platform::print("Brelloquin");
    const testing::Screen screen(platform::frameBuffer());
    EXPECT_EQ(screen.text(58, 35, 10), "Brelloquin");
    for (const int row : {1, 2, 57, 59, 60}) {
        for (int column = 1; column <= kPictureColumns; ++column) {
            EXPECT_EQ(screen.cell(row, column).background, splashPicture.at(row, column))
                << "row " << row << " column " << column;
        }
    }
}

TEST_F(ShowPictureTest, KeyPressedWhileDrawingEndsTheWaitAndStaysQueued) {
    backend.pressAtFrame(backend.frameCount() + 2400, "q");
    showPicture(defeatPicture);
    EXPECT_EQ(platform::pollKey(), "q");
    EXPECT_EQ(platform::pollKey(), "");
}

TEST_F(ShowPictureTest, KeyWaitingBeforeTheCallEndsTheWaitAtOnce) {
    backend.press("y");
    showPicture(victoryPicture);
    EXPECT_EQ(platform::pollKey(), "y");
}

// With no key yet, the picture stays shown until the player types one, which is then the
// next key polled.
TEST_F(ShowPictureTest, WaitsForAKeyWithThePictureShownAndLeavesTheKeyQueued) {
    backend.type("n");
    showPicture(defeatPicture);
    EXPECT_TRUE(backend.scriptDone()) << "showPicture returned before the key was typed";
    expectOnScreen(defeatPicture, platform::frameBuffer());
    EXPECT_EQ(platform::pollKey(), "n");
    EXPECT_EQ(platform::pollKey(), "");
}

}  // namespace
}  // namespace skarmo::screens
