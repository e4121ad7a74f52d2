#include "core/RestoreJournal.h"

#include "core/Errors.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kx {
namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A data folder mid-restore: the live database and receipts, the staged ones in NewDir, and the
// record of the swap that moves the live ones aside into OldDir and the staged ones in.
struct RestoreJournal : ::testing::Test {
    void SetUp() override {
        Write(Db(), "old db");
        Write(Data() + "/Belege/a.pdf", "old receipt");
        Write(Record.NewDir + "/karvex.db", "new db");
        Write(Record.NewDir + "/Belege/b.pdf", "new receipt");
        QDir().mkpath(Record.OldDir);
        Record.Moves = {{Db(), Record.OldDir + "/karvex.db"},
                        {Data() + "/Belege", Record.OldDir + "/Belege"},
                        {Record.NewDir + "/karvex.db", Db()},
                        {Record.NewDir + "/Belege", Data() + "/Belege"}};
        Record.FirstIn = 2;
    }
    QString Data() const { return Dir.File("data"); }
    QString Db() const { return Data() + "/karvex.db"; }
    // Runs the first done moves of the record as a killed restore would have.
    void MoveFirst(size_t done) {
        WriteRestoreRecord(Db(), Record);
        for (size_t i = 0; i < done; ++i)
            ASSERT_TRUE(QFile::rename(Record.Moves[i].From, Record.Moves[i].To) ||
                        QDir().rename(Record.Moves[i].From, Record.Moves[i].To));
    }
    QStringList Leftovers() const {
        return QDir(Data()).entryList({"_restore_*", "*.restore*"}, QDir::AllEntries | QDir::Hidden);
    }

    test::TTempDir Dir;
    TKXRestoreRecord Record{{}, 0, false, Dir.File("data/_restore_new_1"), Dir.File("data/_restore_old_1")};
};

// Wherever a restore was cut off, the next start leaves the old data or the new data, whole.
TEST_F(RestoreJournal, RecoveryFinishesOnceTheDatabaseIsInAndUndoesBefore) {
    const struct {
        size_t Done;
        bool Undo;
        TKXRecovery Expected;
    } rows[] = {
        {0, false, TKXRecovery::rcUndone},   {1, false, TKXRecovery::rcUndone},
        {2, false, TKXRecovery::rcUndone},   {3, false, TKXRecovery::rcFinished},
        {4, false, TKXRecovery::rcFinished}, {4, true, TKXRecovery::rcUndone},
        {3, true, TKXRecovery::rcUndone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Done << " moves done, undo " << row.Undo);
        TearDown();
        QDir(Data()).removeRecursively();
        SetUp();
        Record.Undo = row.Undo;
        MoveFirst(row.Done);
        EXPECT_TRUE(RestorePending(Db()));
        EXPECT_EQ(RecoverInterruptedRestore(Db()), row.Expected);
        const bool restored = row.Expected == TKXRecovery::rcFinished;
        EXPECT_EQ(Read(Db()), restored ? "new db" : "old db");
        EXPECT_EQ(QDir(Data() + "/Belege").entryList(QDir::Files), QStringList{restored ? "b.pdf" : "a.pdf"});
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(", ").toStdString();
        EXPECT_FALSE(RestorePending(Db()));
        EXPECT_EQ(RecoverInterruptedRestore(Db()), TKXRecovery::rcNone);
    }
}

TEST_F(RestoreJournal, MovingBackAfterAFailedMoveDeletesNothing) {
    MoveFirst(0);
    int calls = 0;
    try {
        MoveForward(Record, [&](const QString&) {
            if (++calls == 4)
                throw std::runtime_error("injected");
        });
        ADD_FAILURE() << "moved";
    } catch (const std::runtime_error&) {
    }
    MoveBack(Record);
    EXPECT_EQ(Read(Db()), "old db");
    EXPECT_EQ(Read(Data() + "/Belege/a.pdf"), "old receipt");
    EXPECT_EQ(Read(Record.NewDir + "/karvex.db"), "new db");
    EXPECT_EQ(Read(Record.NewDir + "/Belege/b.pdf"), "new receipt");
}

// A record that names paths outside the data folder is refused, so recovery moves and removes nothing.
TEST_F(RestoreJournal, RecordsNamingOtherFoldersAreRefused) {
    Write(Dir.File("elsewhere/keep.txt"), "keep");
    const struct {
        const char* Name;
        TKXRestoreMove Move;
        QString NewDir;
    } rows[] = {
        {"move out of the folder", {Db(), Dir.File("elsewhere/karvex.db")}, Record.NewDir},
        {"move up and out", {Data() + "/../elsewhere/keep.txt", Db()}, Record.NewDir},
        {"staging folder elsewhere", {Db(), Record.OldDir + "/karvex.db"}, Dir.File("elsewhere")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXRestoreRecord record = Record;
        record.Moves = {row.Move};
        record.NewDir = row.NewDir;
        WriteRestoreRecord(Db(), record);
        EXPECT_THROW(RecoverInterruptedRestore(Db()), EKXStore);
        EXPECT_EQ(Read(Dir.File("elsewhere/keep.txt")), "keep");
        EXPECT_EQ(Read(Db()), "old db");
    }
}

// Killed runs leave staging folders and temporary archive files; a database moved aside while the live
// one is missing is the only copy and stays, and the store creates no empty database in its place.
TEST_F(RestoreJournal, LeftoversGoAtStartButAMovedAsideDatabaseStays) {
    Write(Data() + "/Backup/Karvex_2026-03-14_0905.kxbak.tmp", "x");
    Write(Data() + "/Backup/Karvex_2026-03-14_0905.kxbak.tmp.AbC123", "x");
    Write(Data() + "/Backup/Karvex_2026-03-14_0905.kxbak.db.tmp", "x");
    Write(Data() + "/Backup/Karvex_2026-03-14_0905.kxbak", "kept");
    EXPECT_EQ(RecoverInterruptedRestore(Db()), TKXRecovery::rcNone);
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_EQ(QDir(Data() + "/Backup").entryList(QDir::Files), QStringList{"Karvex_2026-03-14_0905.kxbak"});

    Write(Data() + "/_restore_old_2/karvex.db", "only copy");
    QFile::remove(Db());
    EXPECT_TRUE(RestorePending(Db()));
    RecoverInterruptedRestore(Db());
    EXPECT_EQ(Read(Data() + "/_restore_old_2/karvex.db"), "only copy");
    TKXStore store(Db());
    EXPECT_FALSE(store.Open());
    EXPECT_EQ(store.LastError(), "Eine Wiederherstellung wurde unterbrochen; die Datenbank wird nicht neu "
                                 "angelegt. Bitte die App neu starten.");
    EXPECT_FALSE(QFileInfo::exists(Db()));
}

} // namespace
} // namespace kx
