/*
 * Turns a sync status into the level, headline and time text the user reads. SyncViewOf,
 * LastSyncText and SyncSummaryText each look for a function installed through SetSyncTexts and
 * otherwise fall back to the plain readings here. Those readings map the state to a headline and
 * express the last success relative to a "now" passed in by the caller, so they never ask the
 * clock themselves. The German strings double as lookup keys for Tr. The installed functions sit
 * in one shared object without a lock.
 */
#include "ui/SyncView.h"

#include "core/Lang.h"
#include "ui/Texts.h"

#include <QLocale>
#include <QTimeZone>

namespace kx {

namespace {

// Only the folder kind is translated, the service names read the same in both languages. An
// unknown kind comes back unchanged, so a headline built from it still names something.
QString ProviderName(const QString& kind) {
    if (kind == QStringLiteral("velteric"))
        return QStringLiteral("Velteric Cloud");
    if (kind == QStringLiteral("gdrive"))
        return QStringLiteral("Google Drive");
    if (kind == QStringLiteral("dropbox"))
        return QStringLiteral("Dropbox");
    if (kind == QStringLiteral("onedrive"))
        return QStringLiteral("OneDrive");
    if (kind == QStringLiteral("folder"))
        return Tr("Ordner");
    return kind;
}

// Headline holds the German key, not the shown text: StatusViewOf translates it at each lookup.
struct TStateRow {
    const char* State;
    TKXSyncLevel Level;
    const char* Headline;
};

// "off", "running" and "provider_moved" have no row: StatusViewOf decides the first two before it
// searches here, and the third needs a storage name put into its headline.
constexpr TStateRow KStates[] = {
    {"ok", slOk, "Alles synchronisiert"},
    {"idle", slBusy, "Bereit"},
    {"error", slWarn, "Gerade keine Verbindung"},
    {"cancelled", slWarn, "Abgebrochen"},
    {"auth", slError, "Anmeldung nötig"},
    {"wrong_code", slError, "Sync-Code passt nicht"},
    {"space_missing", slError, "Keine Daten zu diesem Code"},
    {"quota", slError, "Speicher voll"},
};

// Year, month, day, hour, minute and second at fixed places; separators and zone are not checked.
QDateTime ReadStamp(const QString& stamp) {
    // The seconds end at character 19, so the fixed places read below all lie inside the string.
    if (stamp.size() < 19)
        return {};
    // bad replaces a part that is no number. Date parts use 0, which QDate refuses; time parts use
    // -1, because 0 would pass as a valid midnight.
    const auto number = [&](int from, int length, int bad) {
        bool ok = false;
        const int value = stamp.mid(from, length).toInt(&ok);
        return ok ? value : bad;
    };
    const int hour = number(11, 2, -1), minute = number(14, 2, -1), second = number(17, 2, -1);
    if (hour < 0 || minute < 0 || second < 0)
        return {};
    // Digits alone are not enough: 30 February or hour 24 is refused here.
    const QDate date(number(0, 4, 0), number(5, 2, 0), number(8, 2, 0));
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QString LocalTimeText(const QDateTime& local) {
    if (IsEnglish())
        return QLocale(QLocale::English).toString(local.time(), QStringLiteral("h:mm AP"));
    return local.time().toString(QStringLiteral("HH:mm"));
}

} // namespace

// ---- the texts shown, with their stand-ins ----

namespace {

TKXSyncTexts& SyncTexts() {
    static TKXSyncTexts texts;
    return texts;
}

QString PlainSummary(const TKXSyncStatus& status) {
    return status.Enabled ? Tr("aktiv") : Tr("nicht eingerichtet");
}

} // namespace

// All three are replaced together, so a member left empty also drops a function installed earlier.
void SetSyncTexts(TKXSyncTexts texts) {
    SyncTexts() = std::move(texts);
}

TKXSyncView SyncViewOf(const TKXSyncStatus& status, bool desktop) {
    const auto& installed = SyncTexts().ViewOf;
    return installed ? installed(status, desktop) : StatusViewOf(status, desktop);
}

QString LastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc) {
    const auto& installed = SyncTexts().LastSync;
    return installed ? installed(status, nowUtc) : StatusLastSyncText(status, nowUtc);
}

QString SyncSummaryText(const TKXSyncStatus& status) {
    const auto& installed = SyncTexts().Summary;
    return installed ? installed(status) : PlainSummary(status);
}

// Key and translation alternate. A key must equal the literal given to Tr or held in KStates, and
// both sides must keep %s or %d, which the callers replace afterwards.
void RegisterSyncViewTexts() {
    RegisterTranslations({
        // the stand-in summary
        "aktiv",
        "active",
        "nicht eingerichtet",
        "not set up",
        "gerade eben",
        "just now",
        "vor %d Min.",
        "%d min ago",
        "vor %d Std.",
        "%d h ago",
        "heute, %s",
        "today, %s",
        "gestern, %s",
        "yesterday, %s",
        "Noch nicht synchronisiert",
        "Not synced yet",
        "Zuletzt synchronisiert: %s",
        "Last synced: %s",
        "Synchronisation aus",
        "Sync off",
        "Synchronisiere …",
        "Syncing …",
        "Alles synchronisiert",
        "All synced",
        "Bereit",
        "Ready",
        "Gerade keine Verbindung",
        "No connection right now",
        "Abgebrochen",
        "Canceled",
        "Anmeldung nötig",
        "Sign-in required",
        "Sync-Code passt nicht",
        "Sync code does not match",
        "Keine Daten zu diesem Code",
        "No data for this code",
        "Speicherort wurde auf %s umgestellt",
        "Storage location was changed to %s",
        "Speicher voll",
        "Storage full",
        "Synchronisation fehlgeschlagen",
        "Sync failed",
        "Ordner",
        "Folder",
    });
}

// The order matters: a disabled sync reads as off whatever its state, and a run in progress hides
// the state left by the run before, such as "quota".
TKXSyncView StatusViewOf(const TKXSyncStatus& status, bool) {
    if (!status.Enabled || status.State == QStringLiteral("off"))
        return {slOff, Tr("Synchronisation aus")};
    if (status.Running || status.State == QStringLiteral("running"))
        return {slBusy, Tr("Synchronisiere …")};
    for (const TStateRow& row : KStates) {
        if (status.State == QLatin1String(row.State))
            return {row.Level, Tr(QString::fromUtf8(row.Headline))};
    }
    if (status.State == QStringLiteral("provider_moved"))
        return {slWarn,
                Tr("Speicherort wurde auf %s umgestellt").replace("%s", ProviderName(status.MovedTo))};
    return {slWarn, Tr("Synchronisation fehlgeschlagen")};
}

QString RelativeTimeText(const QString& stamp, const QDateTime& nowUtc) {
    const QDateTime at = ReadStamp(stamp);
    if (!at.isValid())
        return QString();
    // A stamp 30 s ahead gives -30 and counts as 0. The divisions below round down: 150 s reads as
    // 2 minutes, 3600 s as 1 hour, 21599 s as 5 hours.
    const qint64 seconds = std::max<qint64>(0, at.secsTo(nowUtc));
    if (seconds <= 59)
        return Tr("gerade eben");
    if (seconds <= 3599)
        return Tr("vor %d Min.").replace("%d", QString::number(seconds / 60));
    if (seconds <= 21599)
        return Tr("vor %d Std.").replace("%d", QString::number(seconds / 3600));
    // From 6 hours on, the local calendar day decides, not the time elapsed. At 08:00 a stamp from
    // 01:00 reads as today, one from 23:00 the evening before as yesterday, though only 9 hours
    // old.
    const QDateTime local = at.toLocalTime();
    const QDate today = nowUtc.toLocalTime().date();
    const QString time = LocalTimeText(local);
    if (local.date() == today)
        return Tr("heute, %s").replace("%s", time);
    if (local.date() == today.addDays(-1))
        return Tr("gestern, %s").replace("%s", time);
    const TDate day = EncodeDate(local.date().year(), local.date().month(), local.date().day());
    return FormatDateLocalized(day) + QStringLiteral(", ") + time;
}

QString StatusLastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc) {
    // Empty for a missing as well as an unreadable LastOk; both read as never synced.
    const QString relative = RelativeTimeText(status.LastOk, nowUtc);
    if (relative.isEmpty())
        return Tr("Noch nicht synchronisiert");
    return Tr("Zuletzt synchronisiert: %s").replace("%s", relative);
}

} // namespace kx
