#pragma once
// Entry rows as a test looks at them beyond the repository's lists: deleted ones too, in an order of
// the test's choosing.

#include "core/Model.h"
#include "core/Repo.h"

#include <QString>
#include <vector>

namespace kx::test {

// The entries (rows only, soft-deleted or not) whose ids the statement selects, in its order; sql
// delivers the entry id as its first column (e.g. "SELECT id FROM entry WHERE series_id = :p0 ORDER BY
// date").
std::vector<TKXEntry> EntryRowsOf(TKXRepo& repo, const QString& sql, const TKXParams& params = {});

} // namespace kx::test
