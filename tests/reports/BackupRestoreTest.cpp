/*
 * Exercises restoring a backup archive over live data, with real databases and zip files in a
 * temporary folder. A fixture takes an archive and then changes the live data, so a finished
 * restore shows as one live vehicle with the old receipt, and a refused one as two vehicles with
 * the newer receipts. Refusals go through one helper that compares the whole data folder before
 * and after the attempt. Two process-wide probes, one answering for the free disk space and one
 * called at the swap steps, bring about full disks and failures half way; they hold references to
 * test variables, so they have to be cleared in time. Other tests run the restore through the
 * application object with its hooks, listener and language.
 */
#include "reports/Backup.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "tests/reports/BackupFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

using namespace kx;
using test::Quoted;
using test::Shell;

namespace {

// Handed to CreateBackup in place of the current time, so the archives made here do not depend on
// when the tests run.
const TDateTime KRestoreWhen = test::LocalTime(2026, 3, 14, 9, 5);

// Every file below a folder with its content, "name=content", sorted; databases by their hash.
QStringList Tree(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        // Archives are no part of the data being compared: a restore that gets as far as writing
        // its safety archive would otherwise look like a change even after a complete rollback.
        if (rel.startsWith("Backup/"))
            continue;
        const QByteArray bytes = test::ReadAllOf(path);
        // Content up to 100 bytes stays readable, so the 16 bytes of "archived receipt" appear as
        // "2026/x.pdf=archived receipt" and can be written out in an expectation. Longer content
        // becomes a number that is only good for comparing two trees.
        files << rel + "=" + (bytes.size() > 100 ? QString::number(qHash(bytes)) : QString::fromUtf8(bytes));
    }
    // The directory iterator promises no order, and the lists are compared element by element.
    files.sort();
    return files;
}

// The tree without the database's side files, whose content is the engine's business: the index
// file is made anew by every opening connection.
QStringList WithoutSideFiles(QStringList tree) {
    // The equals sign in the prefix ends the file name, so only the index file directly in the
    // data folder is dropped; the write-ahead log stays in the comparison. The list is passed by
    // value, so the caller's copy keeps all its entries.
    tree.removeIf([](const QString& file) { return file.startsWith("karvex.db-shm="); });
    return tree;
}

// A 24-bit BMP of a white page with three black lines of text width, as a scanner writes it.
QByteArray WhitePageBmp(int width, int height) {
    // BMP rows are padded to a multiple of four bytes. A width of 1700 gives 5100 bytes and needs
    // no padding; 1701 would give 5103 and be padded to 5104.
    const int row = (width * 3 + 3) / 4 * 4;
    QByteArray bmp;
    // Appends the low bytes of the value with the least significant first, the byte order BMP
    // headers use, whatever the order of the machine.
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((value >> (8 * i)) & 0xFF));
    };
    bmp.append("BM");
    // The file size: 54 bytes of headers and the pixel rows. For 1700 by 1275 this is 54 + 5100 *
    // 1275 = 6,502,554.
    put(uint32_t(54 + row * height), 4);
    put(0, 4);
    // The pixels start after the 14-byte file header and the 40-byte info header, whose own length
    // is the next field.
    put(54, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(uint32_t(row * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    QByteArray pixels(row * height, char(0xFF));
    // For a width of 1700 each line covers the pixels 170 to 1529, three zero bytes for each. The
    // rest stays 0xFF, so the picture is almost one repeated byte and deflates extremely well.
    for (const int line : {height / 4, height / 2, height * 3 / 4})
        for (int x = width / 10; x < width * 9 / 10; ++x)
            memset(pixels.data() + line * row + x * 3, 0, 3);
    return bmp + pixels;
}

// Opens a closed store for the count and closes it again, so a test can check the open state
// before or after without this call disturbing it. The fallback of -1 cannot be mistaken for a
// real count.
int64_t LiveVehicles(TKXStore& store) {
    const bool wasOpen = store.IsOpen();
    EXPECT_TRUE(store.Open());
    const int64_t n = store.ScalarInt("SELECT COUNT(*) FROM vehicle WHERE deleted = 0", {}, -1);
    if (!wasOpen)
        store.Close();
    return n;
}

// The archive and the live data differ in three ways a test can see: the vehicle v3, the text of
// x.pdf, and new.pdf, which exists only in the live data.
struct BackupRestore : ::testing::Test {
    void SetUp() override {
        Data.WriteFile(Data.Receipts() + "/2026/x.pdf", "archived receipt");
        Archive = CreateBackup(Data.Store(), Data.Temp("archives"), "manual", KRestoreWhen);
        // The live data moves on after the archive was written.
        Data.AddVehicle("v3");
        Data.WriteFile(Data.Receipts() + "/2026/x.pdf", "changed receipt");
        Data.WriteFile(Data.Receipts() + "/new.pdf", "new receipt");
    }
    // Both probes are process-wide and may still hold references to locals of the finished test,
    // for instance after an assertion returned early. Without the reset the next restore in this
    // process would call them.
    void TearDown() override {
        SetRestoreSwapProbe({});
        SetRestoreFreeSpace({});
    }

    // Reads the entry with an outside tool instead of the code under test. The result is binary,
    // so toLatin1 gives the original bytes back only as long as Shell maps each output byte to one
    // character.
    QByteArray ArchivedDb() { return Shell("unzip -p " + Quoted(Archive) + " karvex.db").toLatin1(); }
    // The pattern also matches the "_restore_old_" folders that hold the previous data during the
    // swap, so an empty list means that neither kind was left behind.
    QStringList StagingFolders() {
        return QDir(Data.DataDir()).entryList({"_restore_*"}, QDir::Dirs | QDir::Hidden);
    }
    // Restore must fail with a message starting with expected and leave the live data as it was. With
    // listToo the archive's check (as the list and the confirmation run it) refuses it alike.
    void ExpectRefused(const QString& archive, const QString& expected, bool listToo = false) {
        if (listToo) {
            // The second argument asks for the database's hash to be checked as well, not only the
            // manifest and the zip directory.
            const TKXBackupInfo info = ReadBackupInfo(archive, true);
            EXPECT_FALSE(info.Valid);
            EXPECT_TRUE(info.Error.startsWith(expected)) << info.Error.toStdString();
        }
        // Taken with the store open. The database's side files are part of this comparison, unlike
        // in the swap test, so a refusal must leave them alone too.
        const QStringList before = Tree(Data.DataDir());
        try {
            RestoreBackup(archive, Data.Store());
            ADD_FAILURE() << "restored";
        } catch (const EKXBackup& e) {
            // Only the start is compared, because some messages go on with a reason or an amount
            // that differs from run to run. An exception of another type is not caught here and
            // fails the test.
            EXPECT_TRUE(e.UserMessage().startsWith(expected)) << e.UserMessage().toStdString();
        }
        EXPECT_EQ(Tree(Data.DataDir()), before);
        EXPECT_TRUE(StagingFolders().isEmpty());
        EXPECT_TRUE(QDir(Data.Backups()).entryList(QDir::Files).isEmpty()); // not even a safety archive
        EXPECT_TRUE(Data.Store().IsOpen());
        // One vehicle from the fixture and v3. As a refusal changes nothing, a test can call this
        // helper many times in a row on the same data; a restore that succeeded in between would
        // break this count.
        EXPECT_EQ(LiveVehicles(Data.Store()), 2);
    }
    // An archive holding db as its database, described correctly by its manifest, which allows for
    // every further entry as a receipt.
    QString ArchiveWith(const QByteArray& db, std::vector<test::TRawEntry> more = {}) {
        // Each call uses the same path, so an archive has to be used before the next one is made.
        const QString path = Data.Temp("crafted.kxbak");
        QJsonObject manifest = test::ManifestFor(db);
        // Counts every further entry, also those that are no valid receipts: the twelve hostile
        // ones give 12. The restore therefore does not stop at the comparison with the stated
        // number and really gets to the entries.
        manifest["attachment_files"] = int(more.size());
        std::vector<test::TRawEntry> entries{{"manifest.json", test::JsonBytes(manifest)}, {"karvex.db", db}};
        entries.insert(entries.end(), more.begin(), more.end());
        test::WriteRawZip(path, entries);
        return path;
    }

    test::TBackupData Data;
    // Path of the archive from SetUp, with one live vehicle and the first text of x.pdf.
    QString Archive;
};

// The store must come back in the state it was handed over in, open or closed. The second round
// starts from data that the first has already restored, which is why the contents of the safety
// archive are only checked in the first.
TEST_F(BackupRestore, PutsTheArchivedDataInPlaceAndKeepsASafetyArchive) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "store open" : "store closed");
        if (!open)
            Data.Store().Close();
        const QString safety = RestoreBackup(Archive, Data.Store());
        EXPECT_EQ(Data.Store().IsOpen(), open);
        EXPECT_EQ(LiveVehicles(Data.Store()), 1);
        // The receipts are replaced as a whole and not merged: new.pdf, unknown to the archive, is
        // gone.
        EXPECT_EQ(Tree(Data.Receipts()), QStringList{"2026/x.pdf=archived receipt"});
        EXPECT_TRUE(StagingFolders().isEmpty());
        const TKXBackupInfo info = ReadBackupInfo(safety, true);
        EXPECT_TRUE(info.Valid) << info.Error.toStdString();
        EXPECT_EQ(info.Kind, "safety");
        // The safety archive goes to the data's own backup folder, although the restored archive
        // lies in another one.
        EXPECT_EQ(QFileInfo(safety).absolutePath(), Data.Backups());
        if (open) {
            EXPECT_EQ(info.Vehicles, 2); // the data as it was before
            EXPECT_EQ(Shell("unzip -p " + Quoted(safety) + " Belege/new.pdf"), "new receipt");
        }
    }
}

// Entries with unusable names are skipped and do not make the restore fail, so the proof is in
// what exists on disk afterwards.
TEST_F(BackupRestore, HostileEntriesWriteNothingOutsideTheReceipts) {
    // Closing moves the committed changes from the write-ahead log into the database file. Read
    // while open, the file could lack them.
    Data.Store().Close();
    const QByteArray db = test::ReadAllOf(Data.DbFile());
    Data.Store().Open();
    // The name with the NUL needs its explicit length: 10 bytes before it, the NUL itself and 8
    // after it make 19. Built from the plain literal it would end at the NUL and become an
    // ordinary name.
    const QString archive = ArchiveWith(db, {
                                                {"Belege/ok.pdf", "ok"},
                                                {"Belege/../../outside/up.txt", "x"},
                                                {"Belege/sub/../../../outside/up2.txt", "x"},
                                                {"/tmp/absolute.txt", "x"},
                                                {"Belege//abs.txt", "x"},
                                                {"Belege/c:colon.txt", "x"},
                                                {QByteArray("Belege/nul\0evil.txt", 19), "x"},
                                                {"Belege/link", "../../outside", true},
                                                {"Belege/folder/", {}, false, true},
                                                {"Belege\\..\\..\\outside\\back.txt", "x"},
                                                {"karvex.db-wal", "x"},
                                                {"outside/top.txt", "x"},
                                            });
    RestoreBackup(archive, Data.Store());
    const QStringList receipts = Tree(Data.Receipts());
    // The doubled slash in "Belege//abs.txt" collapses, so that entry lands inside the receipts
    // under its plain name. Of the twelve entries only this one and ok.pdf are written.
    EXPECT_EQ(receipts, (QStringList{"abs.txt=x", "ok.pdf=ok"}));
    // Both questions are needed: exists follows a link, so it reports false for a link whose
    // target is missing, while isSymLink looks at the link itself.
    EXPECT_FALSE(QFileInfo(Data.Receipts() + "/link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Data.Receipts() + "/link"));
    EXPECT_FALSE(QFileInfo::exists(Data.Outside()));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute.txt"));
    // The open store may have a log of its own, so its existence proves nothing; only the content
    // "x" would come from the archive.
    EXPECT_FALSE(QFileInfo::exists(Data.DbFile() + "-wal") && test::ReadAllOf(Data.DbFile() + "-wal") == "x");
    // Catches whatever landed beside the data folder under a name the lines above do not ask for.
    EXPECT_EQ(QDir(Data.Temp("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"archives", "crafted.kxbak", "data"}));
}

TEST_F(BackupRestore, RefusedBeforeAnyLiveFileChanges) {
    const QByteArray good = ArchivedDb();
    ExpectRefused(Data.Temp("missing.kxbak"), "Datei nicht gefunden");

    // The manifest describes the database without the four extra bytes, so neither size nor hash
    // fits the entry.
    std::vector<test::TRawEntry> longer{{"manifest.json", test::JsonBytes(test::ManifestFor(good))},
                                        {"karvex.db", good + "tail"}};
    test::WriteRawZip(Data.Temp("longer.kxbak"), longer);
    ExpectRefused(Data.Temp("longer.kxbak"), "Prüfsumme stimmt nicht – die Sicherung ist beschädigt");

    // The header of an unencrypted SQLite file is this text and a closing NUL, 16 bytes in all.
    // The NUL has to be appended separately, as the literal's own terminator is not part of the
    // array.
    QByteArray plain("SQLite format 3");
    plain.append('\0');
    plain.append(QByteArray(4096, '\0'));
    ExpectRefused(ArchiveWith(plain), "Datenbank ist nicht verschlüsselt");
    // ArchiveWith computes the manifest from the truncated bytes, so size and hash agree and the
    // fault only shows when the database is opened.
    ExpectRefused(ArchiveWith(good.left(good.size() / 2)),
                  "Datenbank lässt sich mit dem Schlüssel nicht öffnen");

    // Makes a small database with the store's own key, so that the checks on its contents are
    // reached and not the one on the key. The store goes out of scope before the file is read, as
    // rows may sit in the log until then.
    const auto encrypted = [&](const QString& name, const QStringList& statements) {
        const QString path = Data.Temp(name);
        {
            TKXStore store(path);
            EXPECT_TRUE(store.Open());
            for (const QString& sql : statements)
                store.Exec(sql);
        }
        return test::ReadAllOf(path);
    };
    // Schema 8 is acceptable to this app, so the refusal comes from the missing vehicle table
    // alone.
    ExpectRefused(
        ArchiveWith(encrypted("novehicle.db", {"CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)",
                                               "INSERT INTO meta VALUES ('schema', '8')"})),
        "Sicherung enthält keine gültige Datenbank");
    // The vehicle table is there this time, and the version decides. The 10 in the message is the
    // value in the database's own meta table; ArchiveWith does not put it into the manifest.
    ExpectRefused(ArchiveWith(encrypted("newer.db", {"CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)",
                                                     "CREATE TABLE vehicle (id TEXT)",
                                                     "INSERT INTO meta VALUES ('schema', '10')"})),
                  "Sicherung stammt aus einer neueren App-Version (Schema 10, diese App: 9)");
}

// Entries that unpack to gigabytes, declared honestly or not, more receipts or bytes than the manifest
// states, and a disk too small for the staged data are refused before the live data changes; nothing
// is left of the staging. The archive's own check, as the list runs it, refuses the same archives.
TEST_F(BackupRestore, ZipBombsAndAFullDiskAreRefusedBeforeAnythingChanges) {
    const QByteArray db = ArchivedDb();
    // A negative size leaves the field as ManifestFor made it. The hash always remains that of the
    // real database, whatever size is stated.
    const auto manifest = [&](int receipts, int64_t receiptsSize, int64_t dbSize) {
        QJsonObject m = test::ManifestFor(db);
        m["attachment_files"] = receipts;
        if (receiptsSize >= 0)
            m["receipts_size"] = double(receiptsSize);
        if (dbSize >= 0)
            m["db_size"] = double(dbSize);
        return test::JsonBytes(m);
    };
    // Counted in MiB, the unit of the third field of a bomb entry. In bytes it is shifted by 20,
    // which gives 3,221,225,472 and no longer fits 32 bits, hence the wide type.
    const int64_t gib3 = 3072;
    std::vector<test::TBombEntry> manySmall{{"manifest.json", manifest(3, -1, -1)}, {"karvex.db", db}};
    for (int i = 0; i < 2000; ++i)
        manySmall.push_back({"Belege/r" + QByteArray::number(i) + ".pdf", {}, 1});
    // Together with the manifest and the database this makes 65,002 entries, still below the
    // 65,535 that the 16-bit counter of a plain zip directory can hold.
    std::vector<test::TBombEntry> manyEntries{{"manifest.json", manifest(3, -1, -1)}, {"karvex.db", db}};
    for (int i = 0; i < 65000; ++i)
        manyEntries.push_back({"Belege/" + QByteArray::number(i) + ".txt", "x"});
    const QString checksum = "Prüfsumme stimmt nicht – die Sicherung ist beschädigt";
    const QString beyond = "Sicherung enthält mehr Daten, als sie angibt – sie ist beschädigt";
    const QString noRoom = "Nicht genug freier Speicherplatz für die Wiederherstellung (";
    // A fourth field in an entry is the size it declares, in place of its real one. Entries that
    // understate it are found only while unpacking, and a lack of room only by asking the disk, so
    // these rows have ListToo false. The 3 GiB database is declared honestly but has the wrong
    // hash, and the checksum message is expected although the disk could not hold it either.
    const struct {
        const char* Name;
        std::vector<test::TBombEntry> Entries;
        QString Message;
        bool ListToo; // the archive alone shows the fault, without the disk or the unpacking
    } rows[] = {
        {"2,000 receipts of 1 MiB zeros, 3 stated", manySmall, beyond, true},
        {"65,000 entries, 3 stated", manyEntries, beyond, true},
        {"receipt of 3 GiB, 1 KB stated in total",
         {{"manifest.json", manifest(1, 1000, -1)}, {"karvex.db", db}, {"Belege/bomb.pdf", {}, gib3}},
         beyond,
         true},
        {"receipt of 3 GiB in an archive without its total: bound by the disk",
         {{"manifest.json", manifest(1, -1, -1)}, {"karvex.db", db}, {"Belege/bomb.pdf", {}, gib3}},
         noRoom,
         false},
        {"receipt declaring 1 KB",
         {{"manifest.json", manifest(1, -1, -1)}, {"karvex.db", db}, {"Belege/bomb.pdf", {}, gib3, 1000}},
         checksum,
         false},
        {"database of 3 GiB",
         {{"manifest.json", manifest(0, 0, gib3 << 20)}, {"karvex.db", {}, gib3}},
         checksum,
         true},
        {"database longer than its manifest says",
         {{"manifest.json", manifest(0, 0, -1)}, {"karvex.db", {}, gib3, db.size()}},
         checksum,
         false},
    };
    // A disk of 1 GiB free: what an honest declaration asks for must fit.
    SetRestoreFreeSpace([](const QString&) { return int64_t(1) << 30; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Data.Temp("bomb.kxbak");
        test::WriteBombZip(path, row.Entries);
        // The archive itself stays below 8 MiB; the gigabytes exist only once it is unpacked.
        EXPECT_LT(QFileInfo(path).size(), 8 << 20);
        QElapsedTimer timer;
        timer.start();
        ExpectRefused(path, row.Message, row.ListToo);
        // The time is printed for the reader and not tested, so a slow machine does not fail the
        // test.
        std::cout << row.Name << ": refused after " << timer.elapsed() << " ms\n";
    }

    // The room is asked for before each entry: a disk that fills while the archive unpacks stops it.
    for (const int fullAt : {1, 2}) {
        SCOPED_TRACE(fullAt);
        int asked = 0;
        SetRestoreFreeSpace([&](const QString& folder) {
            EXPECT_EQ(folder, Data.DataDir());
            // With fullAt 1 the first question is already answered with 10 MiB; with fullAt 2 the
            // first gets 1 GiB and the second 10 MiB, which is expected to count as no room.
            return ++asked < fullAt ? int64_t(1) << 30 : int64_t(10 << 20);
        });
        ExpectRefused(Archive, noRoom);
        // The restore stops at the first short answer: a further question would raise the count
        // above fullAt.
        EXPECT_EQ(asked, fullAt);
    }
    // The last probe refers to a counter that ended with the loop, so it must not be called again.
    SetRestoreFreeSpace({});
}

// A database entry whose bytes differ from the manifest's hash, in a sound zip (its CRC fits the
// changed bytes), is refused by the restore's own comparison; a receipt whose bytes do not match
// its CRC by the zip stream.
TEST_F(BackupRestore, ChangedBytesAreRefused) {
    const QByteArray db = ArchivedDb();
    QByteArray changed = db;
    // Flips one bit and keeps the length, so the size check passes and only the hash can tell the
    // difference.
    changed[changed.size() - 1] = char(changed.back() ^ 0x01);
    const QString path = Data.Temp("changed.kxbak");
    test::WriteRawZip(path,
                      {{"manifest.json", test::JsonBytes(test::ManifestFor(db))}, {"karvex.db", changed}});
    ExpectRefused(path, "Prüfsumme stimmt nicht – die Sicherung ist beschädigt", true);

    const QString receipt = ArchiveWith(db, {{"Belege/a.txt", "receipt text A"}});
    QByteArray bytes = test::ReadAllOf(receipt);
    // The replacement below works on the raw archive, so the text has to be stored uncompressed
    // and occur exactly once. The new text has the same length, which keeps the offsets in the zip
    // directory right; the CRC stays that of the old text.
    ASSERT_EQ(bytes.count("receipt text A"), 1);
    bytes.replace("receipt text A", "receipt text B");
    test::WriteBytes(receipt, bytes);
    ExpectRefused(receipt, "Sicherung nicht lesbar: ");
}

// Every kind of file the program takes as a receipt comes back byte for byte, also those that
// deflate hundreds to one: a scanned white page as BMP (6.5 MB) and as blank TIFF, text, mail, CSV.
TEST_F(BackupRestore, EveryReceiptTypeRoundTrips) {
    const QStringList types = {"jpg", "png",  "gif", "bmp",  "webp", "heic", "heif",
                               "tif", "pdf",  "txt", "csv",  "xml",  "json", "zip",
                               "doc", "docx", "xls", "xlsx", "odt",  "ods",  "eml"};
    // Removes the fixture's receipts, so the file counts further down cover only what this test
    // writes.
    QDir(Data.Receipts()).removeRecursively();
    std::map<QString, QByteArray> files;
    // A type of three letters gives 5 bytes repeated 5000 times, 25,000 bytes that shrink to very
    // little. The limits meant for zip bombs must let such honest receipts through.
    for (const QString& type : types)
        files["2026/" + type + "/receipt." + type] = ("%" + type.toUpper() + " ").toLatin1().repeated(5000);
    files["2026/bmp/scan.bmp"] = WhitePageBmp(1700, 1275);
    files["2026/tif/blank.tif"] = QByteArray(8 << 20, char(0xFF));
    // An entry of zero bytes must come back as an empty file and not be left out.
    files["2026/txt/empty.txt"] = {};
    for (const auto& [name, bytes] : files)
        Data.WriteFile(Data.Receipts() + "/" + name, bytes);
    ASSERT_GT(files["2026/bmp/scan.bmp"].size(), 6'500'000);

    const QString archive = CreateBackup(Data.Store(), Data.Temp("archives"), "manual", KRestoreWhen);
    const TKXBackupInfo info = ReadBackupInfo(archive, true);
    ASSERT_TRUE(info.Valid) << info.Error.toStdString();
    // 21 types, the two scans and the empty file: 24.
    EXPECT_EQ(info.AttachmentFiles, int(files.size()));
    // Restores into a second, separate data folder, so no file found there can be a leftover of
    // the source.
    test::TBackupData target;
    RestoreBackup(archive, target.Store());
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        // Compared inside EXPECT_TRUE, so a mismatch reports the name from the trace and does not
        // print megabytes of content.
        EXPECT_TRUE(test::ReadAllOf(target.Receipts() + "/" + name) == bytes);
    }
    EXPECT_EQ(Tree(target.Receipts()).size(), qsizetype(files.size()));
}

// Learns the list of swap steps from one undisturbed restore, then repeats the restore and lets a
// different step fail each time, with the store open and closed. A failure at any step must lead
// back to the same files, the same open state and the same kind of message.
TEST_F(BackupRestore, AFailureAtEachSwapStepPutsThePreviousDataBack) {
    std::vector<std::pair<TKXSwapStep, QString>> steps;
    {
        test::TBackupData probeRun;
        probeRun.WriteFile(probeRun.Receipts() + "/a.pdf", "a");
        probeRun.WriteFile(probeRun.DbFile() + "-wal", "");
        probeRun.Store().Close();
        // Only records and never throws, so this restore runs to its end and passes through all
        // steps.
        SetRestoreSwapProbe([&](TKXSwapStep step, const QString& path) { steps.emplace_back(step, path); });
        RestoreBackup(Archive, probeRun.Store());
        SetRestoreSwapProbe({});
    }
    // migrate, sync reset and catalogs of the staged database, old folder, 4 moves aside (the database,
    // its two side files, the receipts), 4 moves in (the staged database with its side files, the
    // receipts), open
    ASSERT_EQ(steps.size(), 13u);

    for (const bool open : {true, false}) {
        for (size_t failAt = 0; failAt < steps.size(); ++failAt) {
            SCOPED_TRACE(testing::Message() << (open ? "open, " : "closed, ") << "failing step " << failAt);
            // Each round gets data of its own, so a rollback that went wrong in one round cannot
            // spoil the next: 2 states times 13 steps are 26 rounds.
            test::TBackupData data;
            data.WriteFile(data.Receipts() + "/a.pdf", "a");
            data.Store().Close();
            data.WriteFile(data.DbFile() + "-wal", ""); // an empty side file is harmless to the engine
            if (open)
                data.Store().Open();
            const QStringList before = WithoutSideFiles(Tree(data.DataDir()));
            size_t call = 0;
            SetRestoreSwapProbe([&](TKXSwapStep, const QString&) {
                // The counter moves on even when it throws, so exactly one call fails. The calls
                // the rollback then makes have higher numbers and go through; with failAt 0 the
                // first call throws and the second does not.
                if (call++ == failAt)
                    throw std::runtime_error("injected");
            });
            try {
                RestoreBackup(Archive, data.Store());
                ADD_FAILURE() << "restored";
            } catch (const EKXBackup& e) {
                // The probe's exception arrives wrapped in the restore's own type, with its text
                // at the end.
                EXPECT_EQ(e.UserMessage(),
                          "Wiederherstellung fehlgeschlagen – die bisherigen Daten sind unverändert: "
                          "injected");
            }
            SetRestoreSwapProbe({});
            EXPECT_EQ(data.Store().IsOpen(), open);
            data.Store().Close();
            EXPECT_EQ(WithoutSideFiles(Tree(data.DataDir())), before);
            EXPECT_EQ(LiveVehicles(data.Store()), 1 + 0); // v1 live, v2 deleted
            EXPECT_TRUE(QDir(data.DataDir()).entryList({"_restore_*"}, QDir::Dirs).isEmpty());
        }
    }
}

// Fails the opening, when everything has already been moved, and then the moves back as well. The
// previous data can only stay in their folder, and the message has to tell the user where that is.
TEST_F(BackupRestore, AFailedRollbackNamesBothFolders) {
    SetRestoreSwapProbe([](TKXSwapStep step, const QString&) {
        if (step == TKXSwapStep::Open || step == TKXSwapStep::RollbackMove)
            throw std::runtime_error("injected");
    });
    try {
        RestoreBackup(Archive, Data.Store());
        ADD_FAILURE() << "restored";
    } catch (const EKXBackup& e) {
        const QStringList old = QDir(Data.DataDir()).entryList({"_restore_old_*"}, QDir::Dirs);
        ASSERT_EQ(old.size(), 1);
        const QString safety =
            Data.Backups() + "/Karvex_" + QDateTime::currentDateTime().toString("yyyy-MM-dd");
        // The comparison ends at "Karvex_", because the rest of the safety archive's name depends
        // on the time of the run.
        EXPECT_TRUE(e.UserMessage().startsWith("Wiederherstellung fehlgeschlagen: injected\nDie "
                                               "bisherigen Daten liegen in " +
                                               Data.DataDir() + "/" + old[0] + ", die Sicherheitskopie in " +
                                               Data.Backups() + "/Karvex_"))
            << e.UserMessage().toStdString();
        // The folder named in the message must really hold the previous database and receipts, or
        // the user could not bring them back by hand.
        EXPECT_TRUE(QFileInfo::exists(Data.DataDir() + "/" + old[0] + "/karvex.db"));
        EXPECT_EQ(test::ReadAllOf(Data.DataDir() + "/" + old[0] + "/Belege/new.pdf"), "new receipt");
    }
}

// Runs a restore first without a live database and then without database and receipts. The first
// secures what is left, the second has nothing to secure and returns an empty path.
TEST_F(BackupRestore, ReceiptsOnlySafetyArchiveAndNothingToSecure) {
    Data.Store().Close();
    // Works because the store was closed just before; an open connection would go on using the
    // removed file.
    QFile::remove(Data.DbFile());
    const QString safety = RestoreBackup(Archive, Data.Store());
    ASSERT_FALSE(safety.isEmpty());
    // The database entry is absent from this safety archive, while the manifest still comes first.
    EXPECT_EQ(Shell("zipinfo -1 " + Quoted(safety)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"manifest.json", "Belege/2026/x.pdf", "Belege/new.pdf"}));
    EXPECT_EQ(Shell("unzip -p " + Quoted(safety) + " Belege/new.pdf"), "new receipt");
    EXPECT_EQ(LiveVehicles(Data.Store()), 1);

    QFile::remove(Data.DbFile());
    QDir(Data.Receipts()).removeRecursively();
    EXPECT_EQ(RestoreBackup(Archive, Data.Store()), "");
    EXPECT_EQ(LiveVehicles(Data.Store()), 1);
    EXPECT_EQ(Tree(Data.Receipts()), QStringList{"2026/x.pdf=archived receipt"});
}

TEST_F(BackupRestore, OlderSchemaMigratesAndThisDevicesSyncSetUpSurvives) {
    test::TTempDir dir;
    TKXStore older(dir.File("karvex.db"));
    ASSERT_TRUE(older.Open());
    // Stops the migration at schema 7, so the archive holds a database that the restore has to
    // bring up to the current version.
    MigrateSchemaTo(older, 7);
    older.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) VALUES ('o1', "
               "'vt.car', 'Old', 'x', 'x')");
    older.Exec(
        "INSERT INTO settings (key, value) VALUES ('sync.code', 'archived-code'), ('sync.read.dev9', '4')");
    const QString archive = CreateBackup(older, dir.File("archives"), "manual", KRestoreWhen);
    EXPECT_EQ(ReadBackupInfo(archive, true).Schema, 7);

    TKXStore& live = Data.Store();
    // Both sides have a sync code and a read position for some device, so the checks below can
    // tell which side each value came from.
    live.Exec("INSERT INTO settings (key, value) VALUES ('sync.code', 'this-device'), ('sync.enabled', '1'), "
              "('sync.read.dev1', '12'), ('language', 'de')");
    RestoreBackup(archive, live);
    EXPECT_EQ(SchemaVersion(live), KSchemaVersion);
    const auto setting = [&](const char* key) {
        return live.ScalarStr("SELECT value FROM settings WHERE key = :p0", {key}, "<none>");
    };
    EXPECT_EQ(setting("sync.code"), "this-device");
    EXPECT_EQ(setting("sync.enabled"), "1");
    // The read positions of both sides are dropped, the live one for dev1 as well as the archived
    // one for dev9, although the code and the switch of this device are kept.
    EXPECT_EQ(setting("sync.read.dev1"), "<none>");
    EXPECT_EQ(setting("sync.read.dev9"), "<none>");
    EXPECT_EQ(setting("sync.initialized"), "<none>"); // never synced here: the next run enqueues every row
    EXPECT_EQ(setting("sync.seq_checked"), "");
    EXPECT_EQ(setting("sync.reread_own"), "1");
    EXPECT_EQ(setting("language"), "<none>"); // other settings come from the archive
    EXPECT_EQ(live.ScalarInt("SELECT COUNT(*) FROM sync_outbox", {}, -1), 0);
    EXPECT_EQ(live.ScalarStr("SELECT name FROM vehicle", {}, {}), "Old");
}

TEST_F(BackupRestore, ReopenRestartsTheApplicationAndCallsTheHooksOnEveryPath) {
    TKXApp::SetCurrent(std::make_unique<TKXApp>(Data.Store()));
    QStringList calls;
    // The hooks are global and capture the local list by reference. They are set back to null
    // below, before the list goes out of scope.
    BeforeRestoreHook = [&] { calls << "before"; };
    AfterRestoreHook = [&] { calls << "after"; };
    TKXApp::Current().AddListener([&](TKXChange change) { calls << (change == chAll ? "all" : "other"); });

    EXPECT_FALSE(RestoreAndReopen(Archive).isEmpty());
    // The listener hears of the change after the data was replaced and before the closing hook
    // runs.
    EXPECT_EQ(calls, (QStringList{"before", "all", "after"}));
    EXPECT_EQ(LiveVehicles(Data.Store()), 1);

    calls.clear();
    EXPECT_THROW(RestoreAndReopen(Data.Temp("missing.kxbak")), EKXBackup);
    // A failed restore still calls both hooks, so whatever the first one stopped can be resumed by
    // the second; listeners hear nothing, as no data changed.
    EXPECT_EQ(calls, (QStringList{"before", "after"}));
    BeforeRestoreHook = nullptr;
    AfterRestoreHook = nullptr;
    // The application works on the fixture's store, so it is released while that store still
    // exists.
    TKXApp::FreeCurrent();
    SetLanguage("de"); // the start applied the restored database's language
}

// Two dots are refused anywhere in a name, also inside "a..b" where they do not climb. A colon and
// a leading slash or backslash are refused as well.
TEST(BackupEntryNames, SafeNames) {
    const struct {
        const char* Name;
        bool Safe;
    } cases[] = {
        {"Belege/a.pdf", true},
        {"Belege/2026/03/a b.pdf", true},
        {"", false},
        {"Belege/../a", false},
        {"Belege/a..b", false},
        {"/Belege/a", false},
        {"\\Belege\\a", false},
        {"Belege/c:x", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsSafeEntryName(QString::fromUtf8(row.Name)), row.Safe) << row.Name;
    // Tested outside the table, since a NUL inside a C string would cut the name short and leave
    // the plain "Belege/a".
    EXPECT_FALSE(IsSafeEntryName(QString("Belege/a") + QChar(0) + "b"));
}

} // namespace

// An archive written before backups stored compressed receipts as they are and before the database
// kept a write-ahead log (every entry deflated, the file in the engine's default journal).
TEST_F(BackupRestore, AnArchiveOfTheEarlierWriterRestores) {
    const QString archive = Data.Temp("Karvex_2026-01-10_0830.kxbak");
    // Works on a copy in the temporary folder, so nothing the test does can change the stored
    // sample.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KX_TEST_DATA_DIR "/Karvex_2026-01-10_0830.kxbak"), archive));
    const TKXBackupInfo info = ReadBackupInfo(archive, true);
    ASSERT_TRUE(info.Valid) << info.Error.toStdString();
    EXPECT_EQ(info.AttachmentFiles, 2);
    EXPECT_EQ(info.ReceiptsSize, -1); // written before the total was recorded
    RestoreBackup(archive, Data.Store());
    EXPECT_TRUE(Data.Store().IsOpen());
    EXPECT_EQ(Data.Store().ScalarStr("PRAGMA integrity_check", {}, {}), "ok");
    EXPECT_EQ(LiveVehicles(Data.Store()), 1);
    EXPECT_EQ(test::ReadAllOf(Data.Receipts() + "/2025/receipt.pdf"), "%PDF-1.4 old receipt");
    // The fixture's newer receipt is gone: an archive from the earlier writer replaces the
    // receipts as a whole, too.
    EXPECT_FALSE(QFileInfo::exists(Data.Receipts() + "/new.pdf"));
}

namespace kx {

// A language given for the run wins over the one in the restored database; without one the
// database decides.
TEST_F(BackupRestore, ARunsOwnLanguageOutlastsTheRestart) {
    // The archive holds English as the stored language; the run was started with "lang=de".
    Data.Store().Exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('language', 'en')");
    const QString english = CreateBackup(Data.Store(), Data.Temp("english"), "manual", KRestoreWhen);
    TKXApp::SetCurrent(std::make_unique<TKXApp>(Data.Store()));
    struct TRun {
        const char* Name;
        const char* RunLanguage; // empty: none
        bool English;            // after the restore
    };
    for (const TRun& run :
         {TRun{"lang=de", "de", false}, TRun{"lang=en", "en", true}, TRun{"none", "", true}}) {
        SCOPED_TRACE(run.Name);
        TKXApp::Current().SetRunLanguage(QString::fromLatin1(run.RunLanguage));
        // The run without a language starts in German, so English at the end can only come from
        // the archive.
        SetLanguage(*run.RunLanguage ? QString::fromLatin1(run.RunLanguage) : QStringLiteral("de"));
        RestoreAndReopen(english);
        EXPECT_EQ(IsEnglish(), run.English);
    }
    TKXApp::Current().SetRunLanguage(QString());
    TKXApp::FreeCurrent();
    SetLanguage("de");
}

} // namespace kx
