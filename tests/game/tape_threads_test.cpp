#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/tape.h"
#include "game/tape_verifier.h"
#include "platform/files/text_file.h"

namespace skarmo::game {
namespace {

constexpr std::size_t kThreads = 8;
// Rounds of every tape on each thread, so that the threads overlap for a good while.
constexpr std::size_t kRounds = 3;

std::vector<std::string> linesOf(const std::string& path) {
    platform::TextFile file;
    std::vector<std::string> lines;
    EXPECT_TRUE(file.openForReading(path)) << path;
    EXPECT_TRUE(file.readLines([&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    })) << path;
    file.close();
    return lines;
}

// The regression tapes and their verdicts, as tape_verdicts.txt lists them.
struct Listed {
    std::vector<Tape> tapes;
    std::vector<std::string> verdicts;
};

Listed listedTapes() {
    Listed listed;
    const std::string folder = SKARMO_TESTS_DIR;
    for (const std::string& line : linesOf(folder + "/tape_verdicts.txt")) {
        const std::size_t colon = line.find(": ");
        const TapeReading reading = readTape(linesOf(folder + "/" + line.substr(0, colon)));
        EXPECT_TRUE(reading.tape) << line << ": " << reading.error;
        if (reading.tape) {
            listed.tapes.push_back(*reading.tape);
            listed.verdicts.push_back(line.substr(colon + 2));
        }
    }
    return listed;
}

std::vector<std::string> verdictsOf(const std::vector<Tape>& tapes) {
    std::vector<std::string> verdicts;
    for (std::size_t round = 0; round < kRounds; ++round) {
        for (const Tape& tape : tapes) {
            verdicts.push_back(verifyTape(tape).text);
        }
    }
    return verdicts;
}

TEST(TapeThreadsTest, EightThreadsVerifyingTheRegressionTapesAtOnceGiveOneThreadsVerdicts) {
    const Listed listed = listedTapes();
    ASSERT_FALSE(listed.tapes.empty());
    const std::vector<std::string> alone = verdictsOf(listed.tapes);
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(alone[i], listed.verdicts[i % listed.verdicts.size()]);
    }
    std::vector<std::vector<std::string>> each(kThreads);
    std::vector<std::thread> threads;
    for (std::vector<std::string>& verdicts : each) {
        threads.emplace_back([&listed, &verdicts] { verdicts = verdictsOf(listed.tapes); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<std::string>& verdicts : each) {
        EXPECT_EQ(verdicts, alone);
    }
}

}  // namespace
}  // namespace skarmo::game
