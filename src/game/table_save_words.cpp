#include "game/table_save_words.h"

#include <cstring>
#include <string_view>

namespace skarmo::game {
namespace {

struct Words {
    std::string_view what;
    std::string why;
};

// What happened to the table, and why; `what` empty where the entry was kept or there was none.
Words wordsFor(const TableSave& save) {
    switch (save.fate) {
        case TableFate::Saved:
        case TableFate::NothingEntered:
            return {};
        case TableFate::Busy:
            return {"is busy", save.problem};
        case TableFate::TooLarge:
            return {"was left alone", "too large to be a table"};
        case TableFate::Forbidden:
            return {"was left alone", save.problem};
        case TableFate::Unreadable:
            return {"was not saved", save.problem.empty() ? "it could not be read" : save.problem};
        case TableFate::WriteFailed:
            return {"was not saved", std::strerror(save.error)};
        case TableFate::KeptChanging:
            return {"was not saved", "it kept changing while this game saved it"};
    }
    return {};
}

}  // namespace

std::string tableSaveLine(const TableSave& save) {
    const Words words = wordsFor(save);
    if (words.what.empty()) {
        return {};
    }
    return "skarmo: the high-score table " + std::string(words.what) + ": " + kHighScoreFile +
           ": " + words.why + "\n";
}

std::string tableSaveRow(const TableSave& save) {
    const Words words = wordsFor(save);
    if (words.what.empty()) {
        return {};
    }
    return "The high-score table " + std::string(words.what) + ": " + words.why;
}

}  // namespace skarmo::game
