// The duplicate check of an import file beyond the keys it keeps in memory.
#include "reports/ImportLookups.h"
#include "tests/reports/ImportFixture.h"

#include <QDir>
#include <sys/stat.h>
#include <utime.h>

using namespace kx;
using namespace kx::test;

namespace {

// Evaluations made while it lives keep only keys in memory; the rest go to the temporary database.
class TKeysInMemory {
public:
    explicit TKeysInMemory(size_t keys) { SetImportKeysInMemoryForTests(keys); }
    ~TKeysInMemory() { SetImportKeysInMemoryForTests(0); }
    TKeysInMemory(const TKeysInMemory&) = delete;
    TKeysInMemory& operator=(const TKeysInMemory&) = delete;
};

struct TKey {
    int Day;
    double Counter;
    int Amount;
    TKXImportCounter On = icMain;
};

// What FirstLine answers for each key in turn, the key of index i standing on line i + 1.
std::vector<int> FirstLines(const std::vector<TKey>& keys) {
    TImportSeenKeys seen;
    std::vector<int> lines;
    for (size_t i = 0; i < keys.size(); ++i) {
        TKXImportRow row;
        row.Date = EncodeDate(2024, 1, keys[i].Day);
        row.Reading = {keys[i].On, keys[i].Counter};
        row.Amount = Currency::Units(keys[i].Amount);
        row.Line = int(i + 1);
        lines.push_back(seen.FirstLine(row));
    }
    return lines;
}

TEST(ImportSeenKeys, KeysBeyondMemoryGiveTheSameAnswers) {
    // Memory takes two keys (and two text keys) in the capped pass: the third distinct key and every
    // later one go to the temporary database.
    constexpr double KWide = 1e30; // a reading beyond 64 bits has a text key
    const struct {
        const char* Name;
        std::vector<TKey> Keys;
        std::vector<int> Expected;
    } cases[] = {
        {"no duplicates", {{1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}, {5, 0, 5}}, {0, 0, 0, 0, 0}},
        {"duplicate before the spill",
         {{1, 0, 5}, {1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}},
         {0, 1, 0, 0, 0}},
        {"duplicates after the spill",
         {{1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}, {3, 0, 5}, {4, 0, 5}},
         {0, 0, 0, 0, 3, 4}},
        {"duplicates across the spill",
         {{1, 0, 5}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}, {1, 0, 5}, {2, 0, 5}},
         {0, 0, 0, 0, 1, 2}},
        {"all rows alike", {{1, 0, 5}, {1, 0, 5}, {1, 0, 5}, {1, 0, 5}, {1, 0, 5}}, {0, 1, 1, 1, 1}},
        {"each part of the key counts",
         {{1, 10, 5}, {1, 10, 6}, {1, 11, 5}, {2, 10, 5}, {1, 10, 5}},
         {0, 0, 0, 0, 1}},
        {"counters alike in tenths, across the spill",
         {{1, 12.2, 5}, {2, 0, 5}, {3, 0, 5}, {1, 12.25, 5}, {3, 0.04, 5}},
         {0, 0, 0, 1, 3}},
        {"text keys before, after and across the spill",
         {{1, KWide, 5},
          {1, KWide, 5},
          {1, 2 * KWide, 5},
          {1, 3 * KWide, 5},
          {1, 3 * KWide, 5},
          {1, KWide, 5}},
         {0, 1, 0, 0, 4, 1}},
        {"the counter of the reading counts, in memory and beyond",
         {{2, 0, 5},
          {3, 0, 5},
          {1, 10, 5, icMain},
          {1, 10, 5, icHours},
          {1, 10, 5, icHours},
          {1, 10, 5, icMain}},
         {0, 0, 0, 0, 4, 3}},
        {"negative zero has a key of its own",
         {{1, 0, 5}, {1, -0.0, 5}, {2, 0, 5}, {3, 0, 5}, {1, -0.0, 5}},
         {0, 0, 0, 0, 2}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FirstLines(row.Keys), row.Expected);
        const TKeysInMemory two(2);
        EXPECT_EQ(FirstLines(row.Keys), row.Expected);
    }
}

int ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class ImportSeenKeysRun : public TImportTest {};

// A file whose duplicates lie before, after and across the keys memory takes: the preview and both
// kinds of run give what they give with all keys in memory. Meanwhile the keys beyond memory lie in a
// private, encrypted file of a private folder in the temporary folder, and both are gone afterwards.
TEST_F(ImportSeenKeysRun, PreviewAndRunDecideAsWithAllKeysInMemory) {
    const TTempDir temp;
    const TEnvGuard tmpdir("TMPDIR", QFile::encodeName(temp.Path()));
    QString text = QStringLiteral("Datum;Art;Zählerstand;Menge;Betrag\n");
    for (int day = 1; day <= 20; ++day)
        text += QStringLiteral("%1.1.2024;Tanken;%2;40;60\n").arg(day).arg(1000 + day * 500);
    for (int day : {3, 1, 20, 19, 2, 15, 15})
        text += QStringLiteral("%1.1.2024;Tanken;%2;40;60\n").arg(day).arg(1000 + day * 500);
    text += QStringLiteral("x;Tanken;1;1;1\n5.1.2024;Einnahme;;;9\n");
    const auto doc = ParseCsv(text);
    const QString vehicle = AddVehicle();

    const TKXImportPreview whole = BuildImportPreview(Repo(), *doc, vehicle, 0);
    ASSERT_EQ(whole.Duplicates, 7);
    const TKeysInMemory five(5);
    QStringList folders;
    int folderMode = -1;
    std::vector<TKXImportRow> rows;
    EvaluateImportRows(Repo(), *doc, vehicle, [&](TKXImportRow&& row) {
        if (rows.size() == 10) {
            folders = QDir(temp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            folderMode = ModeOf(QDir(temp.Path()).filePath(folders.value(0)));
        }
        rows.push_back(std::move(row));
    });
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].startsWith(u"kximport_"));
    EXPECT_EQ(folderMode, 0700);
    EXPECT_TRUE(QDir(temp.Path()).isEmpty()); // the folder went with the evaluation
    ASSERT_EQ(rows.size(), whole.Rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Status, whole.Rows[i].Status);
        EXPECT_EQ(ImportReasonText(rows[i].Reason), ImportReasonText(whole.Rows[i].Reason));
    }

    const TKXImportPreview capped = BuildImportPreview(Repo(), *doc, vehicle, 0);
    EXPECT_EQ(capped.Verdicts->Write, whole.Verdicts->Write);
    EXPECT_EQ(capped.Verdicts->Notes, whole.Verdicts->Notes);
    const QString other = AddVehicle();
    const TKXImportResult decided = RunImport(Repo(), *doc, other, false);
    EXPECT_EQ(decided.Imported, 20);
    EXPECT_EQ(decided.Duplicates, 7);
    EXPECT_EQ(decided.Notes, whole.Verdicts->Notes);
    EXPECT_TRUE(QDir(temp.Path()).isEmpty());
}

// ... and a folder that a killed run left goes once it is an hour old.
TEST_F(ImportSeenKeysRun, TheDatabaseFileIsPrivateAndEncrypted) {
    const TTempDir temp;
    const TEnvGuard tmpdir("TMPDIR", QFile::encodeName(temp.Path()));
    for (const char* name : {"kximport_killed", "kximport_running"})
        QDir().mkpath(temp.File(QString::fromLatin1(name)));
    const time_t twoHoursAgo = ::time(nullptr) - 7200;
    const utimbuf old{twoHoursAgo, twoHoursAgo};
    ::utime(QFile::encodeName(temp.File(QStringLiteral("kximport_killed"))).constData(), &old);
    const TKeysInMemory one(1);
    TImportSeenKeys seen;
    for (int day = 1; day <= 3; ++day) {
        TKXImportRow row;
        row.Date = EncodeDate(2024, 1, day);
        row.Amount = Currency::Units(day);
        row.Line = day;
        seen.FirstLine(row);
    }
    QStringList folders = QDir(temp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders.removeOne(QStringLiteral("kximport_running")));
    const QString file = QDir(temp.File(folders[0])).filePath(QStringLiteral("seen.db"));
    EXPECT_EQ(ModeOf(file), 0600);
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_FALSE(IsPlainDatabaseFile(file));
}

} // namespace
