#include "game/table_save.h"

#include <cerrno>

#include "game/table_lines.h"
#include "platform/files/table_turn.h"
#include "platform/platform.h"
#include "util/truth.h"

namespace skarmo::game {
namespace {

// Loads and saves of one game when the table keeps changing under saves made without the turn.
constexpr int kAttempts = 8;

}  // namespace

TableSave saveTable(util::StringList& lines, std::chrono::steady_clock::time_point waitUntil,
                    const TableEntry& enter) {
    // Where the backend keeps the working folder elsewhere too (a browser's IndexedDB), its
    // lock spans the whole save and brings the folder up to date first; on a desktop each
    // file's own turn below is the lock.
    const platform::WorkingFolderLock folder;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // From before the load until after the save, so that no other game's entry is lost.
        platform::TableTurn turn(kHighScoreFile, waitUntil);
        TableLines table(turn);
        const bool whole = lines.load(table) == util::kTrue;
        if (!enter(lines, whole)) {
            return {TableFate::NothingEntered, {}, 0};
        }
        if (turn.busy()) {
            // Saved without the turn, the entry could take the place of another game's.
            return {TableFate::Busy, turn.problem(), 0};
        }
        if (table.read().status == platform::FileStatus::TooLarge) {
            return {TableFate::TooLarge, {}, 0};
        }
        if (!whole && turn.leftAlone()) {
            return {TableFate::Forbidden, turn.problem(), 0};
        }
        if (!whole && turn.standing()) {
            // The entries of a file that stands but cannot be read are kept; only this game's
            // entry, from memory, is shown.
            return {TableFate::Unreadable, turn.problem(), 0};
        }
        if (lines.save(table) == util::kTrue) {
            return {TableFate::Saved, {}, 0};
        }
        const platform::FileOutcome& saved = table.written();
        switch (saved.status) {
            case platform::FileStatus::Done:
                // The list could not hand its lines on.
                return {TableFate::WriteFailed, {}, ENOMEM};
            case platform::FileStatus::LeftAlone:
                return {TableFate::Forbidden, platform::kSharedFolderRefusal, 0};
            case platform::FileStatus::TooLarge:
            case platform::FileStatus::Failed:
                return {TableFate::WriteFailed, {}, saved.error};
            case platform::FileStatus::Changed:
                break;
        }
    }
    return {TableFate::KeptChanging, {}, 0};
}

}  // namespace skarmo::game
