#pragma once
// What the units of the sync engine share: the storage kinds it knows by name, the default device name
// and small helpers. Internal to the sync library; callers use sync/SyncEngine.h.

#include "core/Errors.h"
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncDeviceRecord.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncNumberRanges.h"
#include "sync/SyncSnapshotFacts.h"
#include "sync/SyncState.h"
#include "sync/SyncStore.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace kx {
class TKXStore;
}

namespace kx::syncengine {

inline const QString KVelteric = QStringLiteral("velteric");
inline const QString KFolder = QStringLiteral("folder");
// The platform's name, as the platform name of the stores is.
inline const QString KDefaultDeviceName = QStringLiteral("Linux");
// How long a set-up or a move waits for a cancelled run to end.
inline constexpr int KStopWaitMs = 60000;
// The meta key of a receipt version object that holds the first package number of its device ("device")
// that may name it.
inline const QString KReceiptNamedFrom = QStringLiteral("named_from");

inline QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Counts a thread in a run of the engine from its start to its very end, for the engine's destructor:
// the decrement is the last the thread does with the engine.
class TKXInside {
public:
    explicit TKXInside(std::atomic<int>& count) : FCount(count) { ++FCount; }
    ~TKXInside() { --FCount; }
    TKXInside(const TKXInside&) = delete;
    TKXInside& operator=(const TKXInside&) = delete;

private:
    std::atomic<int>& FCount;
};

// The state of a failed run: cancelled, auth, wrong code, quota, space missing, else error.
TKXSyncState StatusOfException(const std::exception& error);
// The object of a JSON text; empty for anything else.
QJsonObject ParseObject(const QString& json);
// The text with the code, space id, access token and key of the space masked (any case), for the log.
QString MaskedSecrets(QString text, const TKXSyncKeys& keys);
// The container of a package or snapshot; one that does not decode with the key raises EKXSyncDamaged,
// one of a newer program EKXSync, each with a message that names the object and the way out.
TKXSyncContainer DecodeObject(const QByteArray& encKey, const QString& name, const QByteArray& bytes);
// Raises EKXSyncDamaged when a package's own meta names another device or number than its name
// (device, seq) does; a package of a program that did not say passes.
void CheckPackageIdentity(const TKXSyncContainer& package, const QString& name, const QString& device,
                          int64_t seq);
// Why an object cannot be used, without the frame of the message that names it (see KDamagedObject).
QString UnusableReason(const EKXSync& error);
// How many numbers of unconfirmed uploads a run looks for in the store at most.
inline constexpr int KMaxOpenLooked = 64;

// A snapshot of the listing whose facts were read: fetched in this run (Fetched) or kept from an
// earlier one (then fetched when it is applied).
struct TKXSnapshotRead {
    TKXSyncObject Object;
    TKXSnapshotFacts Facts;
    std::optional<TKXSyncContainer> Fetched;
};

// Inside a catch block: logs the failure a part of the engine goes on without. Never raises.
void LogSwallowed(const char* what, const TKXSyncKeys* keys, const TKXSyncKeys* other = nullptr) noexcept;

// Package numbers of one device that the pull awaits below its read mark (setting
// "sync.missing.<device>"). A number is awaited until its package arrives, a snapshot that holds it is
// applied, or its device says it never wrote it.
TKXNumberRanges ReadAwaited(TKXStore& db, const QString& device);
void WriteAwaited(TKXStore& db, const QString& device, const TKXNumberRanges& awaited);
// How often a run waiting for a call left to a thread of its own looks at the abort flag.
inline constexpr auto KCallPollInterval = std::chrono::milliseconds(20);

// Raises EKXSyncCancelled once abort is set.
inline void CheckAbort(const std::atomic<bool>& abort) {
    if (abort.load())
        throw EKXSyncCancelled(S(synctext::KStCancelled));
}

// The outcome of one call, shared by the run that waits for it and the thread that makes it.
template <class T>
struct TKXCallOutcome {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    T Value{};
    std::exception_ptr Failure;
};

// Makes work on a thread of its own while the calling run waits for it, so that the abort ends the wait
// within KCallPollInterval (EKXSyncCancelled) even when the call is stuck in the file system (a hung
// network mount, a FIFO) or in a service that does not answer. Every call of a run that may wait on
// something outside the program goes through here (the store's calls and its making), so that a run
// ends soon after a Cancel and the engine's destructor need not wait for the outside.
//
// A call the run stops waiting for is abandoned, never joined: its thread is detached and owns (shared)
// everything it touches: work with what it holds (a store, copies of the call's arguments) and the
// outcome. work must reach nothing of the engine, its database or the waiting run, so it may end at any
// time, also after the engine and its database are gone, without touching freed memory (process-wide
// state aside, which lives as long as the program).
template <class T>
T CallAbandonable(std::function<T()> work, const std::shared_ptr<const std::atomic<bool>>& abort) {
    CheckAbort(*abort);
    auto outcome = std::make_shared<TKXCallOutcome<T>>();
    std::thread([work = std::move(work), outcome]() mutable {
        T value{};
        std::exception_ptr failure;
        try {
            value = work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Let go of what the call held (the store) first: once the run hears of the end, it may go on
        // with the store as the only user.
        work = nullptr;
        {
            const std::lock_guard lock(outcome->Lock);
            outcome->Value = std::move(value);
            outcome->Failure = failure;
            outcome->Finished = true;
        }
        outcome->Done.notify_all();
    }).detach();
    std::unique_lock lock(outcome->Lock);
    while (!outcome->Done.wait_for(lock, KCallPollInterval, [&outcome] { return outcome->Finished; }))
        CheckAbort(*abort);
    if (outcome->Failure)
        std::rethrow_exception(outcome->Failure);
    return std::move(outcome->Value);
}

} // namespace kx::syncengine
