// Reading rows cheaply: dates taken from the engine's bytes, raw UTF-8 views, column names and the
// page cache that keeps decrypted pages between rebuilds.
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// One value per row of a one-column table, in insertion order.
std::unique_ptr<TKXStoreQuery> RowsOf(TKXStore& store, const std::vector<TKXValue>& values) {
    // The column has no declared type, so SQLite stores values as they are bound; a TEXT column
    // would turn the number 20240315 into text and the "number" case would test nothing of its
    // own.
    store.Exec(QStringLiteral("CREATE TABLE t (v)"));
    for (const TKXValue& value : values)
        store.Exec(QStringLiteral("INSERT INTO t (v) VALUES (:p0)"), {value});
    // The query is returned unopened; callers open it themselves, and one first checks what
    // reading does before that.
    return store.NewQuery(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
}

} // namespace

TEST(StoreRead, DatesFromTheEngineBytesReadAsIsoToDateReadsTheText) {
    struct TCase {
        const char* Name;
        TKXValue Value;
        TDate Expected;
    };
    // The umlaut takes two bytes in UTF-8, so in that row the month starts at byte 6 although it
    // is character 5; fixed byte offsets would misread it.
    const TCase cases[] = {
        {"plain date", QStringLiteral("2024-02-29"), EncodeDate(2024, 2, 29)},
        {"no such day", QStringLiteral("2023-02-29"), KNoDate},
        {"month 13", QStringLiteral("2025-13-01"), KNoDate},
        {"timestamp", QStringLiteral("2024-03-15T10:00:00Z"), EncodeDate(2024, 3, 15)},
        {"separators not checked", QStringLiteral("2024/03/15"), EncodeDate(2024, 3, 15)},
        {"too short", QStringLiteral("2024-3-5"), KNoDate},
        {"blank inside a number", QStringLiteral("2024-1 -05"), EncodeDate(2024, 1, 5)},
        {"letters", QStringLiteral("abcd-ef-gh"), KNoDate},
        {"year zero", QStringLiteral("0000-01-01"), KNoDate},
        {"umlaut as separator", QStringLiteral("2024\u00e403-15"), EncodeDate(2024, 3, 15)},
        {"empty", QStringLiteral(""), KNoDate},
        {"NULL", TKXValue(), KNoDate},
        {"number", 20240315, KNoDate},
    };
    TTempStore db;
    std::vector<TKXValue> values;
    for (const TCase& c : cases)
        values.push_back(c.Value);
    auto query = RowsOf(db.Store(), values);
    query->Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(query->Eof());
        // The first check holds the two ways of reading together, the second ties them to a fixed
        // date, so an error common to both still shows.
        EXPECT_EQ(query->Date(0), IsoToDate(query->Str(0)));
        EXPECT_EQ(query->Date(0), c.Expected);
        query->Next();
    }
}

TEST(StoreRead, Utf8ViewShowsTheStoredBytes) {
    TTempStore db;
    auto query = RowsOf(db.Store(), {QStringLiteral("Größe"), TKXValue(), QStringLiteral("")});
    EXPECT_THROW(query->Utf8(0), EKXStore); // no row yet
    query->Open();
    EXPECT_EQ(query->Utf8(0), QByteArrayView(QStringLiteral("Größe").toUtf8()));
    // The table has one column, so index 1 is already out of range.
    EXPECT_THROW(query->Utf8(1), EKXStore);
    query->Next();
    // NULL and empty text both give an empty view, so this call cannot tell them apart.
    EXPECT_TRUE(query->Utf8(0).isEmpty()); // NULL
    query->Next();
    EXPECT_TRUE(query->Utf8(0).isEmpty());
    query->Next();
    EXPECT_TRUE(query->Eof());
    // Past the last row there are no bytes to point at, so the call throws just as it does before
    // Open.
    EXPECT_THROW(query->Utf8(0), EKXStore);
}

TEST(StoreRead, ColumnNamesMatchWithoutRegardToAsciiCase) {
    TTempStore db;
    auto query = db.Store().NewQuery(QStringLiteral("SELECT 1 AS kind, 2 AS Vehicle_Id"));
    query->Open();
    EXPECT_EQ(query->FieldIndex(QStringLiteral("KIND")), 0);
    EXPECT_EQ(query->FieldIndex(QStringLiteral("vehicle_id")), 1);
    // The whole name has to match: the beginning of Vehicle_Id is not enough. FieldIndex answers
    // -1 for an unknown name, whereas reading a value by such a name throws.
    EXPECT_EQ(query->FieldIndex(QStringLiteral("vehicle")), -1);
    EXPECT_EQ(query->Int(QStringLiteral("VEHICLE_ID")), 2);
    EXPECT_THROW(query->Int(QStringLiteral("missing")), EKXStore);
}

TEST(StoreRead, OpenKeepsSixtyFourMebibytesOfPagesDecrypted) {
    TTempStore db;
    // SQLite takes a negative cache_size as KiB, not pages: 65536 KiB are 64 MiB, whatever the
    // page size.
    EXPECT_EQ(db.Store().ScalarInt(QStringLiteral("PRAGMA cache_size"), {}, 0), -65536);
    // Opened again (as a restore does), the store sets it again.
    db.Store().Close();
    ASSERT_TRUE(db.Store().Open());
    // The setting belongs to the connection and is not saved in the file, so a reopened store
    // would otherwise be back at the default.
    EXPECT_EQ(db.Store().ScalarInt(QStringLiteral("PRAGMA cache_size"), {}, 0), -65536);
}
