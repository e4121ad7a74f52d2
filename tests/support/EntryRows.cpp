/*
 * Runs a test's statement to collect entry ids, then loads the entries one by one in that order,
 * leaving out an id for which LoadEntry returns nothing.
 */
#include "tests/support/EntryRows.h"

namespace kx::test {

std::vector<TKXEntry> EntryRowsOf(TKXRepo& repo, const QString& sql, const TKXParams& params) {
    QStringList ids;
    {
        auto query = repo.Store().NewQuery(sql);
        query->SetParams(params);
        for (query->Open(); !query->Eof(); query->Next())
            ids << query->Str(0);
    }
    std::vector<TKXEntry> entries;
    for (const QString& id : ids)
        if (std::optional<TKXEntry> entry = repo.LoadEntry(id))
            entries.push_back(std::move(*entry));
    return entries;
}

} // namespace kx::test
