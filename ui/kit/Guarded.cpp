/*
 * Runs a piece of work and catches whatever it throws: RunGuarded hands it to ReportFailure for a
 * log line and a toast, FailAs rethrows it under a registered text, so a FailAs inside a
 * RunGuarded ends as one message.
 */
#include "ui/kit/Guarded.h"

#include "core/Errors.h"
#include "ui/kit/KitHost.h"

#include <exception>

Q_LOGGING_CATEGORY(lcKxUi, "kx.ui")

namespace kx {

namespace {

void ReportFailure(QObject* context, const char* where, const std::exception_ptr& error) noexcept {
    try {
        const QString message = UserMessageOf(error);
        qCWarning(lcKxUi) << where << "failed:" << message;
        IKXKitHost* host = KitHost();
        if (host && !message.isEmpty())
            host->ShowError(context, message);
    } catch (...) {
        // Logs just the literal where, because building or showing the message may be what threw;
        // an exception leaving this noexcept function would end the program.
        qCWarning(lcKxUi) << "a failure of" << where << "could not be shown";
    }
}

} // namespace

void RunGuarded(QObject* context, const char* where, const std::function<void()>& work) noexcept {
    try {
        work();
    } catch (...) {
        ReportFailure(context, where, std::current_exception());
    }
}

void FailAs(const char* failedText, const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        throw EKXError(QString::fromUtf8(failedText), {UserMessageOf(std::current_exception())});
    }
}

} // namespace kx
