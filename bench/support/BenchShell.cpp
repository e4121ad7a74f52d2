#include "bench/support/BenchShell.h"

#include "catalog/App.h"
#include "core/Clock.h"

namespace kx::bench {

void TBenchShell::Toast(const QString& text, bool isError) {
    if (isError)
        qFatal("page failed: %s", qPrintable(text));
}

TBenchApp::TBenchApp(const TFleetSize& size, const QDateTime& now) : FDatabase(size) {
    TKXClock::Fix(now);
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FDatabase.Store()));
    QString error;
    if (!TKXApp::Current().Start(error))
        qFatal("start failed: %s", qPrintable(error));
}

} // namespace kx::bench
