#include "game/table_save_words.h"

#include <cstring>
#include <string_view>

namespace skarmo::game {
namespace {

std::string line(std::string_view what, std::string_view why) {
    return "the high-score table " + std::string(what) + ": " + kHighScoreFile + ": " +
           std::string(why);
}

}  // namespace

std::string tableSaveWords(const TableSave& save) {
    switch (save.fate) {
        case TableFate::Saved:
        case TableFate::NothingEntered:
            return {};
        case TableFate::Busy:
            return line("is busy", save.problem);
        case TableFate::TooLarge:
            return line("was left alone", "too large to be a table");
        case TableFate::Forbidden:
            return line("was left alone", save.problem);
        case TableFate::Unreadable:
            return line("was not saved",
                        save.problem.empty() ? "it could not be read" : save.problem);
        case TableFate::WriteFailed:
            return line("was not saved", std::strerror(save.error));
        case TableFate::KeptChanging:
            return line("was not saved", "it kept changing while this game saved it");
    }
    return {};
}

}  // namespace skarmo::game
