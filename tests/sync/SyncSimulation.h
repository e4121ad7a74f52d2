#pragma once
// A seeded simulation of one to five devices (and more that join later) that sync one set of contact
// rows through a folder store under faults (failed store calls and uploads, lost answers, processes that
// die at a store call, lagging listings and stale gets, snapshots written behind, backups with unsent
// changes and restores, new codes, removed devices, a clock of each device's own behind or ahead by up
// to a year, planted and damaged objects), then quiet until nothing moves, checked against the
// simulation's own account of the user's writes and the conflict rule, and for the cost of idle runs.
// The same seed gives the same history on every machine.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kx::test {

struct TSimOptions {
    // Actions drawn before the faults stop.
    int Steps = 30;
};

// What a seed came to: the problems found (none: Ok) and, with them, the seed, a short history in
// words and what differed.
struct TSimOutcome {
    bool Ok = true;
    // The problems, each a line ("step 12: C holds c3 as v9; expected v12 (+40s#0 B)").
    QStringList Problems;
    QString Report;
    int Runs = 0;
};

// Runs one seed on folders of its own. Fixes the program clock while it runs (and resets it after) and
// reads the sync page's headline in German. Raises nothing: whatever goes wrong is in the report.
TSimOutcome SimulateSeed(uint64_t seed, const TSimOptions& options = {});

} // namespace kx::test
