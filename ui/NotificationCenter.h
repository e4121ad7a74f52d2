#pragma once
// The desktop's notification service as the program uses it: show a named notification, take it back
// by name, and say whether the service is there; with the freedesktop implementation over D-Bus.

#include "logic/Notify.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace kx {

// A notification centre. Owned by the notifier; main thread only. No operation blocks on the service
// for long or raises: a service that does not answer only means nothing is shown.
class IKXNotificationCenter {
public:
    virtual ~IKXNotificationCenter() = default;
    // The platform has a notification centre at all (a session bus to reach it by); whether a service
    // answers there is Supported.
    virtual bool Available() const { return true; }
    // A notification service answers.
    virtual bool Supported() = 0;
    // The service delivers a notification at its FireAt by itself, also while the program is closed.
    virtual bool CanSchedule() const = 0;
    virtual bool Authorized() = 0;
    virtual void RequestPermission() = 0;
    // Hands the item over for delivery at its FireAt (only where CanSchedule), on channel
    // KNotifyChannel with sound.
    virtual void Schedule(const TKXNotifyItem& item) = 0;
    // Shows the item at once, on channel KNotifyChannel with sound; an item of the same name that is
    // still shown is replaced.
    virtual void Present(const TKXNotifyItem& item) = 0;
    // Takes back the scheduled or shown notification of that name; an unknown name is ignored.
    virtual void Cancel(const QString& name) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on the given bus. It cannot
// schedule: items are shown by Present, which sends the call and does not wait for the answer.
// Supported asks the bus, waiting at most one second, whether the service runs or can be started.
std::unique_ptr<IKXNotificationCenter>
NewDBusNotificationCenter(const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace kx
