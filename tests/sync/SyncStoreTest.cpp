#include "sync/SyncStore.h"

#include "core/Lang.h"
#include "sync/SyncCrypto.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kx {
namespace {

void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

std::vector<QString> Names(const std::vector<TKXSyncObject>& objects) {
    std::vector<QString> names;
    for (const TKXSyncObject& o : objects)
        names.push_back(o.Name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SyncStore, ObjectNames) {
    struct Row {
        const char* Name;
        bool Valid;
    } const rows[] = {
        {"pk/a/0001.kxp", true}, {"space.json", true}, {"att/ab_c-d.jpg", true},
        {"PK/a", false},         {"/pk", false},       {"pk//a", false},
        {"a/../b", false},       {"pk/ä", false},      {"", false},
        {"a b", false},          {"a\\b", false},      {"a\nb", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsValidObjectName(QString::fromUtf8(row.Name)), row.Valid) << row.Name;
    try {
        CheckObjectName(QStringLiteral("A"));
        FAIL();
    } catch (const EKXSync& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ungültiger Objektname: A"));
    }
}

TEST(SyncStore, RegistryLowerCasesKindsAndReplaces) {
    RegisterSyncStore(QStringLiteral("TestKind"), [](const QString& space) {
        return std::make_shared<TKXFolderSyncStore>(QDir::tempPath() + QStringLiteral("/kx-first-") + space);
    });
    auto second = std::make_shared<TKXFolderSyncStore>(QDir::tempPath());
    RegisterSyncStore(QStringLiteral("testkind"), [second](const QString&) { return second; });
    EXPECT_EQ(CreateSyncStore(QStringLiteral("TESTKIND"), QStringLiteral("s1")), second);
    EXPECT_EQ(CreateSyncStore(QStringLiteral("nokind"), QStringLiteral("s1")), nullptr);
    EXPECT_EQ(SyncPlatformName(), QStringLiteral("linux"));
}

TEST(SyncFolderStore, ListsValidFinishedObjectsByPrefix) {
    test::TTempDir dir;
    TKXFolderSyncStore store(dir.File(QStringLiteral("space/")));
    EXPECT_EQ(store.Root(), dir.File(QStringLiteral("space")));
    WriteFile(dir.File(QStringLiteral("space/pk/d1/1.kxp")), "abc");
    WriteFile(dir.File(QStringLiteral("space/pk/d1/1.kxp.123.tmp")), "partial");
    WriteFile(dir.File(QStringLiteral("space/pk/Upper.kxp")), "x");
    WriteFile(dir.File(QStringLiteral("space/space.json")), "{}");
    // A link out of the space is not followed.
    WriteFile(dir.File(QStringLiteral("outside/secret.kxp")), "no");
    QFile::link(dir.File(QStringLiteral("outside")), dir.File(QStringLiteral("space/pk/link")));

    const std::vector<TKXSyncObject> listed = store.List(QStringLiteral("pk/"));
    ASSERT_EQ(Names(listed), std::vector<QString>{QStringLiteral("pk/d1/1.kxp")});
    EXPECT_EQ(listed[0].Size, 3);
    EXPECT_TRUE(listed[0].Tag.startsWith(QStringLiteral("3-")));
    EXPECT_EQ(listed[0].Tag.size(), 2 + 17);
    EXPECT_EQ(listed[0].Modified.timeSpec(), Qt::UTC);
    EXPECT_EQ(Names(store.List(QString())),
              (std::vector<QString>{QStringLiteral("pk/d1/1.kxp"), QStringLiteral("space.json")}));

    // A root given relative to the working folder names its objects just the same.
    TKXFolderSyncStore relative(QDir::current().relativeFilePath(dir.File(QStringLiteral("space"))));
    EXPECT_EQ(Names(relative.List(QStringLiteral("pk/"))),
              std::vector<QString>{QStringLiteral("pk/d1/1.kxp")});

    TKXFolderSyncStore missing(dir.File(QStringLiteral("gone")));
    QDir(dir.File(QStringLiteral("gone"))).removeRecursively();
    EXPECT_TRUE(missing.List(QString()).empty());
}

// A put killed mid-write leaves its temporary file "<object>.<thread>.tmp" behind. A listing removes it
// once it lay unchanged for an hour by the program clock, never earlier (another device may be writing
// it into a shared folder), and nothing else named like one: no file of another naming, no folder, no
// link and nothing it leads to.
TEST(SyncFolderStore, ListingRemovesOnlyStaleTemporaryFilesOfPuts) {
    test::TTempDir dir;
    test::TTempDir outside;
    WriteFile(outside.File(QStringLiteral("kept.kxb.7.tmp")), "fremd");
    TKXFolderSyncStore store(dir.Path());
    const QStringList temporaries{QStringLiteral("pk/d1/0000000001.kxp.4711.tmp"),
                                  QStringLiteral("space.json.12.tmp")};
    const QStringList others{QStringLiteral("notes.tmp"), QStringLiteral("pk/d1/0000000002.kxp.12a.tmp"),
                             QStringLiteral("pk/d1/0000000003.kxp.tmp"), QStringLiteral("pk/Upper.kxp.5.tmp"),
                             QStringLiteral("pk/d1/0000000001.kxp")};
    for (const QString& name : temporaries + others)
        WriteFile(dir.File(name), "x");
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("att/folder.kxb.8.tmp"))));
    ASSERT_TRUE(QFile::link(outside.File(QStringLiteral("kept.kxb.7.tmp")),
                            dir.File(QStringLiteral("att/kept.kxb.7.tmp"))));
    QStringList all = temporaries + others;
    all << QStringLiteral("att/folder.kxb.8.tmp") << QStringLiteral("att/kept.kxb.7.tmp");
    const auto present = [&](const QStringList& names) {
        QStringList there;
        for (const QString& name : names) {
            struct stat info {};
            if (::lstat(QFile::encodeName(dir.File(name)).constData(), &info) == 0)
                there << name;
        }
        return there;
    };

    const QDateTime written = QDateTime::currentDateTimeUtc();
    {
        test::TFixedClock clock(written.addSecs(59 * 60));
        EXPECT_EQ(Names(store.List(QStringLiteral("pk/"))),
                  std::vector<QString>{QStringLiteral("pk/d1/0000000001.kxp")});
        EXPECT_EQ(present(all), all);
    }
    test::TFixedClock clock(written.addSecs(61 * 60));
    EXPECT_EQ(Names(store.List(QStringLiteral("pk/"))),
              std::vector<QString>{QStringLiteral("pk/d1/0000000001.kxp")});
    EXPECT_EQ(present(temporaries), QStringList());
    EXPECT_EQ(present(all), all.mid(temporaries.size()));
    EXPECT_TRUE(QFileInfo::exists(outside.File(QStringLiteral("kept.kxb.7.tmp"))));
}

TEST(SyncFolderStore, PutReplacesGetReadsDeleteForgives) {
    test::TTempDir dir;
    TKXFolderSyncStore store(dir.Path());
    store.Put(QStringLiteral("pk/dev1/0000000001.kxp"), "first");
    store.Put(QStringLiteral("pk/dev1/0000000001.kxp"), "second, longer");
    EXPECT_EQ(store.Get(QStringLiteral("pk/dev1/0000000001.kxp")), QByteArray("second, longer"));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("pk/dev1/0000000001.kxp"))));
    EXPECT_EQ(QDir(dir.File(QStringLiteral("pk/dev1"))).entryList(QDir::Files).size(),
              1); // no temporary left

    try {
        store.Get(QStringLiteral("pk/none"));
        FAIL();
    } catch (const EKXSyncNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nicht vorhanden: pk/none"));
    }
    store.Delete(QStringLiteral("pk/none"));
    store.Delete(QStringLiteral("pk/dev1/0000000001.kxp"));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("pk/dev1/0000000001.kxp"))));
    EXPECT_THROW(store.Put(QStringLiteral("../x"), "x"), EKXSync);

    qint64 used = 5, total = 5;
    EXPECT_FALSE(store.Quota(used, total));
    EXPECT_EQ(used, 0);
    EXPECT_EQ(total, 0);
}

TEST(SyncFolderStore, AFailedPutLeavesTheTargetAndNoTemporaryFile) {
    test::TTempDir dir;
    TKXFolderSyncStore store(dir.Path());
    store.Put(QStringLiteral("a/obj"), "kept");
    // The object's place is taken by a folder of the same name: the rename must fail.
    QDir().mkpath(dir.File(QStringLiteral("a/dir/sub")));
    EXPECT_THROW(store.Put(QStringLiteral("a/dir"), "new"), EKXSync);
    EXPECT_EQ(QDir(dir.File(QStringLiteral("a"))).entryList(QDir::Files), QStringList{QStringLiteral("obj")});
    EXPECT_EQ(store.Get(QStringLiteral("a/obj")), QByteArray("kept"));
}

TEST(SyncFolderStore, ReadersNeverSeeAPartOrAMissingObjectDuringRepeatedPuts) {
    test::TTempDir dir;
    TKXFolderSyncStore writer(dir.Path());
    const QByteArray a(200000, 'a'), b(300000, 'b');
    writer.Put(QStringLiteral("obj"), a);
    std::atomic<bool> done{false};
    std::thread writing([&] {
        TKXFolderSyncStore store(dir.Path());
        for (int i = 0; i < 200; ++i)
            store.Put(QStringLiteral("obj"), i % 2 ? a : b);
        done = true;
    });
    TKXFolderSyncStore reader(dir.Path());
    int reads = 0;
    QString failure;
    while (!done && failure.isEmpty()) {
        try {
            const QByteArray got = reader.Get(QStringLiteral("obj"));
            if (got != a && got != b)
                failure = QStringLiteral("partial object of %1 bytes").arg(got.size());
        } catch (const EKXSync& e) {
            failure = e.Message();
        }
        ++reads;
    }
    writing.join();
    EXPECT_EQ(failure, QString());
    EXPECT_GT(reads, 0);
}

// Peak memory of a child process that runs what in its own copy of this one: a child's peak starts at
// what it has when it begins, so its growth is what the call took, whatever this process held before.
// The child exits 0 when what returned true and the peak grew by less than limitKib.
bool RunsWithinMemory(long limitKib, const std::function<bool()>& what) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const bool ok = what();
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        ::_exit(ok && after.ru_maxrss - before.ru_maxrss < limitKib ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Each object is bound by its kind, and a file above its bound is refused before any of it is read:
// memory stays bounded. Real receipts fit the bound of their size (the engine's tests send one at the
// upload limit, and a snapshot far above it, through this store); a package above a receipt's bound
// passes.
TEST(SyncFolderStore, ObjectsAreBoundByTheirKind) {
    for (const qint64 blockBytes :
         {qint64{0}, qint64{1}, qint64{4012}, qint64{1} << 20, (qint64{3} << 20) + 7}) {
        SCOPED_TRACE(blockBytes);
        TKXSyncContainer receipt;
        receipt.SetMeta(QStringLiteral("type"), QStringLiteral("attachment"));
        receipt.SetMeta(QStringLiteral("file_name"),
                        QStringLiteral("2026/rechnung-mit-einem-langen-namen.pdf"));
        receipt.Blob.resize(blockBytes);
        std::mt19937 random(7); // incompressible, as a scan is
        std::generate(receipt.Blob.begin(), receipt.Blob.end(), [&random] { return char(random()); });
        EXPECT_LE(EncodeContainer(QByteArray(32, 'k'), receipt).size(), SyncContainerBound(blockBytes));
    }

    test::TTempDir dir;
    TKXFolderSyncStore store(dir.Path());
    const qint64 receiptBound = SyncContainerBound(KSyncAttachmentLimit);
    const struct {
        const char* Name;
        const char* Object;
        qint64 Size;
        bool Refused;
    } rows[] = {
        {"receipt at its bound", "att/0123abcd.kxb", receiptBound, false},
        {"receipt one byte above", "att/0123abcd.kxb", receiptBound + 1, true},
        {"package one byte above a receipt's bound", "pk/d/0000000001.kxp", receiptBound + 1, false},
        {"snapshot one byte above the bound", "snap/20261102100000000-d.kxs", KSyncObjectBound + 1, true},
        {"space.json of 1 GiB", "space.json", qint64{1} << 30, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString name = QString::fromUtf8(row.Object);
        WriteFile(dir.File(name), {});
        {
            QFile file(dir.File(name));
            ASSERT_TRUE(file.resize(row.Size)); // sparse: takes no disk space
        }
        if (!row.Refused) {
            EXPECT_EQ(store.Get(name).size(), row.Size);
            continue;
        }
        try {
            store.Get(name);
            ADD_FAILURE() << "not refused";
        } catch (const EKXSync& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Sync-Objekt zu groß: %1 (%2 Bytes)").arg(name).arg(row.Size));
        }
        EXPECT_TRUE(RunsWithinMemory(64 * 1024, [&] {
            try {
                store.Get(name);
                return false;
            } catch (const EKXSync&) {
                return true;
            }
        }));
    }
}

// Runs call on a thread of its own and waits up to a second for it. A call still waiting then (a FIFO
// opened for reading waits for a writer) is set free by opening fifo for writing, so the test ends.
bool EndsWithinASecond(const std::function<void()>& call, const QString& fifo) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread thread([&] {
        call();
        ended.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    thread.join();
    return inTime;
}

// A FIFO, a socket, a folder or a link at an object's name is listed as no regular file and refused at
// once by its name, whether its name was listed or read directly; none is taken for a missing object.
// The folders that hold objects are not listed.
TEST(SyncFolderStore, WhatIsNoRegularFileIsListedAndRefusedByNameWithoutWaiting) {
    test::TTempDir dir;
    TKXFolderSyncStore store(dir.Path());
    const auto fifo = [](const QString& path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    const auto socket = [](const QString& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        if (fd < 0 || bytes.size() >= qsizetype(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd); // the socket file stays
        return bound;
    };
    const auto folder = [](const QString& path) { return QDir().mkpath(path + QStringLiteral("/inner")); };
    const auto link = [&dir](const QString& path) { return QFile::link(dir.Path(), path); };
    const char* const notAFile = "Sync-Objekt ist keine Datei: ";
    const struct {
        const char* Name;
        const char* Object;
        std::function<bool(const QString&)> Make;
        const char* Message;
    } rows[] = {
        {"FIFO at moved.json", "moved.json", fifo, notAFile},
        {"FIFO at space.json", "space.json", fifo, notAFile},
        {"FIFO at a package", "pk/d/0000000001.kxp", fifo, notAFile},
        {"socket at a snapshot", "snap/1-d.kxs", socket, notAFile},
        {"folder at a device record", "dev/d.json", folder, notAFile},
        {"folder at a receipt", "att/r1.kxb", folder, notAFile},
        {"link at a package", "pk/d/0000000002.kxp", link, "Verknüpfung im Sync-Ordner nicht erlaubt: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString name = QString::fromUtf8(row.Object);
        QDir().mkpath(QFileInfo(dir.File(name)).path());
        ASSERT_TRUE(row.Make(dir.File(name)));
        EXPECT_EQ(Names(store.List(name)), std::vector<QString>{name});
        EXPECT_FALSE(store.List(name).front().Regular);
        QString message;
        EXPECT_TRUE(EndsWithinASecond(
            [&] {
                try {
                    store.Get(name);
                } catch (const EKXSync& error) {
                    message = error.UserMessage();
                }
            },
            dir.File(name)));
        EXPECT_EQ(message.toStdString(), row.Message + name.toStdString());
    }
    EXPECT_EQ(Names(store.List(QStringLiteral("dev"))), std::vector<QString>{QStringLiteral("dev/d.json")});

    // Neither replaced nor removed: a folder's content is no object of the space.
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { store.Put(QStringLiteral("dev/d.json"), "record"); },
                                            [&] { store.Delete(QStringLiteral("dev/d.json")); }}) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const EKXSync& error) {
            EXPECT_EQ(error.UserMessage(), QStringLiteral("Sync-Objekt ist keine Datei: dev/d.json"));
        }
    }
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("dev/d.json/inner"))).isDir());
    // What is no folder is replaced itself by a write.
    store.Put(QStringLiteral("moved.json"), "notice");
    EXPECT_EQ(store.Get(QStringLiteral("moved.json")), QByteArray("notice"));
    EXPECT_TRUE(store.List(QStringLiteral("moved.json")).front().Regular);

    SetLanguage(QStringLiteral("en"));
    try {
        store.Get(QStringLiteral("space.json"));
        ADD_FAILURE() << "not refused";
    } catch (const EKXSync& error) {
        EXPECT_EQ(error.UserMessage(), QStringLiteral("Sync object is not a file: space.json"));
    }
    SetLanguage(QStringLiteral("de"));
}

TEST(SyncStore, FolderFailuresNameTheObjectAndReadInTheUserLanguageWithTheSystemMessageAsDetail) {
    test::TTempDir dir;
    QFile blocker(dir.File(QStringLiteral("pk")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the object's folder should be
    blocker.close();
    TKXFolderSyncStore store(dir.Path());
    try {
        store.Put(QStringLiteral("pk/dev1/0000000001.kxp"), "data");
        FAIL();
    } catch (const EKXSyncNetwork& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Sync-Objekt nicht zugänglich: %1 (%2)"));
        EXPECT_EQ(e.Args().value(0), QStringLiteral("pk/dev1/0000000001.kxp"));
        EXPECT_FALSE(e.Detail().isEmpty());
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(e.UserMessage(),
                  QStringLiteral("Sync object not accessible: pk/dev1/0000000001.kxp (") + e.Detail() + ")");
        SetLanguage(QStringLiteral("de"));
    }
    EXPECT_TRUE(QDir(dir.Path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

} // namespace
TEST(SyncFolderStore, LinksPlantedInTheSharedFolderAreNeverFollowed) {
    test::TTempDir shared;
    test::TTempDir outside;
    {
        QFile secret(outside.File("secret"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("geheim");
    }
    TKXFolderSyncStore store(shared.Path());
    QDir().mkpath(shared.File("pk"));
    ASSERT_TRUE(QFile::link(outside.Path(), shared.File("pk/evil")));
    ASSERT_TRUE(QFile::link(outside.File("secret"), shared.File("space.json")));

    EXPECT_THROW(store.Put("pk/evil/0000000001.kxp", "x"), EKXSync);
    EXPECT_THROW(store.Get("pk/evil/secret"), EKXSync);
    EXPECT_THROW(store.Delete("pk/evil/secret"), EKXSync);
    EXPECT_THROW(store.Get("space.json"), EKXSync);
    store.Put("space.json", "neu"); // replaces the link, not what it points to
    EXPECT_EQ(store.Get("space.json"), QByteArray("neu"));
    EXPECT_EQ(QDir(outside.Path()).entryList(QDir::Files), QStringList{"secret"});
    QFile secret(outside.File("secret"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("geheim"));
}

} // namespace kx
