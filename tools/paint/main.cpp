// skarmo_paint: paints the splash, defeat and victory pictures.
//   skarmo_paint --source OUT.cpp   writes the C++ data the game compiles
//   skarmo_paint --png DIR          writes previews: NAME.png (80 x 60) and NAME_x8.png
#include <cstdio>
#include <string>
#include <string_view>

#include "painter.h"
#include "png_writer.h"
#include "source_writer.h"

namespace {

// Side of one cell in pixels in the enlarged preview, which turns 80 x 60 cells into 640 x 480
// pixels.
constexpr int kPreviewScale = 8;

// Writes two files per picture and stops at the first failure, leaving the files already written
// in place. The folder must exist, since nothing here creates it.
bool writePreviews(const skarmo::paint::Paintings& paintings, const std::string& folder) {
    const struct {
        const char* name;
        // A reference, so the table does not copy the pictures; it must not outlive `paintings`.
        const skarmo::screens::Picture& picture;
    } previews[] = {
        {"splash", paintings.splash},
        {"defeat", paintings.defeat},
        {"victory", paintings.victory},
    };
    for (const auto& preview : previews) {
        const std::string stem = folder + "/" + preview.name;
        if (!skarmo::paint::writePng(preview.picture, 1, stem + ".png") ||
            !skarmo::paint::writePng(preview.picture, kPreviewScale, stem + "_x8.png")) {
            std::fprintf(stderr, "skarmo_paint: cannot write %s previews\n", stem.c_str());
            return false;
        }
    }
    return true;
}

// Returns 2, which lets a caller tell a wrong command line from a failed write, which ends with 1.
int usage() {
    std::fputs("usage: skarmo_paint [--source OUT.cpp] [--png DIR]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments come in option and value pairs after the program name, so a valid argc is odd and
    // at least 3.
    if (argc < 3 || argc % 2 == 0) {
        return usage();
    }
    const skarmo::paint::Paintings paintings = skarmo::paint::paintPictures();
    // Options are carried out in the order given, so an unknown one is noticed only after the
    // pairs before it have written their output.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string target = argv[i + 1];
        if (option == "--source") {
            if (!skarmo::paint::writeSource(paintings, target)) {
                std::fprintf(stderr, "skarmo_paint: cannot write %s\n", target.c_str());
                return 1;
            }
        } else if (option == "--png") {
            if (!writePreviews(paintings, target)) {
                return 1;
            }
        } else {
            return usage();
        }
    }
    return 0;
}
