// The high-score table: a game recorded into the table of 57 lines it keeps, and into one of
// 3 million lines (a file of 90 MB written by other means), against plain sorts of the same
// lines in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "baseline.h"
#include "game/game.h"
#include "game/high_scores.h"
#include "headless_screen.h"
#include "support/table_order.h"

extern char** environ;

namespace skarmo::bench {
namespace {

constexpr double kLargeTableTarget = 1.5;
constexpr std::size_t kLargeTableLines = 3'000'000;

// A folder of its own as the working folder, where the game finds its table; removed after.
class TableFolder {
public:
    TableFolder() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "skarmo-bench-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::filesystem::current_path(path_);
        }
    }
    ~TableFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TableFolder(const TableFolder&) = delete;
    TableFolder& operator=(const TableFolder&) = delete;

    bool made() const { return !path_.empty(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// `count` entry lines of random scores and levels, in no order, each ended by CR LF.
std::string tableOf(std::size_t count) {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::int32_t> scores(1, 2'000'000'000);
    std::uniform_int_distribution<std::int32_t> levels(1, 101);
    std::string content;
    content.reserve(count * 30);
    for (std::size_t line = 0; line < count; ++line) {
        content += game::highScoreEntry(scores(random), levels(random));
        content += "\r\n";
    }
    return content;
}

void writeTable(const std::string& content) {
    std::ofstream(game::kHighScoreFile, std::ios::binary | std::ios::trunc) << content;
}

// The system's own sort of the same file, by the same order, on one thread: seconds.
double systemSort() {
    const char* const argv[] = {
        "sort", "-f", "-r", "--parallel=1", "-o", "sorted.txt", game::kHighScoreFile, nullptr};
    std::vector<std::string> variables{"LC_ALL=C"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string_view(*variable).substr(0, 7) != "LC_ALL=") {
            variables.emplace_back(*variable);
        }
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): posix_spawn takes char* const[].
    if (posix_spawnp(&child, "sort", nullptr, nullptr, const_cast<char* const*>(argv),
                     environment.data()) != 0) {
        return 0.0;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::chrono::duration<double> spent = Clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? spent.count() : 0.0;
}

// A game with a score in the middle of the table: it is loaded, sorted in, trimmed, saved and
// shown as at the end of a real game, over the same 57 lines each time.
void recordHighScore57(benchmark::State& state) {
    const TableFolder folder;
    HeadlessScreen screen;
    const std::string table = tableOf(game::highScoreLimit);
    game::Game played;
    played.score = 1'000'000'000;
    played.level = 50;
    game::HighScores shown;
    measure(
        state, 0.0, [&] { writeTable(table); }, [&] { game::recordHighScore(shown, played); });
}
BENCHMARK(recordHighScore57)->Name("recordHighScore/57")->UseManualTime();

// Kibibytes from the process's status: VmRSS, resident now, or VmHWM, the peak.
long statusKib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stol(line.substr(field.size()));
        }
    }
    return 0;
}

// Makes the peak the resident memory of now.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The same for a table of 3 million lines, recorded and then shown, beside a plain std::sort
// of the same lines by the same order (vs_sort, whose target this is) and the system's sort of
// the same file (vs_system_sort), each timed once in every iteration. peak_vs_file is the rise
// of the peak resident memory over the game's part, in the first iteration, over the file's
// size.
void loadSortSave3M(benchmark::State& state) {
    const TableFolder folder;
    HeadlessScreen screen;
    const std::string table = tableOf(kLargeTableLines);
    const std::vector<std::string_view> lines = testing::tableLinesOf(table);
    game::Game played;
    played.score = 1'000'000'000;
    played.level = 50;
    game::HighScores shown;
    std::vector<double> plainSorts;
    std::vector<double> systemSorts;
    long residentBefore = 0;
    long peakRise = 0;
    const double game = measure(
        state, 0.0,
        [&] {
            std::vector<std::string_view> unsorted = lines;
            plainSorts.push_back(timeOnce(
                [&] { std::sort(unsorted.begin(), unsorted.end(), testing::tableOrderBefore); }));
            unsorted = {};
            writeTable(table);
            systemSorts.push_back(systemSort());
            screen.backend().press("x");
            resetPeakResident();
            residentBefore = statusKib("VmRSS:");
        },
        [&] {
            game::recordHighScore(shown, played);
            game::showHighScores(shown);
            if (peakRise == 0) {
                peakRise = statusKib("VmHWM:") - residentBefore;
            }
        });
    shown = {};
    const double plainSort = median(plainSorts);
    const double systemSorted = median(systemSorts);
    if (plainSort > 0.0) {
        state.counters["vs_sort"] = game / plainSort;
        state.counters["sort_target"] = kLargeTableTarget;
        state.SetLabel(game / plainSort <= kLargeTableTarget ? "within target" : "ABOVE TARGET");
    }
    if (systemSorted > 0.0) {
        state.counters["vs_system_sort"] = game / systemSorted;
    }
    state.counters["peak_vs_file"] =
        static_cast<double>(peakRise) * 1024.0 / static_cast<double>(table.size());
}
BENCHMARK(loadSortSave3M)->Name("loadSortSave/3M")->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace skarmo::bench
