#include "tests/support/TestSupport.h"

#include "core/Clock.h"

#include <gtest/gtest.h>

namespace kx::test {

TTempDir::TTempDir() {
    EXPECT_TRUE(FDir.isValid());
}

TFixedClock::TFixedClock(const QDateTime& utc) {
    TKXClock::Fix(utc);
}
TFixedClock::~TFixedClock() {
    TKXClock::Reset();
}

TTempStore::TTempStore() : FStore(std::make_unique<TKXStore>(FDir.File(QStringLiteral("karvex.db")))) {
    EXPECT_TRUE(FStore->Open()) << FStore->LastError().toStdString();
}

} // namespace kx::test
