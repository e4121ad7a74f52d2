/*
 * Exercises the D-Bus notification centre against a private bus, so no desktop session is needed
 * and the messages on the wire can be checked. The fake service and the client hold separate
 * connections, and a call travels from the client through the daemon to the service and back as a
 * reply. Both ends live in the test's thread, so a test must let events run before it looks at the
 * recorded calls or relies on a reply.
 */
#include "ui/NotificationCenter.h"

#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A bus of its own: a dbus-daemon on a socket in a temporary folder, ended with the object.
class TPrivateBus {
public:
    // A failure at any step leaves FAddress empty instead of throwing; the fixture's SetUp turns
    // that into a failed test.
    TPrivateBus() {
        const QString config = FDir.File(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/><allow user=\"*\"/></policy>"
                       "</busconfig>")
                       .arg(FDir.File(QStringLiteral("bus")))
                       .toUtf8());
        // The file is closed before the daemon starts, so that the buffered text is on disk when
        // the daemon reads it.
        file.close();
        // Without forking, the daemon stays the child that FDaemon controls, and kill() in the
        // destructor reaches it. The printed address arrives on its standard output.
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        // The address line serves as the sign that the daemon is ready; trimmed() drops its line
        // end.
        if (FDaemon.waitForStarted(5000) && FDaemon.waitForReadyRead(5000))
            FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~TPrivateBus() {
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }
    QString Address() const { return FAddress; }

private:
    // Declared before FDaemon and so destroyed after it: the folder with the socket outlives the
    // process that uses it.
    TTempDir FDir;
    QProcess FDaemon;
    QString FAddress;
};

// The notification service as a desktop offers it, recording the calls it gets.
class TFakeNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    // Records the call before answering, so a grown Calls does not mean that the client has its
    // reply yet. Returning true tells Qt that the message was handled here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        Calls.push_back(message);
        if (message.member() == QLatin1String("Notify"))
            connection.send(message.createReply(QVariant::fromValue(++FLastId)));
        else
            connection.send(message.createReply());
        return true;
    }
    std::vector<QDBusMessage> Calls;

private:
    // Incremented before use, so the replies carry 7, then 8. Neither can be mistaken for 0, which
    // a client sends when it replaces nothing.
    uint FLastId = 6;
};

TKXNotifyItem Item(const QString& name) {
    TKXNotifyItem item;
    item.Name = name;
    item.Title = QStringLiteral("Frist heute fällig");
    item.Body = QStringLiteral("HU für Golf heute fällig");
    return item;
}

class DBusCenterTest : public ::testing::Test {
protected:
    // A missing daemon skips the test, while a daemon that is installed but gives no address fails
    // it.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        ASSERT_FALSE(FBus.Address().isEmpty());
    }
    // Qt keeps connections by name beyond the life of the QDBusConnection objects. Without this,
    // the next test would get the old connection back, tied to a bus that has ended.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("kx-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kx-service"));
    }
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(FBus.Address(), name);
    }

    TPrivateBus FBus;
};

TEST_F(DBusCenterTest, ShowsReplacesAndClosesThroughTheService) {
    TFakeNotificationService service;
    QDBusConnection serviceBus = Connect(QStringLiteral("kx-service"));
    // The object is registered before the name is claimed, so whoever finds the name also finds
    // the object behind it.
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    auto center = NewDBusNotificationCenter(Connect(QStringLiteral("kx-client")));
    EXPECT_TRUE(center->Supported());
    EXPECT_FALSE(center->CanSchedule());
    center->Present(Item(QStringLiteral("kx_price_s1")));
    ASSERT_TRUE(WaitFor([&] { return service.Calls.size() == 1; }));
    // The positions follow the Notify call: 0 is the program, 1 the id to replace, 3 the title and
    // 4 the text.
    const QList<QVariant> args = service.Calls[0].arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(service.Calls[0].member(), "Notify");
    EXPECT_EQ(args[0].toString(), "Karvex");
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[3].toString(), "Frist heute fällig");
    EXPECT_EQ(args[4].toString(), "HU für Golf heute fällig");

    // The reply's id (7) replaces the shown one and closes it.
    WaitFor([] { return false; }, 200);
    center->Present(Item(QStringLiteral("kx_price_s1")));
    ASSERT_TRUE(WaitFor([&] { return service.Calls.size() == 2; }));
    EXPECT_EQ(service.Calls[1].arguments().value(1).toUInt(), 7u);
    WaitFor([] { return false; }, 200);
    center->Cancel(QStringLiteral("kx_price_s1"));
    // This name was never presented, so the two cancels together are expected to add one call,
    // taking the count from 2 to 3.
    center->Cancel(QStringLiteral("kx_unknown"));
    ASSERT_TRUE(WaitFor([&] { return service.Calls.size() == 3; }));
    EXPECT_EQ(service.Calls[2].member(), "CloseNotification");
    // The second Notify was answered with 8, so closing has to use the latest id and not the 7 of
    // the first.
    EXPECT_EQ(service.Calls[2].arguments().value(0).toUInt(), 8u);
}

TEST_F(DBusCenterTest, WithoutAServiceNothingIsSupportedAndNothingFails) {
    auto center = NewDBusNotificationCenter(Connect(QStringLiteral("kx-client")));
    EXPECT_FALSE(center->Supported());
    QElapsedTimer timer;
    timer.start();
    center->Present(Item(QStringLiteral("kx_test")));
    center->Cancel(QStringLiteral("kx_test"));
    EXPECT_LT(timer.elapsed(), 1000); // the call is sent, not waited for
    // Lets late answers from the bus arrive while the centre still exists.
    WaitFor([] { return false; }, 200);

    // Nothing listens at this path, so the connection fails. It needs another name than the first
    // centre's, because Qt would return the existing working connection for a name in use;
    // TearDown releases this one too.
    auto noBus = NewDBusNotificationCenter(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/kx-bus"), QStringLiteral("kx-service")));
    EXPECT_FALSE(noBus->Supported());
    noBus->Present(Item(QStringLiteral("kx_test")));
}

} // namespace
