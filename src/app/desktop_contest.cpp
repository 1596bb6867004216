#include "app/desktop_contest.h"

#include <string>

#include "app/contest.h"
#include "platform/net/contest_client.h"

namespace skarmo::app {
namespace {

// The server's client, keeping the name's token as soon as the server gives it.
class KeepingToken : public platform::RemoteGame {
public:
    explicit KeepingToken(NamesOnServer& names)
        : names_(names), client_(names.server, names.name, names.token) {}

    platform::SeenAnswer start() override {
        platform::SeenAnswer answer = client_.start();
        if (answer.fate == platform::SeenFate::Played && client_.token() != names_.token) {
            keepToken(names_, client_.token());
        }
        return answer;
    }
    platform::SeenAnswer play(std::int32_t turn, char letter) override {
        return client_.play(turn, letter);
    }

private:
    NamesOnServer& names_;
    platform::ContestClient client_;
};

}  // namespace

int playContestOnServer(const Options& options, NamesOnServer& names) {
    KeepingToken remote(names);
    const ContestEnd end = playContest(remote, options.highContrast);
    if (!end.refusal.empty()) {
        sayProblem(names.server + ": " + end.refusal);
    }
    return end.exitCode;
}

}  // namespace skarmo::app
