/*
 * Runs a simulation once per seed and fails with the seeds whose outcome was not ok. Without a
 * choice in the environment, the parameterized blocks cover a fixed run of seeds and the
 * environment test skips itself. With one, the blocks skip and that test runs just the chosen
 * seeds. Both ways end in the same loop, which reads the step count from the environment too.
 */
#include "tests/sync/SyncSimulation.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

using namespace kx::test;

namespace {

// The suite's seeds: blocks of their own ctest cases, so they run side by side.
constexpr int KSeedsPerBlock = 40;
constexpr int KSeedBlocks = 6;
// Failed seeds whose whole report a failure prints; the others are named.
constexpr int KReportsShown = 2;

struct TSeedRange {
    uint64_t First = 1;
    uint64_t Count = 0;
};

// An unset variable, an empty one and one that is no unsigned decimal number all give nullopt,
// since the conversion then leaves ok false.
std::optional<uint64_t> SimEnvironment(const char* name) {
    const QByteArray text = qgetenv(name);
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

// KX_SIM_SEED=<n>: that seed alone, its history printed; KX_SIM_FIRST=<n> and KX_SIM_SEEDS=<count>: those.
std::optional<TSeedRange> RangeOfEnvironment() {
    // A single seed wins over a range when both are set.
    if (const auto seed = SimEnvironment("KX_SIM_SEED"))
        return TSeedRange{*seed, 1};
    const auto count = SimEnvironment("KX_SIM_SEEDS");
    if (!count)
        return std::nullopt;
    // KX_SIM_SEEDS=10 alone gives seeds 1 to 10; KX_SIM_FIRST without a count chooses nothing.
    return TSeedRange{SimEnvironment("KX_SIM_FIRST").value_or(1), *count};
}

TSimOptions OptionsOfEnvironment() {
    TSimOptions options;
    if (const auto steps = SimEnvironment("KX_SIM_STEPS"))
        options.Steps = static_cast<int>(*steps);
    return options;
}

// Runs the seeds; with progress, one line per seed on the standard output ("SIM seed 17 ok"), which
// scripts/sync-simulate counts.
void ExpectSeedsPass(const TSeedRange& range, bool progress, bool printAll) {
    QStringList failed;
    QStringList reports;
    for (uint64_t seed = range.First; seed < range.First + range.Count; ++seed) {
        const TSimOutcome outcome = SimulateSeed(seed, OptionsOfEnvironment());
        if (progress) {
            std::printf("SIM seed %llu %s\n", static_cast<unsigned long long>(seed),
                        outcome.Ok ? "ok" : "FAIL");
            for (const QString& problem : outcome.Problems)
                std::printf("SIM %llu   %s\n", static_cast<unsigned long long>(seed), qPrintable(problem));
            // Flushed per seed, so a reader of a pipe sees progress while later seeds still run.
            std::fflush(stdout);
        }
        if (printAll)
            std::printf("%s\n", qPrintable(outcome.Report));
        if (outcome.Ok)
            continue;
        failed << QString::number(seed);
        if (reports.size() < KReportsShown)
            reports << outcome.Report;
    }
    // Checked once after the loop, so one failing seed does not keep the rest from running.
    EXPECT_TRUE(failed.isEmpty()) << "failed seeds: " << failed.join(' ').toStdString() << "\n"
                                  << reports.join("\n\n").toStdString();
}

} // namespace

class SyncSimulation : public ::testing::TestWithParam<int> {};

TEST_P(SyncSimulation, DevicesUnderFaultsEndAlikeAsTheRuleDecides) {
    if (RangeOfEnvironment())
        GTEST_SKIP() << "seeds chosen in the environment run in SyncSimulationSeeds.FromTheEnvironment";
    // Blocks join without gap or overlap: parameter 0 runs seeds 1 to 40, parameter 5 runs 201 to
    // 240.
    const uint64_t first = static_cast<uint64_t>(GetParam()) * KSeedsPerBlock + 1;
    ExpectSeedsPass({first, KSeedsPerBlock}, false, false);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SyncSimulation, ::testing::Range(0, KSeedBlocks));

TEST(SyncSimulationSeeds, FromTheEnvironment) {
    const std::optional<TSeedRange> range = RangeOfEnvironment();
    if (!range)
        GTEST_SKIP() << "set KX_SIM_SEED, or KX_SIM_FIRST and KX_SIM_SEEDS";
    ExpectSeedsPass(*range, true, !qgetenv("KX_SIM_SEED").isEmpty());
}
