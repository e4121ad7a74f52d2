/*
 * Tests writing, reading, listing, pruning and scheduling backup archives and the texts shown for
 * them. What the writer produces is checked with outside programs such as unzip, zipinfo and
 * sha256sum, so an error shared by writer and reader cannot hide. The reader is fed handmade
 * archives whose manifest, zip directory and database disagree in one point each. Listing, pruning
 * and the due date use tiny archives with an invented kind and creation time, which stand for
 * weeks of backups without waiting. The language is process-wide: tests that switch it go back to
 * German, which the other expectations rely on.
 */
#include "reports/Backup.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "tests/reports/BackupFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kx;
using test::Quoted;
using test::Shell;

namespace {

// A whole minute, which is all the precision an archive name has: 2026-03-14_0905.
const TDateTime KWhen = test::LocalTime(2026, 3, 14, 9, 5);

// One real receipt next to a thumbnail and a preview. Both picture folders lie below the receipts,
// at different depths, and must stay out of the archive.
struct BackupArchive : ::testing::Test {
    void SetUp() override {
        Data.WriteFile(Data.Receipts() + "/2026/x.pdf", "receipt");
        Data.WriteFile(Data.Receipts() + "/_thumbs/a.jpg", "thumb");
        Data.WriteFile(Data.Receipts() + "/2026/_Vorschau/b.jpg", "preview");
    }
    test::TBackupData Data;
};

QStringList Lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// sha256sum prints 64 hex digits and then the file name; the digits alone are kept.
QString FileSha(const QString& path) {
    return Shell("sha256sum " + Quoted(path)).left(64);
}

TEST_F(BackupArchive, LayoutAsOutsideToolsReadIt) {
    // An empty folder argument means the data's own backup folder, as the next line shows.
    const QString archive = CreateBackup(Data.Store(), {}, "manual", KWhen);
    EXPECT_EQ(archive, Data.Backups() + "/Karvex_2026-03-14_0905.kxbak");
    EXPECT_TRUE(Data.Store().IsOpen());
    EXPECT_EQ(QDir(Data.Backups()).entryList(QDir::Files), QStringList{"Karvex_2026-03-14_0905.kxbak"});

    // zipinfo -1 lists the entries in archive order; thumbnails and previews stay out.
    EXPECT_EQ(Lines(Shell("zipinfo -1 " + Quoted(archive))),
              (QStringList{"manifest.json", "karvex.db", "Belege/2026/x.pdf"}));

    const QString manifest = Shell("unzip -p " + Quoted(archive) + " manifest.json");
    QStringList keys;
    // The keys are taken from the raw text, because QJsonObject sorts its keys and would hide the
    // order in which they were written. The two leading spaces match the indentation of the
    // outermost level only.
    static const QRegularExpression KKey("^  \"([a-z_0-9]+)\": ", QRegularExpression::MultilineOption);
    for (auto it = KKey.globalMatch(manifest); it.hasNext();)
        keys << it.next().captured(1);
    EXPECT_EQ(keys, (QStringList{"format", "format_version", "kind", "app_version", "schema", "created",
                                 "created_utc", "device", "platform", "vehicles", "entries", "attachments",
                                 "attachment_files", "db_file", "db_size", "db_sha256", "receipts_size"}));
    // For the values the order does not matter, so here the parsed object will do.
    const QJsonObject m = QJsonDocument::fromJson(manifest.toUtf8()).object();
    EXPECT_EQ(m["format"].toString(), "Karvex-Backup");
    EXPECT_EQ(m["kind"].toString(), "manual");
    EXPECT_EQ(m["app_version"].toString(), "1.0.0");
    EXPECT_EQ(m["schema"].toInt(), 9);
    EXPECT_EQ(m["created"].toString(), "2026-03-14T09:05:00");
    const QDateTime utc = QDateTime(QDate(2026, 3, 14), QTime(9, 5)).toUTC(); // whatever zone runs the test
    EXPECT_EQ(m["created_utc"].toString(), utc.toString("yyyy-MM-ddTHH:mm:ss") + "Z");
    EXPECT_TRUE(m["platform"].toString().startsWith("Linux ("));
    EXPECT_EQ(m["vehicles"].toInt(), 1); // the deleted one does not count
    EXPECT_EQ(m["entries"].toInt(), 1);
    EXPECT_EQ(m["attachments"].toInt(), 1);
    EXPECT_EQ(m["attachment_files"].toInt(), 1);
    EXPECT_EQ(m["receipts_size"].toInt(), 7); // "receipt"
    EXPECT_EQ(m["db_file"].toString(), "karvex.db");

    // Hashes the entry as unzip delivers it, so the manifest is compared with the bytes another
    // program would get, not with what the writer believes it wrote.
    const QString entrySha = Shell("unzip -p " + Quoted(archive) + " karvex.db | sha256sum").left(64);
    EXPECT_EQ(m["db_sha256"].toString(), entrySha);
    EXPECT_EQ(qint64(m["db_size"].toDouble()),
              Shell("unzip -p " + Quoted(archive) + " karvex.db | wc -c").trimmed().toLongLong());
    EXPECT_EQ(FileSha(Data.DbFile()), entrySha); // a byte copy of the live file, which stays open
    EXPECT_EQ(Shell("unzip -p " + Quoted(archive) + " Belege/2026/x.pdf"), "receipt");
}

TEST_F(BackupArchive, NamesTakeTheFirstFreeSuffixAndTemporaryFilesGo) {
    Data.Store().Close();
    const QString first = CreateBackup(Data.Store(), {}, "manual", KWhen);
    // TDateTime counts in days, so 30.0 / 86400 is 30 seconds. 09:05:30 falls in the same minute
    // and leads to the same name, which forces a suffix.
    const QString second = CreateBackup(Data.Store(), {}, "manual", KWhen + 30.0 / 86400);
    // The kind is not part of the name, so an automatic archive competes with the manual ones for
    // the same suffixes.
    const QString third = CreateBackup(Data.Store(), {}, "auto", KWhen);
    EXPECT_TRUE(first.endsWith("/Karvex_2026-03-14_0905.kxbak"));
    EXPECT_TRUE(second.endsWith("/Karvex_2026-03-14_0905_2.kxbak"));
    EXPECT_TRUE(third.endsWith("/Karvex_2026-03-14_0905_3.kxbak"));
    EXPECT_FALSE(Data.Store().IsOpen());                              // closed on entry, closed again
    EXPECT_EQ(QDir(Data.Backups()).entryList(QDir::Files).size(), 3); // no .tmp left
}

// The start's automatic backup and one the user asks for may run at once in the same minute: each
// writes its own file, and neither replaces nor removes the other's.
TEST_F(BackupArchive, BackupsOfTheSameMinuteRunningTogetherEachKeepTheirOwnFile) {
    // Stands for a backup another run is still writing. The final name is free, but its .tmp file
    // already claims it, so the next backup has to move on to _2.
    const QString inProgress = Data.Backups() + "/Karvex_2026-03-14_0905.kxbak.tmp";
    Data.WriteFile(inProgress, "being written");
    EXPECT_TRUE(CreateBackup(Data.Store(), {}, "manual", KWhen).endsWith("/Karvex_2026-03-14_0905_2.kxbak"));
    EXPECT_EQ(Shell("cat " + Quoted(inProgress)), "being written");
    QFile::remove(inProgress);

    // Both vectors get their full size before the threads start. Each thread then writes only its
    // own element and none is moved, so no lock is needed.
    std::vector<QString> made(4);
    std::vector<std::string> errors(made.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < made.size(); ++i)
        threads.emplace_back([&, i] {
            // An exception that leaves a thread's function ends the whole process, so it is kept
            // as text and checked after the join.
            try {
                // All four threads share one store and one creation time, so they compete for the
                // database as well as for the name.
                made[i] = CreateBackup(Data.Store(), {}, i % 2 ? "auto" : "manual", KWhen);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    // The results may only be read once every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(errors[i], "");
        EXPECT_TRUE(ReadBackupInfo(made[i], true).Valid) << made[i].toStdString();
    }
    // unique compares neighbours only, so equal paths have to be brought together first. If it
    // removes nothing, all four names differ.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
    // The four archives of the threads and the _2 from above, five files in all.
    EXPECT_EQ(QDir(Data.Backups()).entryList(QDir::Files).size(), made.size() + 1); // no .tmp left
}

TEST_F(BackupArchive, WithoutReceiptsFolderOnlyManifestAndDatabase) {
    QDir(Data.Receipts()).removeRecursively();
    // Names a folder explicitly, so the archive must not go to the data's own backup folder.
    const QString archive = CreateBackup(Data.Store(), Data.Temp("elsewhere"), "manual", KWhen);
    EXPECT_TRUE(archive.startsWith(Data.Temp("elsewhere") + "/"));
    EXPECT_EQ(Lines(Shell("zipinfo -1 " + Quoted(archive))), (QStringList{"manifest.json", "karvex.db"}));
    EXPECT_EQ(ReadBackupInfo(archive, true).AttachmentFiles, 0);
}

TEST_F(BackupArchive, RefusedBeforeWritingAnything) {
    // An open transaction holds changes that are not final, so a backup is refused until it has
    // ended.
    Data.Store().StartTransaction();
    try {
        CreateBackup(Data.Store(), {}, "manual", KWhen);
        ADD_FAILURE();
    } catch (const EKXBackup& e) {
        EXPECT_EQ(e.Message(), "Sicherung während eines Speichervorgangs nicht möglich");
    }
    Data.Store().Rollback();
    EXPECT_TRUE(QDir(Data.Backups()).entryList(QDir::Files).isEmpty());

    // The folder is missing as well as the file. The backup must report this and not let the store
    // create an empty database to copy.
    TKXStore missing(Data.Temp("none/karvex.db"));
    try {
        CreateBackup(missing, Data.Backups(), "manual", KWhen);
        ADD_FAILURE();
    } catch (const EKXBackup& e) {
        EXPECT_EQ(e.Message(), "Datenbankdatei fehlt");
    }
    EXPECT_TRUE(QDir(Data.Backups()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupArchive, ReadsBackWhatItWrote) {
    const QString archive = CreateBackup(Data.Store(), {}, "safety", KWhen);
    const TKXBackupInfo info = ReadBackupInfo(archive, true);
    EXPECT_TRUE(info.Valid) << info.Error.toStdString();
    EXPECT_EQ(info.FileName, archive);
    EXPECT_EQ(info.FileSize, QFileInfo(archive).size());
    EXPECT_EQ(info.Kind, "safety");
    EXPECT_EQ(info.Schema, 9);
    // The time survives the way through the manifest's text because it has no fraction of a
    // second.
    EXPECT_DOUBLE_EQ(info.Created, KWhen);
    EXPECT_EQ(info.Vehicles, 1);
    EXPECT_EQ(info.AttachmentFiles, 1);
    EXPECT_TRUE(info.SchemaOk && info.ChecksumChecked && info.ChecksumOk);
    // SHA-256 as hex digits: 32 bytes, 64 characters.
    EXPECT_EQ(info.DbSha256.size(), 64);
}

// Archives that a reader must refuse, with the reason it gives.
struct TInfoCase {
    const char* Name;
    // Puts the archive for this row at the given path. It may write nothing, as the row for the
    // missing file does.
    std::function<void(const QString& path, const QByteArray& db)> Write;
    // Passed on to ReadBackupInfo. Without it a wrong database hash goes unnoticed, as the pair of
    // rows with another hash shows.
    bool Verify;
    QString Error; // empty: valid
};

// The manifest is written exactly as given, so it may contradict the database. Without the
// database the archive has the manifest alone.
void WriteArchive(const QString& path, const QJsonObject& manifest, const QByteArray& db,
                  bool withDb = true) {
    std::vector<test::TRawEntry> entries{{"manifest.json", test::JsonBytes(manifest)}};
    if (withDb)
        entries.push_back({"karvex.db", db});
    test::WriteRawZip(path, entries);
}

// An archive with receipts, written byte by byte so that an entry can declare what it likes.
void WriteWithReceipts(const QString& path, const QJsonObject& manifest, const QByteArray& db,
                       std::vector<test::TBombEntry> receipts) {
    // Manifest and database go in front of the receipts, the order of a real archive.
    receipts.insert(receipts.begin(), {{"manifest.json", test::JsonBytes(manifest)}, {"karvex.db", db}});
    test::WriteBombZip(path, receipts);
}

// Returns a changed copy, so one sound manifest serves all rows. An undefined value removes the
// key, whereas a default QJsonValue is null and leaves the key in place with null as its value.
QJsonObject With(QJsonObject m, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        m.remove(key);
    else
        m[key] = value;
    return m;
}

TEST(BackupInfo, ErrorsOfDamagedAndForeignArchives) {
    // These bytes are no database at all. Reading the archive's information compares size and hash
    // only and does not open the database, so the sound row is still valid.
    const QByteArray db(5000, 'd');
    // The manifest that fits the database. Each row alters as little of it as its fault needs, so
    // the expected message can have one cause only.
    const QJsonObject ok = test::ManifestFor(db);
    const QString newer =
        "Sicherung stammt aus einer neueren App-Version (Schema 10, diese App: 9). Bitte zuerst die "
        "App aktualisieren.";
    const QString checksum = "Prüfsumme stimmt nicht – die Sicherung ist beschädigt";
    const QString beyond = "Sicherung enthält mehr Daten, als sie angibt – sie ist beschädigt";
    // The lambdas hold the manifest by reference, so the table must not outlive it. Where an
    // expected text is empty the archive has to be accepted; these rows mark the border next to
    // the refused ones.
    const std::vector<TInfoCase> cases = {
        {"missing file", [](auto&, auto&) {}, false, "Datei nicht gefunden"},
        {"text file", [](const QString& p, auto&) { test::WriteBytes(p, "hello"); }, false,
         "Keine Karvex-Sicherung"},
        {"zip without manifest",
         [](const QString& p, auto& d) {
             test::WriteRawZip(p, {{"karvex.db", d}});
         },
         false, "Keine Karvex-Sicherung"},
        {"other format",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "format", "karvex-backup"), d); }, false,
         "Keine Karvex-Sicherung"},
        {"manifest not an object",
         [](const QString& p, auto& d) {
             // Valid JSON, but an array where an object is expected; it is treated like a foreign
             // file.
             test::WriteRawZip(p, {{"manifest.json", "[1]"}, {"karvex.db", d}});
         },
         false, "Keine Karvex-Sicherung"},
        {"no database", [&](const QString& p, auto& d) { WriteArchive(p, ok, d, false); }, false,
         "Sicherung unvollständig: Datenbank fehlt"},
        {"schema 10", [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "schema", 10), d); }, false,
         newer},
        {"schema 0", [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "schema", 0), d); }, false,
         "Sicherung enthält keine gültige Datenbank"},
        {"schema missing",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "schema", QJsonValue()), d); }, false,
         "Sicherung enthält keine gültige Datenbank"},
        {"sound, verified", [&](const QString& p, auto& d) { WriteArchive(p, ok, d); }, true, ""},
        {"other hash, not verified",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "db_sha256", QString(64, '0')), d); },
         false, ""},
        {"other hash",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "db_sha256", QString(64, '0')), d); },
         true, checksum},
        {"hash missing",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "db_sha256", QJsonValue::Undefined), d); },
         true, checksum},
        {"size smaller than the entry",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "db_size", d.size() - 1), d); }, true,
         checksum},
        {"size larger than the entry",
         [&](const QString& p, auto& d) { WriteArchive(p, With(ok, "db_size", d.size() + 1), d); }, true,
         checksum},
        // The zip directory against the manifest, as the restore checks it, verified or not.
        {"as many receipts as stated",
         [&](const QString& p, auto& d) {
             WriteWithReceipts(p, With(ok, "attachment_files", 2), d,
                               {{"Belege/a.pdf", "a"}, {"Belege/b.txt", "b"}});
         },
         false, ""},
        {"more receipts than stated",
         [&](const QString& p, auto& d) {
             WriteWithReceipts(p, With(ok, "attachment_files", 1), d,
                               {{"Belege/a.pdf", "a"}, {"Belege/b.txt", "b"}});
         },
         false, beyond},
        {"entries outside the receipts do not count",
         [&](const QString& p, auto& d) {
             // Only b.txt and other.txt are surplus, and neither is a usable name below the
             // receipts: one climbs out with two dots, the other lies elsewhere. That leaves one
             // receipt, as stated.
             WriteWithReceipts(p, With(ok, "attachment_files", 1), d,
                               {{"Belege/a.pdf", "a"}, {"Belege/../b.txt", "b"}, {"other.txt", "c"}});
         },
         false, ""},
        {"receipts larger than stated",
         [&](const QString& p, auto& d) {
             // Two receipts of 2 bytes each make 4, one more than the 3 stated, while their number
             // is right.
             WriteWithReceipts(p, With(With(ok, "attachment_files", 2), "receipts_size", 3), d,
                               {{"Belege/a.pdf", "ab"}, {"Belege/b.txt", "cd"}});
         },
         false, beyond},
        {"a receipt declaring more than deflate gives",
         [&](const QString& p, auto& d) {
             // 1 MiB of zeros deflates to about a kilobyte, and deflate gives at most roughly 1032
             // bytes for one. The declared 1100 MiB are therefore impossible, which the zip
             // directory shows without unpacking anything.
             WriteWithReceipts(p, With(ok, "attachment_files", 1), d, {{"Belege/a.pdf", {}, 1, 1100 << 20}});
         },
         false, checksum},
        {"upper-case hash is read lower-cased",
         [&](const QString& p, auto& d) {
             WriteArchive(p, With(ok, "db_sha256", ok["db_sha256"].toString().toUpper()), d);
         },
         true, ""},
    };
    test::TTempDir dir;
    for (const TInfoCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // The row's name becomes the file name, so names have to be unique and usable as file
        // names.
        const QString path = dir.File(QString::fromUtf8(row.Name) + ".kxbak");
        row.Write(path, db);
        const TKXBackupInfo info = ReadBackupInfo(path, row.Verify);
        EXPECT_EQ(info.Error, row.Error);
        EXPECT_EQ(info.Valid, row.Error.isEmpty());
        // The path is filled in for refused archives as well, so a list can still show them.
        EXPECT_EQ(info.FileName, path);
    }
}

TEST(BackupInfo, CreatedParsing) {
    // The date must have the full form with two-digit month and day and exist in the calendar;
    // otherwise the result is 0. A bad time costs only the time: hour 25 leaves midnight of that
    // day. The 30th of February makes the whole value 0, although its time is fine.
    const struct {
        const char* Text;
        TDateTime Expected;
    } cases[] = {
        {"2026-03-14", test::LocalTime(2026, 3, 14)},
        {"2026-03-14T09:05:00", test::LocalTime(2026, 3, 14, 9, 5)},
        {"2026-03-14 09:05:00", test::LocalTime(2026, 3, 14, 9, 5)}, // separators are not tested
        {"2026-03-14T25:00:00", test::LocalTime(2026, 3, 14)},       // an invalid time is left out
        {"2026-02-30T10:00:00", 0},
        {"2026-3-14", 0},
        {"", 0},
        {"abcd-ef-gh", 0},
    };
    test::TTempDir dir;
    const QByteArray db("db");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Text);
        const QString path = dir.File("a.kxbak");
        // Writes the same path anew for each row, which works because reading does not keep the
        // file open.
        WriteArchive(path, With(test::ManifestFor(db), "created", QString::fromUtf8(row.Text)), db);
        // The tolerance is in days: 1e-9 of them is less than a tenth of a millisecond.
        EXPECT_NEAR(ReadBackupInfo(path, false).Created, row.Expected, 1e-9);
    }
}

// A small archive that lists like a real one: kind and time are all that listing and pruning read.
QString FakeArchive(const QString& folder, const QString& name, const QString& kind, const QString& created) {
    const QByteArray db("db");
    const QString path = folder + "/" + name;
    // Creates the folder on demand, also after a test has removed it with all its archives.
    QDir().mkpath(folder);
    // Kind is written as given, with no check, so tests can also use spellings the program does
    // not write.
    QJsonObject m = With(test::ManifestFor(db), "kind", kind);
    WriteArchive(
        path, With(m, "created", created.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(created)),
        db);
    return path;
}

QStringList NamesOf(const std::vector<TKXBackupInfo>& list) {
    QStringList names;
    for (const TKXBackupInfo& info : list)
        names << QFileInfo(info.FileName).fileName();
    return names;
}

TEST(BackupList, NewestFirstThenNameDescendingAndFileTimeForMissingDates) {
    test::TTempDir dir;
    // A folder that does not exist yet is an empty list and not an error.
    EXPECT_TRUE(ListBackups(dir.File("none")).empty());
    FakeArchive(dir.Path(), "a.kxbak", "manual", "2026-03-10T10:00:00");
    // The same time as a.kxbak, so the name decides. B comes first in descending order only if
    // case is ignored, since by character code "a" would be greater than "B".
    FakeArchive(dir.Path(), "B.kxbak", "auto", "2026-03-10T10:00:00");
    FakeArchive(dir.Path(), "c.KXBAK", "auto", "2026-03-12T10:00:00");
    FakeArchive(dir.Path(), "old.kxbak", "auto", "");
    // Without a creation time in the manifest the file's own time is used, so it is set to a known
    // value.
    Shell("touch -d '2020-01-01 12:00' " + Quoted(dir.File("old.kxbak")));
    test::WriteBytes(dir.File("broken.kxbak"), "not a zip");
    // An unreadable archive has no creation time either and is sorted by its file time, here the
    // oldest.
    Shell("touch -d '2019-01-01 12:00' " + Quoted(dir.File("broken.kxbak")));
    test::WriteBytes(dir.File("other.zip"), "x");
    QDir().mkpath(dir.File("sub"));
    // Would be the newest of all, so it would show at once if subfolders were searched.
    FakeArchive(dir.File("sub"), "deep.kxbak", "auto", "2026-03-13T10:00:00");

    const std::vector<TKXBackupInfo> list = ListBackups(dir.Path());
    EXPECT_EQ(NamesOf(list), (QStringList{"c.KXBAK", "B.kxbak", "a.kxbak", "old.kxbak", "broken.kxbak"}));
    EXPECT_NEAR(list[3].Created, test::LocalTime(2020, 1, 1, 12), 1e-6);
    EXPECT_FALSE(list[4].Valid);
    EXPECT_EQ(list[4].Error, "Keine Karvex-Sicherung");
    TKXBackupInfo newest;
    EXPECT_TRUE(NewestBackup(dir.Path(), newest));
    EXPECT_EQ(QFileInfo(newest.FileName).fileName(), "c.KXBAK");
    // The result variable is still filled from the call before; it must be emptied when nothing is
    // found.
    EXPECT_FALSE(NewestBackup(dir.File("none"), newest));
    EXPECT_TRUE(newest.FileName.isEmpty());
}

TEST(BackupList, PruningDeletesOnlySurplusAutomaticArchives) {
    test::TTempDir dir;
    // Twelve automatic archives, one for each day, with the highest number the newest. The day is
    // padded to two digits, as the date would not be recognised otherwise.
    for (int day = 1; day <= 12; ++day)
        FakeArchive(dir.Path(), QString("auto%1.kxbak").arg(day), "auto",
                    QString("2026-03-%1T10:00:00").arg(day, 2, 10, QChar('0')));
    // Older than all the automatic archives, so a pruning that went by age alone would take these
    // six first.
    for (int day = 1; day <= 3; ++day) {
        FakeArchive(dir.Path(), QString("manual%1.kxbak").arg(day), "manual",
                    QString("2026-02-0%1T10:00:00").arg(day));
        FakeArchive(dir.Path(), QString("safety%1.kxbak").arg(day), "safety",
                    QString("2026-02-0%1T10:00:00").arg(day));
    }
    // The kind is compared with its exact spelling: "Auto" does not count as automatic and stays,
    // although it is the oldest of all.
    FakeArchive(dir.Path(), "Auto.kxbak", "Auto", "2026-01-01T10:00:00");
    test::WriteBytes(dir.File("broken.kxbak"), "not a zip");

    // Twelve automatic archives less the ten to keep makes two, and the oldest two, days 1 and 2,
    // go.
    EXPECT_EQ(PruneAutoBackups(dir.Path(), 10), 2);
    QStringList left = QDir(dir.Path()).entryList(QDir::Files);
    EXPECT_FALSE(left.contains("auto1.kxbak"));
    EXPECT_FALSE(left.contains("auto2.kxbak"));
    EXPECT_TRUE(left.contains("auto3.kxbak"));
    // Ten automatic archives, six manual and safety ones, and the two that are not recognised as
    // automatic: "Auto" and the broken file.
    EXPECT_EQ(left.size(), 10 + 6 + 2);
    EXPECT_EQ(PruneAutoBackups(dir.Path(), 10), 0);
}

struct BackupAuto : ::testing::Test {
    // Must stay above Folder, whose initial value is read from it; members are initialised in the
    // order of their declaration.
    test::TBackupData Data;
    const QString Folder = Data.Backups();
    QStringList Archives() { return QDir(Folder).entryList(QDir::Files); }
};

TEST_F(BackupAuto, SwitchedOffOrWithoutLiveVehicleNothingIsWritten) {
    Data.Store().Exec("INSERT INTO settings (key, value) VALUES ('backup_auto', '0')");
    // The numbers are the interval in days and how many automatic archives to keep. The folder is
    // empty, so a backup would be due if the setting did not forbid it.
    EXPECT_EQ(AutoBackupIfDue(Data.Store(), 7, 10, {}, KWhen), "");
    Data.Store().Exec("UPDATE settings SET value = '1' WHERE key = 'backup_auto'");
    // With the setting on again, only the absence of a live vehicle is left to hold the backup
    // back.
    Data.Store().Exec("UPDATE vehicle SET deleted = 1");
    EXPECT_EQ(AutoBackupIfDue(Data.Store(), 7, 10, {}, KWhen), "");
    EXPECT_TRUE(Archives().isEmpty());
    Data.Store().Exec("UPDATE vehicle SET deleted = 0");
    const QString first = AutoBackupIfDue(Data.Store(), 7, 10, {}, KWhen); // the folder held none
    EXPECT_EQ(ReadBackupInfo(first, true).Kind, "auto");
    EXPECT_EQ(Archives(), QStringList{"Karvex_2026-03-14_0905.kxbak"});
}

// Measured from KWhen, 14 March 09:05, a backup is due once the newest archive is a full 7 days
// old; a single minute less is not enough. An archive from the future postpones it when one day
// ahead, but two days ahead is taken for a wrong clock setting and does not.
TEST_F(BackupAuto, DueByTheNewestArchiveOfAnyKind) {
    const struct {
        const char* Name;
        const char* NewestCreated;
        const char* NewestKind;
        bool Due;
    } cases[] = {
        {"6 days old", "2026-03-08T09:05:00", "auto", false},
        {"6 days and 23 hours old", "2026-03-07T09:06:00", "auto", false},
        {"7 days old", "2026-03-07T09:05:00", "auto", true},
        {"a manual archive postpones", "2026-03-13T09:05:00", "manual", false},
        {"a safety archive postpones", "2026-03-13T09:05:00", "safety", false},
        {"one day ahead", "2026-03-15T09:05:00", "auto", false},
        {"two days ahead", "2026-03-16T09:05:00", "auto", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Starts each row with an empty folder, so the one archive it writes is the newest.
        QDir(Folder).removeRecursively();
        FakeArchive(Folder, "newest.kxbak", row.NewestKind, row.NewestCreated);
        const QString written = AutoBackupIfDue(Data.Store(), 7, 10, Folder, KWhen);
        EXPECT_EQ(!written.isEmpty(), row.Due);
        // A due backup adds its file to the one already there; ten may stay, so nothing is pruned.
        EXPECT_EQ(Archives().size(), row.Due ? 2 : 1);
    }
    EXPECT_TRUE(Data.Store().IsOpen());
}

TEST_F(BackupAuto, PrunesAfterWritingAndNotAfterAFailure) {
    // The newest of these is from 11 February, 31 days before KWhen, so a backup is due.
    for (int day = 1; day <= 11; ++day)
        FakeArchive(Folder, QString("auto%1.kxbak").arg(day), "auto",
                    QString("2026-02-%1T10:00:00").arg(day, 2, 10, QChar('0')));
    EXPECT_FALSE(AutoBackupIfDue(Data.Store(), 7, 10, Folder, KWhen).isEmpty());
    // The new archive is the twelfth. Pruning after the write brings the number back to ten by
    // removing the oldest two.
    EXPECT_EQ(Archives().size(), 10);
    EXPECT_FALSE(Archives().contains("auto1.kxbak"));
    EXPECT_FALSE(Archives().contains("auto2.kxbak"));

    TKXStore missing(Data.Temp("none/karvex.db")); // closed: no settings or vehicle test
    // Asks to keep just one archive: had the failed backup still pruned, a single file would be
    // left instead of ten. The time lies 30 days after the last archive, so the backup is due and
    // really attempted.
    EXPECT_THROW(AutoBackupIfDue(missing, 7, 1, Folder, KWhen + 30), EKXBackup);
    EXPECT_EQ(Archives().size(), 10);
}

TEST(BackupLabels, KindsSummaryAndSizesInBothLanguages) {
    TKXBackupInfo info;
    info.Vehicles = 3;
    info.Entries = 120;
    // With no receipts their part is left out altogether, whereas vehicles and entries are shown
    // even at zero.
    EXPECT_EQ(BackupSummaryText(info), "3 Fahrzeuge · 120 Einträge");
    info.AttachmentFiles = 7;
    EXPECT_EQ(BackupSummaryText(info), "3 Fahrzeuge · 120 Einträge · 7 Belege");
    // Covers the singular at exactly 1, the plural at 0, and the thousands separator, which is a
    // point in German and a comma in English.
    const struct {
        int Vehicles, Entries, Receipts;
        const char* German;
        const char* English;
    } counts[] = {
        {1, 1, 1, "1 Fahrzeug · 1 Eintrag · 1 Beleg", "1 vehicle · 1 entry · 1 receipt"},
        {0, 2, 0, "0 Fahrzeuge · 2 Einträge", "0 vehicles · 2 entries"},
        {2, 1200, 1, "2 Fahrzeuge · 1.200 Einträge · 1 Beleg", "2 vehicles · 1,200 entries · 1 receipt"},
    };
    for (const auto& row : counts) {
        SCOPED_TRACE(row.German);
        TKXBackupInfo counted;
        counted.Vehicles = row.Vehicles;
        counted.Entries = row.Entries;
        counted.AttachmentFiles = row.Receipts;
        EXPECT_EQ(BackupSummaryText(counted), QString::fromUtf8(row.German));
        SetLanguage("en");
        EXPECT_EQ(BackupSummaryText(counted), QString::fromUtf8(row.English));
        SetLanguage("de");
    }
    EXPECT_EQ(BackupKindLabel("auto"), "Automatisch");
    EXPECT_EQ(BackupKindLabel("safety"), "Vor Wiederherstellung");
    EXPECT_EQ(BackupKindLabel("manual"), "Manuell");
    // An unknown kind falls back to the label for manual archives.
    EXPECT_EQ(BackupKindLabel("whatever"), "Manuell");
    // Kilobytes are rounded and not cut off: 1048575 / 1024 is 1023.999 and shows as 1024. From
    // 1048576 bytes on the unit is MB with one decimal, so 2621440 gives 2.5. Megabytes get no
    // thousands separator and no larger unit follows.
    const struct {
        int64_t Bytes;
        const char* German;
        const char* English;
    } sizes[] = {
        {0, "0 KB", "0 KB"},
        {1535, "1 KB", "1 KB"},
        {1048575, "1024 KB", "1024 KB"},
        {1048576, "1,0 MB", "1.0 MB"},
        {2621440, "2,5 MB", "2.5 MB"},
        {int64_t(5000) * 1048576, "5000,0 MB", "5000.0 MB"},
    };
    for (const auto& row : sizes)
        EXPECT_EQ(FormatFileSize(row.Bytes), row.German);
    SetLanguage("en");
    for (const auto& row : sizes)
        EXPECT_EQ(FormatFileSize(row.Bytes), row.English);
    EXPECT_EQ(BackupSummaryText(info), "3 vehicles · 120 entries · 7 receipts");
    EXPECT_EQ(BackupKindLabel("safety"), "Before restore");
    EXPECT_EQ(ReadBackupInfo("/nonexistent/x.kxbak", false).Error, "File not found");
    // Back to the language that the tests running after this one expect.
    SetLanguage("de");
    test::ExpectEveryErrorTextHasItsPair();
}

} // namespace

TEST_F(BackupArchive, CompressedReceiptsAreStoredAndTheRestDeflated) {
    // The contents are one repeated byte and would all deflate very well. That these two are
    // stored anyway shows that the choice goes by the file extension, in either case, and not by
    // the content.
    Data.WriteFile(Data.Receipts() + "/2026/photo.JPG", QByteArray(50000, 'j'));
    Data.WriteFile(Data.Receipts() + "/2026/scan.png", QByteArray(50000, 'p'));
    Data.WriteFile(Data.Receipts() + "/2026/note.txt", QByteArray(50000, 't'));
    const QString archive = CreateBackup(Data.Store(), {}, "manual", KWhen);
    // The sed command drops the two heading lines and the closing summary, leaving one line for
    // each entry.
    QStringList methods;
    // Takes the text after the last space as the name, so the receipts used here must not have
    // spaces in theirs.
    for (const QString& line : Lines(Shell("zipinfo -s " + Quoted(archive) + " | sed '1,2d;$d'")))
        methods << line.section(' ', -1) + (line.contains(" stor ") ? "=stored" : "=deflated");
    EXPECT_EQ(methods, (QStringList{"manifest.json=deflated", "karvex.db=stored",
                                    "Belege/2026/note.txt=deflated", "Belege/2026/photo.JPG=stored",
                                    "Belege/2026/scan.png=stored", "Belege/2026/x.pdf=stored"}));
    Shell("unzip -tq " + Quoted(archive)); // every entry reads back with its checksum
    EXPECT_TRUE(ReadBackupInfo(archive, true).Valid);
}

TEST_F(BackupArchive, TheCopyHoldsWhatIsOnlyInTheLogYetAndTheStoreStaysOpen) {
    Data.AddVehicle("v3"); // committed to the write-ahead log, not yet to the file
    // The store is not closed first, so the backup itself has to bring the logged changes into the
    // copied file.
    const QString archive = CreateBackup(Data.Store(), {}, "manual", KWhen);
    EXPECT_TRUE(Data.Store().IsOpen());
    const QString copy = Data.Temp("copy/karvex.db");
    QDir().mkpath(Data.Temp("copy"));
    Shell("unzip -p " + Quoted(archive) + " karvex.db > " + Quoted(copy));
    // Opening the extracted file alone, with no log beside it, proves that the copy is complete in
    // itself.
    TKXStore archived(copy);
    ASSERT_TRUE(archived.Open()) << archived.LastError().toStdString();
    // v1 and v3; without the changes from the log it would be 1.
    EXPECT_EQ(archived.ScalarInt("SELECT COUNT(*) FROM vehicle WHERE deleted = 0", {}, -1), 2);
}

namespace {

// A message composed from the store's reason speaks the run's language as a whole.
TEST(BackupDatabaseCheck, WrongKeyMessageIsInOneLanguage) {
    test::TTempDir dir;
    const QString file = dir.File("karvex.db");
    {
        // Creates the database under the key in force at this point. The store is gone before the
        // key changes, so the check below has to open the file anew.
        TKXStore store(file);
        ASSERT_TRUE(store.Open()) << store.LastError().toStdString();
        store.Exec("CREATE TABLE t (a TEXT)");
    }
    // Replaces the passphrase for the rest of the test, so the key configured now no longer fits
    // the file.
    const test::TEnvGuard other("KARVEX_DB_PASSPHRASE", "eine andere Passphrase");
    struct TCase {
        const char* Language;
        QString Message;
    } const cases[] = {
        {"de",
         QString::fromUtf8("Datenbank lässt sich mit dem Schlüssel nicht öffnen: Der eingestellte Schlüssel "
                           "öffnet die Datenbank nicht (eine andere Passphrase?).")},
        {"en", "Database cannot be opened with the key: The configured key does not open the database (a "
               "different passphrase?)."},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Language);
        // The message has two parts, one from the check and one from the store. Both have to
        // follow the language set here, or the text would be mixed.
        SetLanguage(QString::fromLatin1(row.Language));
        // Starts with a value the check would not give, so the 0 expected below proves that the
        // variable is set on failure as well.
        int schema = -1;
        EXPECT_EQ(CheckDatabaseFile(file, schema), row.Message);
        EXPECT_EQ(schema, 0);
    }
    SetLanguage(QStringLiteral("de"));
}

} // namespace
