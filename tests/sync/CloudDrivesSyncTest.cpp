// Two devices synchronised through each cloud drive's fake: the engine over the real store classes.
#include "core/Migrate.h"
#include "core/Store.h"
#include "sync/CloudDrives.h"
#include "sync/SyncEngine.h"
#include "tests/support/FakeCloudDrives.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx {
namespace {

// Goes both into the clients' token stores and into the fakes' constructors, so device and drive
// agree on the token.
const QString KSyncToken = QStringLiteral("sync-token");

// Each call builds its own memory token store and signs it in beforehand, so no login runs and two
// stores share no token state. The token is filed under the same kind the provider info is looked
// up by.
IKXOAuthClientPtr Client(const QString& kind) {
    auto tokens = std::make_shared<TKXOAuthMemoryTokenStore>();
    tokens->SaveToken(kind, TKXOAuthToken{KSyncToken, "refresh", "", 0}.ToJson());
    return std::make_shared<TKXOAuthClient>(OAuthProviderInfo(kind), tokens);
}

// One device with its own database and an engine whose stores of the kind go to the fake.
struct TDevice {
    // The schema has to exist before the engine is built on the store, and the factory has to be
    // set before SetupNew or JoinWithCode needs a store. The lambda copies kind and base because
    // the engine keeps it after the constructor's arguments are gone.
    TDevice(const QString& kind, const QString& base) {
        MigrateSchema(Store);
        Engine = std::make_unique<TKXSyncEngine>(Store);
        Engine->SetEventsInMainThread(false);
        Engine->SetStoreFactory([kind, base](const QString&, const QString& space) -> IKXSyncStorePtr {
            if (kind == QLatin1String("gdrive"))
                return std::make_shared<TKXGDriveStore>(space, Client(kind), base);
            if (kind == QLatin1String("dropbox"))
                return std::make_shared<TKXDropboxStore>(space, Client(kind), base, base);
            // Reached by whatever kind is neither gdrive nor dropbox, so a misspelt kind ends here
            // too.
            return std::make_shared<TKXOneDriveStore>(space, Client(kind), base);
        });
    }
    // Member order matters: Store refers into Db and Engine works on Store, so Db is made first
    // and destroyed last.
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    std::unique_ptr<TKXSyncEngine> Engine;
};

// On a repeated id the name and updated_at change while created_at stays. The three values fill
// four placeholders because :u stands twice.
void PutContact(TKXStore& store, const QString& id, const QString& name, const QString& updated) {
    store.Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES (:i, :n, :u, :u) "
               "ON CONFLICT(id) DO UPDATE SET name = excluded.name, updated_at = excluded.updated_at",
               {id, name, updated});
}

// Writes the file first and then its row, so the row does not point at a missing file. A failed
// ASSERT leaves just this function: the row is then not inserted and the caller carries on.
void PutReceipt(TKXSyncEngine& engine, const QString& id, const QString& fileName, const QByteArray& bytes) {
    const QString path = engine.AttachmentRoot() + "/" + fileName;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    engine.Store().Exec(
        "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
        "VALUES (:i, 0, 'v1', :f, :u, :u)",
        {id, fileName, QStringLiteral("2026-11-02T10:00:00Z")});
}

// The marker keeps an absent file apart from an empty one in a failed comparison.
QByteArray ReadReceipt(const TKXSyncEngine& engine, const QString& fileName) {
    QFile file(engine.AttachmentRoot() + "/" + fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString ContactName(TKXStore& store, const QString& id) {
    return store.ScalarStr("SELECT name FROM contact WHERE id = :i", {id}, QStringLiteral("<none>"));
}

void ExpectOk(const TKXSyncResult& result, const QString& kind) {
    EXPECT_EQ(result.Status, TKXSyncState::ssOk)
        << kind.toStdString() << ": " << result.Message.toStdString();
}

// A sets up and B joins with A's code before data is written. Then A syncs before B, since B can
// fetch just what already lies on the drive; the edit on B travels back in the opposite order.
void SyncBothWays(const QString& kind, const QString& base) {
    SCOPED_TRACE(kind.toStdString());
    TDevice a(kind, base);
    TDevice b(kind, base);
    const QString code = a.Engine->SetupNew(kind);
    b.Engine->JoinWithCode(code, kind);
    PutContact(a.Store, "c1", "Werkstatt Huber", "2026-11-02T10:00:00Z");
    // A receipt of a few pieces' size on every drive's small-upload path, with bytes of every value.
    QByteArray receipt;
    // 7 and 256 share no factor, so 256 steps give 256 different bytes: 0, 7, 14 and so on, with n
    // = 37 giving 259 % 256 = 3.
    for (int n = 0; n < 70000; ++n)
        receipt.append(static_cast<char>(n * 7 % 256));
    PutReceipt(*a.Engine, "att-1", "2026/11/tankbeleg.pdf", receipt);
    const TKXSyncResult sent = a.Engine->SyncNow();
    ExpectOk(sent, kind);
    EXPECT_EQ(sent.AttUp, 1);
    const TKXSyncResult got = b.Engine->SyncNow();
    ExpectOk(got, kind);
    // The two rows put on A: the contact and the attachment. The file itself is counted in
    // AttDown.
    EXPECT_EQ(got.Received, 2);
    EXPECT_EQ(got.AttDown, 1);
    EXPECT_EQ(ContactName(b.Store, "c1"), QStringLiteral("Werkstatt Huber"));
    EXPECT_EQ(ReadReceipt(*b.Engine, "2026/11/tankbeleg.pdf"), receipt);
    PutContact(b.Store, "c1", "Werkstatt Huber & Sohn", "2026-11-02T10:05:00Z");
    ExpectOk(b.Engine->SyncNow(), kind);
    ExpectOk(a.Engine->SyncNow(), kind);
    EXPECT_EQ(ContactName(a.Store, "c1"), QStringLiteral("Werkstatt Huber & Sohn"));
}

TEST(CloudDrivesSync, TwoDevicesThroughGoogleDrive) {
    test::TRecordedSleeps sleeps;
    test::TFakeGDrive fake(KSyncToken);
    SyncBothWays(QStringLiteral("gdrive"), fake.BaseUrl());
    // Shows that the data really went through the fake.
    EXPECT_FALSE(fake.Files().empty());
}

TEST(CloudDrivesSync, TwoDevicesThroughDropbox) {
    test::TRecordedSleeps sleeps;
    test::TFakeDropbox fake(KSyncToken);
    SyncBothWays(QStringLiteral("dropbox"), fake.BaseUrl());
}

TEST(CloudDrivesSync, TwoDevicesThroughOneDrive) {
    test::TRecordedSleeps sleeps;
    test::TFakeOneDrive fake(KSyncToken);
    SyncBothWays(QStringLiteral("onedrive"), fake.BaseUrl());
}

} // namespace
} // namespace kx
