/*
 * Serves the pages from the settings store: simple values are read and written here by key, while
 * mappings, options, caches and entry queries go to free functions that take the store. The object
 * keeps no values, so each getter reads afresh what an import run or a connection has stored. Both
 * address setters pass through one check, and a refusal leaves the former address in place. The
 * key names spelled out here have to stay equal to those in online/TrakkorRun.cpp, which uses the
 * same settings.
 */
#include "online/TrakkorPortal.h"

#include "core/Repo.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorRun.h"
#include "online/TrakkorVehicles.h"
#include "sync/CurlTransfer.h"

#include <QUrl>

namespace kx {

namespace {

const QString KAuto = QStringLiteral("trakkor.auto");
const QString KBaseUrl = QStringLiteral("trakkor.base_url");
const QString KPortalUrl = QStringLiteral("trakkor.portal_url");

} // namespace

bool IsSafeTrakkorAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // An address with a scheme of its own keeps it: only https, or http to this machine.
    const QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : NormalizeTrakkorBaseUrl(trimmed));
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // The loopback exception holds for http only: ftp to localhost is refused, and so is http to
    // another host.
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && IsLoopbackHost(url.host()));
}

TKXTrakkorPortal::TKXTrakkorPortal(TKXRepo& repo) : FStore(repo.Store()) {}

bool TKXTrakkorPortal::HasAccountKey() const {
    return !AccountKey().isEmpty();
}

QString TKXTrakkorPortal::AccountKey() const {
    return GetSetting(FStore, QStringLiteral("trakkor.key"));
}

TTrakkorMe TKXTrakkorPortal::CachedMe() const {
    return CachedTrakkorMe(FStore);
}

std::vector<TTrakkorDevice> TKXTrakkorPortal::CachedDevices() const {
    return CachedTrakkorDevices(FStore);
}

QString TKXTrakkorPortal::LastRun() const {
    return GetSetting(FStore, QStringLiteral("trakkor.last_run"));
}

QString TKXTrakkorPortal::LastResult() const {
    return GetSetting(FStore, QStringLiteral("trakkor.last_result"));
}

QString TKXTrakkorPortal::LastError() const {
    return GetSetting(FStore, QStringLiteral("trakkor.last_error"));
}

void TKXTrakkorPortal::Disconnect() const {
    DisconnectTrakkor(FStore);
}

bool TKXTrakkorPortal::AutoFetch() const {
    // A missing setting falls back to "1", and only the exact text "0" switches fetching off, so
    // SetAutoFetch has to keep writing these two values.
    return GetSetting(FStore, KAuto, QStringLiteral("1")) != QLatin1String("0");
}

void TKXTrakkorPortal::SetAutoFetch(bool on) const {
    SetSetting(FStore, KAuto, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TKXTrakkorPortal::ApiAddress() const {
    return GetSetting(FStore, KBaseUrl);
}

QString TKXTrakkorPortal::PortalAddress() const {
    return GetSetting(FStore, KPortalUrl);
}

bool TKXTrakkorPortal::SetApiAddress(const QString& text) const {
    if (!IsSafeTrakkorAddress(text))
        return false;
    SetSetting(FStore, KBaseUrl, text.trimmed());
    return true;
}

bool TKXTrakkorPortal::SetPortalAddress(const QString& text) const {
    if (!IsSafeTrakkorAddress(text))
        return false;
    SetSetting(FStore, KPortalUrl, text.trimmed());
    return true;
}

QString TKXTrakkorPortal::PortalTripsAddress() const {
    return PortalTripsUrl(PortalAddress());
}

QString TKXTrakkorPortal::ImportDomain() const {
    return TrakkorDomain(ApiAddress());
}

QString TKXTrakkorPortal::MappedVehicle(const QString& deviceId) const {
    // The kx:: is needed: inside the class the plain name finds this method, which takes one
    // argument, and the call would not compile. The same holds for the other kx:: calls below.
    return kx::MappedVehicle(FStore, deviceId);
}

void TKXTrakkorPortal::SetMappedVehicle(const QString& deviceId, const QString& vehicleId) const {
    kx::SetMappedVehicle(FStore, deviceId, vehicleId);
}

TTrakkorOptions TKXTrakkorPortal::Options(const QString& deviceId, TDate today) const {
    return LoadTrakkorOptions(FStore, deviceId, today);
}

qint64 TKXTrakkorPortal::SinceMark(const QString& deviceId) const {
    bool ok = false;
    const qint64 since = GetSetting(FStore, QStringLiteral("trakkor.since.") + deviceId).toLongLong(&ok);
    // An empty setting fails to parse as well, so a device whose mark was cleared, for example by
    // a changed option, reads as 0 again.
    return ok ? since : 0;
}

int TKXTrakkorPortal::ImportedEntryCount(const QString& deviceId) const {
    return CountTrakkorEntries(FStore, deviceId);
}

std::vector<TGpsVehicleRef> TKXTrakkorPortal::VehicleRefs() const {
    return LoadVehicleRefs(FStore);
}

bool TKXTrakkorPortal::HasVehicleKey(const QString& vehicleId) const {
    return !GetSetting(FStore, QStringLiteral("trakkor.vkey.") + vehicleId).isEmpty();
}

std::vector<TTrakkorDevice> TKXTrakkorPortal::VehicleKeyDevices(const QString& vehicleId) const {
    // Reads the cache without asking whether a key is stored; VehicleDevices uses the same cache
    // only while there is one.
    return TrakkorDevicesFromJson(GetSetting(FStore, QStringLiteral("trakkor.vdev.") + vehicleId));
}

std::vector<TTrakkorDevice> TKXTrakkorPortal::VehicleDevices(const QString& vehicleId) const {
    return kx::VehicleDevices(FStore, vehicleId);
}

void TKXTrakkorPortal::ForgetVehicleKey(const QString& vehicleId) const {
    kx::ForgetVehicleKey(FStore, vehicleId);
}

std::optional<TGpsEntryState> TKXTrakkorPortal::ImportedEntry(const QString& entryId) const {
    if (entryId.isEmpty())
        return std::nullopt;
    TGpsEntryState state = LoadEntryState(FStore, entryId);
    // The import id built from an empty device id serves as the prefix to test against, so the
    // entry may come from whichever device. A deleted entry gives none even though its state is
    // still stored.
    if (!state.Exists || state.Deleted || !state.ImportId.startsWith(TrakkorImportId(QString())))
        return std::nullopt;
    return state;
}

QHash<QString, QString> TKXTrakkorPortal::TripTitles(const QString& vehicleId) const {
    return TrakkorTripTitles(FStore, vehicleId);
}

} // namespace kx
