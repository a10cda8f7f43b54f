// How long the engineer passphrase's Argon2id hash and its check take with libsodium's interactive
// limits: the figure says whether the window may check a passphrase on the GUI thread.
#include "BenchmarkFigures.h"
#include "job/EngineerPassphrase.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchmarkFigures::median;

} // namespace

int main()
{
    constexpr int runs = 15;
    const QString passphrase = QStringLiteral("line-2 engineer");
    std::vector<double> hashing;
    std::vector<double> checking;
    QString hash;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        hash = EngineerPassphrase::hash(passphrase);
        hashing.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const bool matched = EngineerPassphrase::matches(hash, passphrase);
        checking.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!matched)
            return 1;
    }
    std::printf("| engineer passphrase, Argon2id interactive (64 MiB, 2 passes) | median of %d | slowest |\n",
                runs);
    std::printf("|---|---|---|\n");
    std::printf("| hash (saving a job) | %.1f ms | %.1f ms |\n", median(hashing),
                *std::ranges::max_element(hashing));
    std::printf("| check (leaving the operator view) | %.1f ms | %.1f ms |\n", median(checking),
                *std::ranges::max_element(checking));
    return 0;
}
