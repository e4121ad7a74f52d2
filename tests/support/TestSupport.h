#pragma once
// Shared test helpers: a temporary folder per test and a fixed program clock.

#include "core/Store.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace kx::test {

// A fresh folder that is removed with the object.
class TTempDir {
public:
    TTempDir();
    QString Path() const { return FDir.path(); }
    QString File(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
};

// Fixes the program's clock for the lifetime of the object (UTC instant).
class TFixedClock {
public:
    explicit TFixedClock(const QDateTime& utc);
    ~TFixedClock();
};

// An open, encrypted store on a file in its own temporary folder.
class TTempStore {
public:
    TTempStore();
    TKXStore& Store() { return *FStore; }
    const TTempDir& Dir() const { return FDir; }

private:
    TTempDir FDir;
    std::unique_ptr<TKXStore> FStore;
};

// Walks the error texts registered so far (RegisteredErrorTexts) and expects for each an English pair
// with the same placeholders.
void ExpectEveryErrorTextHasItsPair();

} // namespace kx::test
