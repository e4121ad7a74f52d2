// Receipts changed in place, on two devices over the folder store: a file the user changed travels as
// the receipt's new version, one changed elsewhere replaces the unchanged copy, and when both changed
// the later change stays everywhere and the other is kept as a conflict copy; a run killed anywhere
// loses no version.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace kx;

namespace {

// One device: its own data folder with a migrated database and an engine on it over the shared folder.
struct TDevice {
    explicit TDevice(const QString& folderRoot) : Folder(folderRoot) {
        MigrateSchema(Store);
        NewEngine();
    }
    void NewEngine() {
        Engine = std::make_unique<TKXSyncEngine>(Store);
        Engine->SetEventsInMainThread(false);
        Engine->SetFolderRoot(Folder);
    }
    void Close() {
        Engine.reset();
        Store.Close();
    }
    void Reopen() {
        EXPECT_TRUE(Store.Open()) << Store.LastError().toStdString();
        NewEngine();
    }
    QString Receipt() const { return Engine->AttachmentRoot() + "/2026/r.pdf"; }
    int64_t RowSize() { return Store.ScalarInt("SELECT size FROM attachment WHERE id = 'att-r'", {}, -1); }

    QString Folder;
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    std::unique_ptr<TKXSyncEngine> Engine;
};

// Two devices sharing one folder store: A set up the space, B joined it.
struct TPair {
    TPair() {
        const QString code = A.Engine->SetupNew(QStringLiteral("folder"));
        B.Engine->JoinWithCode(code, QStringLiteral("folder"));
    }
    TDevice& Of(char device) { return device == 'A' ? A : B; }

    test::TTempDir Shared;
    TDevice A{Shared.Path()};
    TDevice B{Shared.Path()};
};

void ExpectOk(const TKXSyncResult& result) {
    EXPECT_EQ(result.Status, TKXSyncState::ssOk) << result.Message.toStdString();
}

// An hour ago, so that every time the tests give a file lies in the past.
const int64_t KBaseSec = QDateTime::currentSecsSinceEpoch() - 3600;

void SetModified(const QString& path, int64_t sec) {
    const struct timespec times[2] = {{static_cast<time_t>(sec), 0}, {static_cast<time_t>(sec), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Writes the file in place, as a viewer saving into it does, and gives it the modification time.
void ChangeFile(const QString& path, const QByteArray& bytes, int64_t sec) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    SetModified(path, sec);
}

// A file of that size that takes no disk space (its bytes read as zeros).
void ChangeToSparse(const QString& path, qint64 size, int64_t sec) {
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
    SetModified(path, sec);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file in the receipts folder by its stored name, with its bytes.
std::map<QString, QByteArray> Receipts(const TDevice& device) {
    std::map<QString, QByteArray> files;
    const QString root = device.Engine->AttachmentRoot();
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = ReadFile(path);
    }
    return files;
}

const QByteArray KOriginal(1000, 'o');
const QString KCopyName = "2026/r (Konfliktkopie).pdf";

// The receipt "2026/r.pdf" with its row on A, sent, and placed on B.
void ShareReceipt(TPair& pair) {
    ExpectOk(pair.A.Engine->SyncNow());
    ChangeFile(pair.A.Receipt(), KOriginal, KBaseSec);
    pair.A.Store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, created_at, "
                      "updated_at) VALUES ('att-r', 0, 'v1', '2026/r.pdf', 1000, 'Rechnung', :u, :u)",
                      {QStringLiteral("2026-11-02T10:00:00Z")});
    ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    ASSERT_EQ(pair.B.Engine->SyncNow().AttDown, 1);
    ASSERT_EQ(ReadFile(pair.B.Receipt()), KOriginal);
}

QStringList* GLog = nullptr;

// Another round on both devices moves nothing: no device sends or places a version again, and none
// logs a receipt it skipped (as one whose object does not fit its row, on every run).
void ExpectSettled(TPair& pair) {
    QStringList log;
    GLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *GLog << text; });
    for (TDevice* device : {&pair.A, &pair.B}) {
        const TKXSyncResult again = device->Engine->SyncNow();
        ExpectOk(again);
        EXPECT_EQ(again.AttUp, 0);
        EXPECT_EQ(again.AttDown, 0);
        EXPECT_TRUE(again.AttConflictCopies.isEmpty());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

} // namespace

// The receipt changed on one device only: the other device's unchanged copy takes the new version.
// Above the upload limit it stays where it was changed and is named there.
TEST(SyncEngineReceipts, ChangeOnOneDeviceTravelsToTheOther) {
    const struct {
        const char* Name;
        char Changer;
        qint64 Size;
        bool TooLarge;
    } cases[] = {
        {"same size on A", 'A', 1000, false},
        {"other size on A", 'A', 30000, false},
        {"on B while A's copy is unchanged", 'B', 700, false},
        {"above the upload limit on A", 'A', 30LL * 1024 * 1024, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ShareReceipt(pair);
        TDevice& changer = pair.Of(row.Changer);
        TDevice& other = pair.Of(row.Changer == 'A' ? 'B' : 'A');
        const QByteArray changed = row.TooLarge ? QByteArray() : QByteArray(row.Size, 'n');
        if (row.TooLarge)
            ChangeToSparse(changer.Receipt(), row.Size, KBaseSec + 60);
        else
            ChangeFile(changer.Receipt(), changed, KBaseSec + 60);

        const TKXSyncResult sent = changer.Engine->SyncNow();
        ExpectOk(sent);
        EXPECT_EQ(sent.AttUp, row.TooLarge ? 0 : 1);
        EXPECT_EQ(sent.AttTooLarge, row.TooLarge ? QStringList{"Rechnung (2026/r.pdf)"} : QStringList{});
        const TKXSyncResult got = other.Engine->SyncNow();
        ExpectOk(got);
        EXPECT_EQ(got.AttDown, row.TooLarge ? 0 : 1);

        EXPECT_EQ(QFileInfo(changer.Receipt()).size(), row.Size);
        EXPECT_EQ(ReadFile(other.Receipt()), row.TooLarge ? KOriginal : changed);
        EXPECT_EQ(other.RowSize(), row.TooLarge ? 1000 : row.Size);
        EXPECT_EQ(Receipts(other).size(), 1u);
        ExpectSettled(pair);
        EXPECT_EQ(QFileInfo(changer.Receipt()).size(), row.Size);
    }
}

// Changed on both devices: the later change is the receipt on both, the other version is kept on the
// device that met both, beside it under a name that says so (in the program's language); that
// device's run names the copy, and its status does until the copy is gone.
TEST(SyncEngineReceipts, ChangeOnBothKeepsTheLaterOneAndACopyOfTheOther) {
    const struct {
        const char* Name;
        char Later;
        const char* Language;
        QString CopyName;
    } cases[] = {
        {"later on A", 'A', "de", KCopyName},
        {"later on B", 'B', "de", KCopyName},
        {"later on B, in English", 'B', "en", "2026/r (conflict copy).pdf"},
    };
    const QByteArray onA(1200, 'a');
    const QByteArray onB(800, 'b');
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ShareReceipt(pair);
        ChangeFile(pair.A.Receipt(), onA, KBaseSec + (row.Later == 'A' ? 120 : 60));
        ChangeFile(pair.B.Receipt(), onB, KBaseSec + (row.Later == 'B' ? 120 : 60));
        SetLanguage(row.Language);

        ExpectOk(pair.A.Engine->SyncNow());
        const TKXSyncResult met = pair.B.Engine->SyncNow();
        ExpectOk(met);
        ExpectOk(pair.A.Engine->SyncNow());
        SetLanguage("de");

        const QByteArray& later = row.Later == 'A' ? onA : onB;
        const QByteArray& earlier = row.Later == 'A' ? onB : onA;
        const QStringList named{"Rechnung (" + row.CopyName + ")"};
        EXPECT_EQ(met.AttConflictCopies, named);
        EXPECT_EQ(pair.B.Engine->Status().ConflictCopies, named);
        EXPECT_TRUE(pair.A.Engine->Status().ConflictCopies.isEmpty());
        EXPECT_EQ(Receipts(pair.A), (std::map<QString, QByteArray>{{"2026/r.pdf", later}}));
        EXPECT_EQ(Receipts(pair.B),
                  (std::map<QString, QByteArray>{{"2026/r.pdf", later}, {row.CopyName, earlier}}));
        EXPECT_EQ(pair.A.RowSize(), later.size());
        EXPECT_EQ(pair.B.RowSize(), later.size());
        ExpectSettled(pair);
        EXPECT_EQ(pair.B.Engine->Status().ConflictCopies, named);

        ASSERT_TRUE(QFile::remove(pair.B.Engine->AttachmentRoot() + "/" + row.CopyName));
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_TRUE(pair.B.Engine->Status().ConflictCopies.isEmpty());
    }
}

namespace {

// The folder store of the space, reporting to a kill test before and after every call that moves a
// receipt or a package: the kills land around them and in the work between them.
class TReportingStore : public IKXSyncStore {
public:
    TReportingStore(IKXSyncStorePtr inner, test::TKilledChild::TReport report)
        : FInner(std::move(inner)), FReport(std::move(report)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override { return FInner->List(prefix); }
    QByteArray Get(const QString& name) override {
        Report(name);
        QByteArray bytes = FInner->Get(name);
        Report(name);
        return bytes;
    }
    void Put(const QString& name, const QByteArray& data) override {
        Report(name);
        FInner->Put(name, data);
        Report(name);
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    void Report(const QString& name) {
        if (name.startsWith("att/") || name.startsWith("pk/"))
            FReport();
    }

    IKXSyncStorePtr FInner;
    test::TKilledChild::TReport FReport;
};

// Runs the device's sync in a child process, killed after the given number of store calls' reports
// (and a short spin); the device's database is closed meanwhile. True when the child was killed
// before it finished.
bool KilledRun(TDevice& device, int steps, int spinMicros) {
    const QString file = device.Store.FileName();
    device.Close();
    const int reported = test::TKilledChild::Run(
        [&](const test::TKilledChild::TReport& report) {
            TKXStore store(file);
            if (!store.Open())
                throw std::runtime_error("database");
            TKXSyncEngine engine(store);
            engine.SetEventsInMainThread(false);
            engine.SetFolderRoot(device.Folder);
            engine.SetStoreFactory([&](const QString&, const QString& spaceId) -> IKXSyncStorePtr {
                return std::make_shared<TReportingStore>(
                    std::make_shared<TKXFolderSyncStore>(device.Folder + "/Karvex-Sync/" + spaceId), report);
            });
            engine.SyncNow();
        },
        steps, spinMicros);
    device.Reopen();
    return reported >= steps;
}

} // namespace

// Each scenario's runs in turn, each once killed around every receipt or package it moves (and
// shortly after), then run to its end: the end state is the one an unbroken sequence reaches.
TEST(SyncEngineReceipts, RunKilledAnywhereLosesNoVersion) {
    const QByteArray onA(1200, 'a');
    const QByteArray onB(800, 'b');
    const QString name = "2026/r.pdf";
    const struct {
        const char* Name;
        int ChangedA; // seconds after the shared version the file changed on A; 0: unchanged
        int ChangedB;
        std::map<QString, QByteArray> OnA;
        std::map<QString, QByteArray> OnB;
    } cases[] = {
        {"changed on A", 60, 0, {{name, onA}}, {{name, onA}}},
        {"changed on B", 0, 60, {{name, onB}}, {{name, onB}}},
        {"changed on both, later on A", 120, 60, {{name, onA}}, {{name, onA}, {KCopyName, onB}}},
        {"changed on both, later on B", 60, 120, {{name, onB}}, {{name, onB}, {KCopyName, onA}}},
    };
    const char runs[] = {'A', 'B', 'A'};
    for (const auto& row : cases) {
        for (size_t killed = 0; killed < std::size(runs); ++killed) {
            for (int steps = 1;; ++steps) {
                SCOPED_TRACE(testing::Message()
                             << row.Name << ", run " << killed << ", kill at step " << steps);
                TPair pair;
                ShareReceipt(pair);
                if (row.ChangedA > 0)
                    ChangeFile(pair.A.Receipt(), onA, KBaseSec + row.ChangedA);
                if (row.ChangedB > 0)
                    ChangeFile(pair.B.Receipt(), onB, KBaseSec + row.ChangedB);
                bool wasKilled = false;
                for (size_t run = 0; run < std::size(runs); ++run) {
                    TDevice& device = pair.Of(runs[run]);
                    if (run == killed)
                        wasKilled = KilledRun(device, steps, steps % 2 == 0 ? 0 : 400);
                    ExpectOk(device.Engine->SyncNow());
                }
                EXPECT_EQ(Receipts(pair.A), row.OnA);
                EXPECT_EQ(Receipts(pair.B), row.OnB);
                if (!wasKilled || HasFailure())
                    break;
            }
        }
    }
}
