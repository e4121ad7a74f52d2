/*
 * Checks the Google Drive, Dropbox and OneDrive stores against fake drives that answer their web
 * requests. Each fixture gives its store a signed-in client and the fake's address; a test then
 * calls the store and looks at both ends, the store's result or exception and the requests and
 * files the fake recorded. One shared contract runs against the three stores, and the other tests
 * cover paging, upload sizes, retries and error classes of the single drives. Page size, quota and
 * scripted answers are set on the fake before the call they shall affect. The last test leaves the
 * fakes aside and creates a store through the registry, whose provider override it takes back at
 * the end.
 */
#include "sync/CloudDrives.h"

#include "sync/CloudRegister.h"
#include "tests/support/FakeCloudDrives.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace kx {
namespace {

using test::CaughtCloud;
using test::TFakeDropbox;
using test::TFakeGDrive;
using test::TFakeOneDrive;
using test::TFakeWebServer;
using test::TRecordedSleeps;

const QString KToken = QStringLiteral("drive-token");
// Has a capital on purpose: the paths expected below hold "space-1", so the stores must lower it.
const QString KSpace = QStringLiteral("Space-1");

// A client of the kind holding a usable access token.
IKXOAuthClientPtr SignedInClient(const QString& kind) {
    // The kind is the key of the saved token and of the provider info, so both must use the same
    // spelling for the client to find its token.
    auto store = std::make_shared<TKXOAuthMemoryTokenStore>();
    store->SaveToken(kind, TKXOAuthToken{KToken, "refresh", "", 0}.ToJson());
    return std::make_shared<TKXOAuthClient>(OAuthProviderInfo(kind), store);
}

// Bytes(4) gives "AkkZ", Bytes(1) gives "A" and Bytes(0) is empty. The marked ends also tell a
// lost first or last byte from a whole upload.
QByteArray Bytes(qint64 size, char fill = 'k') {
    QByteArray data(static_cast<qsizetype>(size), fill);
    if (size > 0)
        data[0] = 'A'; // so that pieces cut at the wrong place show
    if (size > 1)
        data[static_cast<qsizetype>(size - 1)] = 'Z';
    return data;
}

// Sorted, so that a comparison does not depend on the order a drive lists in. Duplicates stay in
// and make the comparison fail.
std::vector<QString> Names(const std::vector<TKXSyncObject>& objects) {
    std::vector<QString> names;
    for (const TKXSyncObject& object : objects)
        names.push_back(object.Name);
    std::sort(names.begin(), names.end());
    return names;
}

// Put, list with and without prefix, get, delete and quota: what every store must do the same way.
void ExpectStoreContract(IKXSyncStore& store) {
    // Needs an empty space and a fake whose quota total was set to 1000000. Leaves space.json, the
    // dev2 package and the attachment behind, which callers look for afterwards.
    store.Put("space.json", "{\"v\":1}");
    store.Put("pk/dev1/0000000001.kxp", "pkg-1");
    store.Put("pk/dev2/0000000001.kxp", "pkg-2");
    store.Put("att/abc.kxa", "attachment");
    store.Put("pk/dev1/0000000001.kxp", "pkg-1b"); // replaces
    EXPECT_EQ(Names(store.List("")), (std::vector<QString>{"att/abc.kxa", "pk/dev1/0000000001.kxp",
                                                           "pk/dev2/0000000001.kxp", "space.json"}));
    EXPECT_EQ(Names(store.List("pk/")),
              (std::vector<QString>{"pk/dev1/0000000001.kxp", "pk/dev2/0000000001.kxp"}));
    EXPECT_EQ(Names(store.List("pk/dev2/")), (std::vector<QString>{"pk/dev2/0000000001.kxp"}));
    // A prefix may be a whole object name, not just a folder.
    EXPECT_EQ(Names(store.List("space.json")), (std::vector<QString>{"space.json"}));
    const std::vector<TKXSyncObject> listed = store.List("pk/dev1/");
    ASSERT_EQ(listed.size(), 1u);
    // "pkg-1b" has 6 bytes and the replaced "pkg-1" had 5, so a stale listing shows here.
    EXPECT_EQ(listed[0].Size, 6);
    EXPECT_FALSE(listed[0].Tag.isEmpty());
    EXPECT_EQ(store.Get("pk/dev1/0000000001.kxp"), QByteArray("pkg-1b"));
    store.Delete("pk/dev1/0000000001.kxp");
    store.Delete("pk/dev1/0000000001.kxp"); // missing: no error
    EXPECT_THROW(store.Get("pk/dev1/0000000001.kxp"), EKXSyncNotFound);
    EXPECT_EQ(Names(store.List("pk/dev1/")), std::vector<QString>{});
    // A refused name must leave no object behind, or the used bytes counted below would be off.
    EXPECT_THROW(store.Put("PK/x", "x"), EKXSync);
    // Start values no drive reports, so an output Quota left untouched fails the checks.
    qint64 used = -5, total = -5;
    EXPECT_TRUE(store.Quota(used, total));
    // 7 + 5 + 10 = 22 bytes: the deleted package and its replaced version must no longer count.
    EXPECT_EQ(used, QByteArray("{\"v\":1}pkg-2attachment").size());
    EXPECT_EQ(total, 1000000);
}

// ---- Google Drive ----

class GDriveTest : public ::testing::Test {
protected:
    // Store takes its address from Fake, so Fake has to be declared before it; it is also
    // destroyed after it.
    TRecordedSleeps Sleeps;
    TFakeGDrive Fake{KToken};
    TKXGDriveStore Store{KSpace, SignedInClient("gdrive"), Fake.BaseUrl()};
    // Counts requests, not objects: a resumable upload counts twice, for its start and its PUT,
    // and a repeated try would count again.
    int Uploads() const {
        const auto requests = Fake.Server.Requests();
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
            return r.Path().startsWith(QLatin1String("/upload/"));
        }));
    }
};

TEST_F(GDriveTest, KeepsTheStoreContract) {
    Fake.SetQuotaTotal(1000000);
    ExpectStoreContract(Store);
    const auto files = Fake.Files();
    ASSERT_FALSE(files.empty());
    // space.json was put first and survives the contract. It lies in no folder, so its area is
    // "root", where objects in a folder carry that folder's name.
    EXPECT_EQ(files[0].Name, QStringLiteral("Karvex-Sync/space-1/space.json"));
    EXPECT_EQ(files[0].Properties.at("kxarea"), QStringLiteral("root"));
    // On the fake -1 stands for no limit, and the store has to pass it on as -1 instead of a
    // number of bytes.
    Fake.SetQuotaTotal(-1);
    qint64 used = 0, total = 0;
    Store.Quota(used, total);
    EXPECT_EQ(total, -1);
}

TEST_F(GDriveTest, ListingsFilterTheAreaOnTheServer) {
    Store.Put("pk/d/1.kxp", "x");
    // Drops the upload's requests, so that what follows comes from the listings alone.
    Fake.Server.ClearRequests();
    Store.List("pk/");
    EXPECT_TRUE(
        Fake.Server.Requests().back().Query("q").contains(QStringLiteral("key='kxarea' and value='pk'")));
    // A prefix without a slash names no area, so the query must leave the filter out.
    Store.List("space.json");
    EXPECT_FALSE(Fake.Server.Requests().back().Query("q").contains(QStringLiteral("kxarea")));
    // With one file a page, three files come back complete just when the store follows the page
    // tokens.
    Fake.SetPageSize(1);
    Store.Put("pk/d/2.kxp", "y");
    Store.Put("pk/d/3.kxp", "z");
    EXPECT_EQ(Store.List("pk/").size(), 3u); // three pages
}

TEST_F(GDriveTest, MultipartBelowFiveMebibytesResumableFromThere) {
    // One byte below the limit: content and metadata travel together in a single request.
    Store.Put("att/small.kxa", Bytes(TKXGDriveStore::KResumableFrom - 1));
    EXPECT_EQ(Uploads(), 1);
    EXPECT_EQ(Fake.Server.Requests().back().Query("uploadType"), QStringLiteral("multipart"));
    EXPECT_TRUE(
        Fake.Server.Requests().back().Header("Content-Type").startsWith("multipart/related; boundary=kx_"));
    Fake.Server.ClearRequests();
    const QByteArray big = Bytes(TKXGDriveStore::KResumableFrom);
    Store.Put("att/big.kxa", big);
    const auto requests = Fake.Server.Requests();
    // Stops here on another count, since the index below needs at least two requests: the start,
    // which announces 5 * 1024 * 1024 = 5242880 bytes, and the PUT with the content.
    ASSERT_EQ(Uploads(), 2);
    const auto& start = requests[requests.size() - 2];
    EXPECT_EQ(start.Query("uploadType"), QStringLiteral("resumable"));
    EXPECT_EQ(start.Header("X-Upload-Content-Length"), QStringLiteral("5242880"));
    EXPECT_EQ(requests.back().Method, QStringLiteral("PUT"));
    EXPECT_EQ(Store.Get("att/big.kxa"), big);
    // An update of the same object goes to the same file.
    Store.Put("att/big.kxa", Bytes(TKXGDriveStore::KResumableFrom + 1, 'u'));
    // att/small.kxa and att/big.kxa; an update that made a new file would give 3.
    EXPECT_EQ(Fake.Files().size(), 2u);
}

TEST_F(GDriveTest, ResumableStartWithoutLocationFails) {
    // The start succeeds but names no address for the content, so the store has to stop with an
    // error of its own instead of sending the bytes nowhere.
    Fake.OmitNextLocation();
    const auto e =
        CaughtCloud<EKXSync>([&] { Store.Put("att/big.kxa", Bytes(TKXGDriveStore::KResumableFrom)); });
    EXPECT_EQ(e.Message(), QStringLiteral("Google Drive: Upload-Sitzung ohne Adresse"));
}

TEST_F(GDriveTest, DuplicatesNewestWinsAndDeleteRemovesAll) {
    // Drive allows several files of one name. The newest is added second of three, so neither
    // taking the first nor the last one added passes by chance.
    const QString name = QStringLiteral("Karvex-Sync/space-1/pk/d/1.kxp");
    Fake.AddFile(name, "space-1", "pk", "older", "2026-12-01T08:00:00Z");
    Fake.AddFile(name, "space-1", "pk", "newer", "2026-12-02T08:00:00Z");
    Fake.AddFile(name, "space-1", "pk", "oldest", "2026-11-01T08:00:00Z");
    const auto listed = Store.List("pk/");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Modified, QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC));
    // The tag is the MD5 of the content in hex, which shows that listing took it from the same
    // file as the time.
    EXPECT_EQ(listed[0].Tag,
              QString::fromLatin1(QCryptographicHash::hash("newer", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(Store.Get("pk/d/1.kxp"), QByteArray("newer"));
    TKXGDriveStore fresh(KSpace, SignedInClient("gdrive"),
                         Fake.BaseUrl()); // resolves by search, newest first
    EXPECT_EQ(fresh.Get("pk/d/1.kxp"), QByteArray("newer"));
    // Removing just the newest would bring "older" back as the object's content.
    Store.Delete("pk/d/1.kxp");
    EXPECT_TRUE(Fake.Files().empty());
}

TEST_F(GDriveTest, StaleIdsRecover) {
    Store.Put("pk/d/1.kxp", "first");
    // The id Store knows from its own Put; the next steps take that file away behind its back.
    const QString oldId = Fake.Files().at(0).Id;
    // Another device replaced the file: the cached id is gone.
    Fake.RemoveFile(oldId);
    Fake.AddFile("Karvex-Sync/space-1/pk/d/1.kxp", "space-1", "pk", "second", "2026-12-05T08:00:00Z");
    // The known id leads nowhere now, so Get has to find the file again by name instead of
    // reporting the object missing.
    EXPECT_EQ(Store.Get("pk/d/1.kxp"), QByteArray("second"));
    // And gone again before a write: the write makes a new file.
    Fake.RemoveFile(Fake.Files().at(0).Id);
    Store.Put("pk/d/1.kxp", "third");
    // Exactly one file: the write neither failed on the vanished id nor left a second copy.
    ASSERT_EQ(Fake.Files().size(), 1u);
    EXPECT_EQ(Fake.Files().at(0).Data, QByteArray("third"));
}

TEST_F(GDriveTest, QuotaExceededIsNotRetriedRateLimitsAre) {
    // "too big" has 7 bytes against a total of 3. A full drive does not empty by waiting, so one
    // upload request is expected.
    Fake.SetQuotaTotal(3);
    const auto e = CaughtCloud<EKXSyncQuota>([&] { Store.Put("pk/d/1.kxp", "too big"); });
    EXPECT_EQ(e.Message(), QStringLiteral("Google Drive: The user's Drive storage quota has been exceeded."));
    EXPECT_EQ(Uploads(), 1);
    Fake.SetQuotaTotal(-1);

    // The reason in the body marks this 403 as a passing limit; the status alone would not tell it
    // from a lasting refusal.
    const QByteArray rate =
        R"({"error":{"code":403,"message":"Rate Limit Exceeded","errors":[{"reason":"userRateLimitExceeded"}]}})";
    Fake.Server.ClearRequests();
    Fake.Server.Script(TFakeWebServer::Json(403, rate));
    Fake.Server.Script(TFakeWebServer::Json(403, rate));
    Store.Put("pk/d/2.kxp", "ok");
    EXPECT_EQ(Fake.Files().size(), 1u);
    // One wait for each of the two scripted refusals. The count covers the whole test, so it also
    // shows that the quota error above caused no wait.
    EXPECT_EQ(Sleeps.Waits().size(), 2u);
    // Enough refusals to use up the store's tries. A sixth try would reach the fake's normal
    // answer and Quota would not throw.
    for (int i = 0; i < 5; ++i)
        Fake.Server.Script(TFakeWebServer::Json(403, rate));
    qint64 used = 0, total = 0;
    EXPECT_THROW(Store.Quota(used, total), EKXSyncNetwork);
}

// ---- Dropbox ----

class DropboxTest : public ::testing::Test {
protected:
    // Dropbox takes a content request's arguments as JSON in this header, because the body holds
    // the file's bytes.
    QString ArgOf(const TFakeWebServer::TRequest& request) const { return request.Header("Dropbox-API-Arg"); }
    TRecordedSleeps Sleeps;
    TFakeDropbox Fake{KToken};
    // The two addresses are Dropbox's separate API and content hosts; one fake serves both.
    TKXDropboxStore Store{KSpace, SignedInClient("dropbox"), Fake.BaseUrl(), Fake.BaseUrl()};
};

TEST_F(DropboxTest, KeepsTheStoreContract) {
    // Has to come before the contract, whose first Put makes the folder. A missing folder means an
    // empty space, not an error.
    EXPECT_TRUE(Store.List("").empty()); // no folder yet
    Fake.SetQuotaTotal(1000000);
    ExpectStoreContract(Store);
    EXPECT_TRUE(Fake.HasFile("/Karvex-Sync/space-1/pk/dev2/0000000001.kxp"));
    const auto e = CaughtCloud<EKXSyncNotFound>([&] { Store.Get("pk/none.kxp"); });
    // The message names the object as the caller does, without the drive's folder in front.
    EXPECT_EQ(e.Message(), QStringLiteral("Dropbox: pk/none.kxp"));
}

TEST_F(DropboxTest, ListsFromTheDeepestFolderAndFollowsPages) {
    Fake.SetFile("/Karvex-Sync/space-1/pk/d1/1.kxp", "1");
    Fake.SetFile("/Karvex-Sync/space-1/pk/d1/2.kxp", "2");
    Fake.SetFile("/Karvex-Sync/space-1/pk/d2/1.kxp", "3");
    Fake.SetFile("/Karvex-Sync/space-1/snap/s.kxs", "4");
    // Dropbox ignores case in paths, so this file belongs to the same space though its folders are
    // spelt differently.
    Fake.SetFile("/karvex-sync/SPACE-1/Att/X.kxa", "5"); // the stored spelling is kept
    // The five files need three pages of 2, 2 and 1.
    Fake.SetPageSize(2);
    EXPECT_EQ(Names(Store.List("")),
              (std::vector<QString>{"Att/X.kxa", "pk/d1/1.kxp", "pk/d1/2.kxp", "pk/d2/1.kxp", "snap/s.kxs"}));
    Fake.Server.ClearRequests();
    EXPECT_EQ(Names(Store.List("pk/d1/")), (std::vector<QString>{"pk/d1/1.kxp", "pk/d1/2.kxp"}));
    // The listing must start in the prefix's own folder rather than walk the whole space and
    // filter afterwards.
    const QJsonObject first = QJsonDocument::fromJson(Fake.Server.Requests().front().Body).object();
    EXPECT_EQ(first.value("path").toString(), QStringLiteral("/Karvex-Sync/space-1/pk/d1"));
}

TEST_F(DropboxTest, ThirtyTwoMebibytesInOneRequestMoreThroughASession) {
    const QByteArray one = Bytes(TKXDropboxStore::KSingleUploadMax);
    Store.Put("snap/a.kxs", one);
    EXPECT_EQ(Fake.Server.Requests().back().Path(), QStringLiteral("/2/files/upload"));
    // Exactly at the limit there is still no session.
    EXPECT_EQ(Fake.Server.RequestCount(), 1);
    Fake.Server.ClearRequests();

    const QByteArray more = Bytes(TKXDropboxStore::KSingleUploadMax + 1, 'm');
    Store.Put("snap/b.kxs", more);
    const auto requests = Fake.Server.Requests();
    // 33554433 bytes are four pieces of 8388608 and one byte over: the start carries the first
    // piece, three appends the next three, and the finish the last byte.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].Path(), QStringLiteral("/2/files/upload_session/start"));
    EXPECT_EQ(requests[0].Body.size(), 8388608);
    // An offset counts the bytes sent before the piece, so the first append begins at 8388608, not
    // at 0.
    const qint64 offsets[] = {8388608, 16777216, 25165824};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[1 + i].Path(), QStringLiteral("/2/files/upload_session/append_v2"));
        // The closing brace belongs to the search, so that a longer number starting with the same
        // digits does not match.
        EXPECT_TRUE(ArgOf(requests[1 + i]).contains(QStringLiteral("\"offset\":%1}").arg(offsets[i])));
        EXPECT_EQ(requests[1 + i].Body.size(), 8388608);
    }
    EXPECT_EQ(requests[4].Path(), QStringLiteral("/2/files/upload_session/finish"));
    EXPECT_TRUE(ArgOf(requests[4]).contains(QStringLiteral("\"offset\":33554432}")));
    // The end mark set by Bytes, so the finish carried the true last byte.
    EXPECT_EQ(requests[4].Body, QByteArray("Z"));
    EXPECT_EQ(Fake.File("/Karvex-Sync/space-1/snap/b.kxs"), more);
}

TEST_F(DropboxTest, ConflictAnswersMapToTheirClasses) {
    // 5 bytes against a total of 2. The later Put of one byte still fits.
    Fake.SetQuotaTotal(2);
    const auto quota = CaughtCloud<EKXSyncQuota>([&] { Store.Put("pk/a.kxp", "12345"); });
    EXPECT_EQ(quota.Message(), QStringLiteral("Dropbox: path/insufficient_space/.."));
    // Also a conflict answer, but its summary speaks of a folder and not of space, so it must
    // become the general error, with the object's name added.
    Fake.Server.Script(TFakeWebServer::Json(409, R"({"error_summary":"path/conflict/folder/.."})"));
    const auto other = CaughtCloud<EKXSync>([&] { Store.Put("pk/a.kxp", "1"); });
    EXPECT_EQ(other.Message(), QStringLiteral("Dropbox: path/conflict/folder/.. (pk/a.kxp)"));
    Fake.Server.Script({429, {}, {{"Retry-After", "3"}}, 0});
    Store.Put("pk/a.kxp", "1");
    // Three seconds from Retry-After make 3000 milliseconds. A single entry also shows that the
    // two errors before were not retried.
    EXPECT_EQ(Sleeps.Waits(), std::vector<int>{3000});
}

// ---- OneDrive ----

class OneDriveTest : public ::testing::Test {
protected:
    // Content-Range is sent with the pieces of an upload session, so an empty result means a
    // single PUT. The order is that of the requests.
    std::vector<QString> Ranges() const {
        std::vector<QString> ranges;
        for (const auto& request : Fake.Server.Requests())
            if (!request.Header("Content-Range").isEmpty())
                ranges.push_back(request.Header("Content-Range"));
        return ranges;
    }
    TRecordedSleeps Sleeps;
    TFakeOneDrive Fake{KToken};
    TKXOneDriveStore Store{KSpace, SignedInClient("onedrive"), Fake.BaseUrl()};
};

TEST_F(OneDriveTest, KeepsTheStoreContract) {
    EXPECT_TRUE(Store.List("").empty());
    Fake.SetQuotaTotal(1000000);
    ExpectStoreContract(Store);
    EXPECT_TRUE(Fake.HasFile("Karvex-Sync/space-1/att/abc.kxa"));
    const auto requests = Fake.Server.Requests();
    // Counted over the whole contract with its many calls, so the store has to remember the folder
    // after the first answer.
    EXPECT_EQ(std::count_if(
                  requests.begin(), requests.end(),
                  [](const auto& r) { return r.Path() == QLatin1String("/v1.0/me/drive/special/approot"); }),
              1); // the app folder is asked for once per instance
}

TEST_F(OneDriveTest, ListsFromThePrefixFolderAndFollowsNextLinks) {
    Fake.SetFile("Karvex-Sync/space-1/pk/dev1/1.kxp", "1");
    Fake.SetFile("Karvex-Sync/space-1/pk/dev1/2.kxp", "2");
    Fake.SetFile("Karvex-Sync/space-1/pk/dev1/3.kxp", "3");
    Fake.SetFile("Karvex-Sync/space-1/pk/dev2/1.kxp", "4");
    Fake.SetFile("Karvex-Sync/space-1/space.json", "5");
    // The three files of dev1 take two pages, 2 and 1.
    Fake.SetPageSize(2);
    EXPECT_EQ(Names(Store.List("pk/dev1/")),
              (std::vector<QString>{"pk/dev1/1.kxp", "pk/dev1/2.kxp", "pk/dev1/3.kxp"}));
    EXPECT_TRUE(Fake.Server.Requests().front().Path().endsWith(
        QStringLiteral("Karvex-Sync/space-1/pk/dev1:/children")));
    // The files lie in folders of different depth, so the listing has to go down into the
    // subfolders.
    EXPECT_EQ(Store.List("").size(), 5u);
    // The prefix ends within a folder name and has to match both folders: 3 files of dev1 and 1 of
    // dev2.
    EXPECT_EQ(Names(Store.List("pk/dev")).size(), 4u);
}

TEST_F(OneDriveTest, FourMebibytesInOnePutMoreInTenMebibytePieces) {
    // Exactly 4194304 bytes still go in one PUT; one byte more opens a session, here with a single
    // piece.
    Store.Put("snap/a.kxs", Bytes(TKXOneDriveStore::KSingleUploadMax));
    EXPECT_TRUE(Ranges().empty());
    Store.Put("snap/b.kxs", Bytes(TKXOneDriveStore::KSingleUploadMax + 1));
    // The end of a range is inclusive, so 0-4194304 covers 4194305 bytes.
    EXPECT_EQ(Ranges(), std::vector<QString>{"bytes 0-4194304/4194305"});
    Fake.Server.ClearRequests();
    const QByteArray big = Bytes(25LL * 1024 * 1024, 'b');
    Store.Put("snap/c.kxs", big);
    // 26214400 bytes are two pieces of 10485760 and a rest of 5242880.
    EXPECT_EQ(Ranges(), (std::vector<QString>{"bytes 0-10485759/26214400", "bytes 10485760-20971519/26214400",
                                              "bytes 20971520-26214399/26214400"}));
    EXPECT_EQ(Fake.File("Karvex-Sync/space-1/snap/c.kxs"), big); // and no bearer token went to the pieces
}

TEST_F(OneDriveTest, QuotaLimitReachedIsAQuotaError) {
    Fake.SetQuotaTotal(2);
    const auto e = CaughtCloud<EKXSyncQuota>([&] { Store.Put("pk/a.kxp", "12345"); });
    EXPECT_EQ(e.Message(), QStringLiteral("OneDrive: Insufficient Space Available"));
    // A refusal about access rather than space: it has its own class, apart from the quota error
    // above.
    Fake.Server.Script(TFakeWebServer::Json(403, R"({"error":{"code":"accessDenied","message":"no"}})"));
    EXPECT_THROW(Store.Get("pk/a.kxp"), EKXSyncForbidden);
}

// ---- Registry ----

TEST(CloudStoreRegistry, FactoriesNeedAConfiguredKind) {
    // CreateSyncStore finds the Dropbox factory through this registration, so it comes first.
    RegisterCloudStoreFactories();
    TKXOAuthProviderInfo info = OAuthProviderInfo("dropbox");
    // A client id of this form counts as not configured: creating the store must fail with a
    // message for the user before a drive is asked.
    info.ClientId = QStringLiteral("TODO-dropbox");
    OverrideOAuthProvider("dropbox", info);
    const auto e = CaughtCloud<EKXSyncAuth>([] { CreateSyncStore("Dropbox", "s1"); });
    EXPECT_EQ(e.Message(), QStringLiteral("Dropbox ist in dieser Version noch nicht verfügbar."));
    info.ClientId = QStringLiteral("app-key");
    OverrideOAuthProvider("dropbox", info);
    const IKXSyncStorePtr store = CreateSyncStore("dropbox", "s1");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Kind(), QStringLiteral("dropbox"));
    // Takes the override back, since it would otherwise reach tests that run later in the same
    // process.
    OverrideOAuthProvider("dropbox", std::nullopt);
}

} // namespace
} // namespace kx
