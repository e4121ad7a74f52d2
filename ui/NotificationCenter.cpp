/*
 * Shows, replaces and closes desktop notifications over a D-Bus connection handed in by the
 * caller. Presenting sends an asynchronous Notify call, and its reply stores the service's id
 * under the item's name. A later Present or Cancel with the same name looks that id up to reach
 * the notification on screen. The support check, by contrast, asks the bus itself and blocks until
 * it answers or times out.
 */
#include "ui/NotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kx {

namespace {

const QString KService = QStringLiteral("org.freedesktop.Notifications");
const QString KPath = QStringLiteral("/org/freedesktop/Notifications");
const QString KInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int KBusTimeoutMs = 1000;

class TKXDBusNotificationCenter final : public IKXNotificationCenter {
public:
    explicit TKXDBusNotificationCenter(const QDBusConnection& bus) : FBus(bus) {}

    bool Available() const override { return FBus.isConnected(); }
    // True when the service runs already or the bus can start it on demand. An error or timeout
    // counts as no. With two blocking calls of at most 1000 ms each, the caller can wait about two
    // seconds.
    bool Supported() override {
        if (!FBus.isConnected())
            return false;
        const QDBusMessage owner = AskBus(QStringLiteral("NameHasOwner"), {KService});
        if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool())
            return true;
        const QDBusMessage names = AskBus(QStringLiteral("ListActivatableNames"), {});
        return names.type() == QDBusMessage::ReplyMessage &&
               names.arguments().value(0).toStringList().contains(KService);
    }
    bool CanSchedule() const override { return false; }
    bool Authorized() override { return Supported(); }
    void RequestPermission() override {} // the service has no permission of its own to ask for

    // Nothing is held back for later: the item is shown at once, in line with CanSchedule
    // returning false.
    void Schedule(const TKXNotifyItem& item) override { Present(item); }

    void Present(const TKXNotifyItem& item) override {
        if (!FBus.isConnected())
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(KService, KPath, KInterface, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("karvex"));
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        hints.insert(QStringLiteral("x-karvex-channel"), QString::fromLatin1(KNotifyChannel));
        // Order and types must match the signature of Notify, hence 0u for an unsigned id. A name
        // without an id sends 0 and gets a new notification; if the reply was 7, the next Present
        // sends 7 and replaces that one. The final -1 leaves the display time to the service.
        call << QStringLiteral("Karvex") << FShown.value(item.Name, 0u) << QString() << item.Title
             << item.Body << QStringList() << hints << -1;
        // The answer carries the service's id, which later replaces or closes the notification.
        auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), &FGuard);
        const QString name = item.Name;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &FGuard,
                         [this, name](QDBusPendingCallWatcher* w) {
                             const QDBusPendingReply<uint> reply = *w;
                             // An error reply leaves the id stored before untouched.
                             if (reply.isValid())
                                 FShown.insert(name, reply.value());
                             w->deleteLater();
                         });
    }

    void Cancel(const QString& name) override {
        // take also forgets the name, so a second Cancel finds 0 and sends nothing, and the next
        // Present starts afresh.
        const uint id = FShown.take(name);
        if (id == 0 || !FBus.isConnected())
            return;
        QDBusMessage call =
            QDBusMessage::createMethodCall(KService, KPath, KInterface, QStringLiteral("CloseNotification"));
        call << id;
        FBus.send(call);
    }

private:
    QDBusMessage AskBus(const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(args);
        return FBus.call(call, QDBus::Block, KBusTimeoutMs);
    }

    QDBusConnection FBus;
    QHash<QString, uint> FShown; // name -> the service's id of a notification shown
    // Declared last, so destroyed first: no reply handler can run once FShown is gone.
    QObject FGuard;              // parent of the pending calls: they end with the centre
};

} // namespace

std::unique_ptr<IKXNotificationCenter> NewDBusNotificationCenter(const QDBusConnection& bus) {
    return std::make_unique<TKXDBusNotificationCenter>(bus);
}

} // namespace kx
