#pragma once
// Shared test helpers: a temporary folder per test, a fixed program clock and an environment guard.

#include "core/Store.h"

#include <QByteArray>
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

// Sets an environment variable for the lifetime of the object, then puts back what was there before:
// the old value, or no variable at all when it was unset. A null value unsets the variable meanwhile;
// an empty one sets it empty.
class TEnvGuard {
public:
    TEnvGuard(const char* name, const QByteArray& value);
    TEnvGuard(const char* name, const char* value);
    ~TEnvGuard();
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    QByteArray FName;
    bool FHad;
    QByteArray FOld;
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
