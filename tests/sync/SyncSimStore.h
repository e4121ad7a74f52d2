#pragma once
// The store a simulated sync device sees: a space's folder store, sorted listings (so a seed replays
// alike on every file system), a listing that lags behind the store, and a host told of every call
// before and after, which may fail it.

#include "sync/SyncStore.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace kx::test {

// The simulation's one source of chance: the same seed draws the same numbers on every machine.
class TSimRandom {
public:
    explicit TSimRandom(uint64_t seed) : FGen(seed) {}
    // 0 .. n-1; 0 for n < 1.
    int Below(int n) { return n < 1 ? 0 : static_cast<int>(FGen() % static_cast<uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    uint64_t Next() { return FGen(); }

private:
    std::mt19937_64 FGen;
};

enum class TSimCall { List, Get, Put, Delete, Exists };

// What one device's listings show of a store that lags: while it lags, an object it has not shown yet
// may stay hidden for a few listings (a cloud listing behind its uploads, a synced folder still
// downloading) and one removed since it was shown may still show for a few (its fetch then finds
// nothing). Objects can also be hidden for a number of listings on purpose. Names are kept per space.
class TSimListingLag {
public:
    // Lags for the device's next listings.
    void Start(int listings) { FLeft = listings; }
    void HideFor(const QString& space, const QString& name, int listings) {
        FHidden[Key(space, name)] = listings;
    }
    // Shows the store as it is from now on.
    void Stop();
    // A removed object still shown, as it was, in the next listings.
    void GhostFor(const QString& space, const TKXSyncObject& object, int listings) {
        FGhosts[Key(space, object.Name)] = {object, listings};
    }
    bool Lagging() const { return FLeft > 0 || !FHidden.empty() || !FGhosts.empty(); }
    std::vector<TKXSyncObject> Apply(const QString& space, const QString& prefix,
                                     std::vector<TKXSyncObject> listed, TSimRandom& random);

private:
    static QString Key(const QString& space, const QString& name) { return space + QLatin1Char('|') + name; }

    int FLeft = 0;
    // key -> listings it stays hidden
    std::map<QString, int> FHidden;
    // key -> the object and the listings it still shows after its removal
    std::map<QString, std::pair<TKXSyncObject, int>> FGhosts;
    // every object the device was shown, by key
    std::map<QString, TKXSyncObject> FShown;
};

// What the simulation does around a device's store calls. Called on the thread of the call while the
// device's run waits for it, so no two calls overlap.
class ISimStoreHost {
public:
    virtual ~ISimStoreHost() = default;
    // Before each call; raises to fail it.
    virtual void BeforeCall(int device, const QString& space, TSimCall call, const QString& name) = 0;
    // The listing the device sees of the real one (sorted by name).
    virtual std::vector<TKXSyncObject> Seen(int device, const QString& space, const QString& prefix,
                                            std::vector<TKXSyncObject> listed) = 0;
    // Before a put (and before BeforeCall may fail it), and once it is in the folder (may raise: the
    // answer got lost).
    virtual void BeforePut(int device, const QString& space, const QString& name, const QByteArray& data) = 0;
    virtual void AfterPut(int device, const QString& space, const QString& name, const QByteArray& data) = 0;
    // After a delete; existed: whether something stood at the name.
    virtual void AfterDelete(int device, const QString& space, const QString& name, bool existed) = 0;
    // After a get's bytes came: the host may answer from an older state of the store instead (raise
    // EKXSyncNotFound, or replace bytes); bytes is what the device then sees.
    virtual void AfterGet(int device, const QString& space, const QString& name, QByteArray& bytes) = 0;
};

// One device's store of one space. References the host, which outlives every run.
class TSimStore final : public IKXSyncStore {
public:
    TSimStore(ISimStoreHost& host, int device, const QString& space, const QString& folder)
        : FHost(host), FDevice(device), FSpace(space), FInner(folder) {}
    QString Kind() const override { return FInner.Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    QByteArray Get(const QString& name) override;
    void Put(const QString& name, const QByteArray& data) override;
    void Delete(const QString& name) override;
    bool Exists(const QString& name) override;
    bool Quota(qint64& used, qint64& total) override { return FInner.Quota(used, total); }

private:
    ISimStoreHost& FHost;
    const int FDevice;
    const QString FSpace;
    TKXFolderSyncStore FInner;
};

} // namespace kx::test
