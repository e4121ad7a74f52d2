#pragma once
// The guarded edge of Qt's event loop and the kit's log: work run there never lets an exception reach
// Qt; a failure is logged and shown through the kit's host (KitHost.h).

#include <QLoggingCategory>
#include <QObject>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcKxUi)

namespace kx {

// Runs work at an edge of Qt's event loop (a handler, a timer, a queued call, a page build) and keeps
// every exception from reaching Qt. A failure is logged with `where` and shown in the UI language as
// an error toast of the shell context belongs to (that of the page containing it, or the main window
// itself); without such a shell it is only logged. Main thread only.
void RunGuarded(QObject* context, const char* where, const std::function<void()>& work) noexcept;

// Runs work; a failure of it is raised again as EKXError(failedText, {its message in the UI language}),
// so that the guarded runner shows one registered text with %1 ("Speichern fehlgeschlagen: %1")
// instead of a text glued to a detail. failedText must be registered with RegisterErrorTexts.
void FailAs(const char* failedText, const std::function<void()>& work);

} // namespace kx
