#include "sync/SyncView.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "sync/Texts.h"

#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <iterator>

namespace kx {

namespace {

// One row of the status table: its level, headline, detail and action. A headline or detail with "%s"
// takes the provider's display name.
struct TViewStateRow {
    TKXSyncState State;
    TKXSyncLevel Level;
    const char* Headline;
    const char* Detail;
    TKXSyncAction Action;
};

constexpr TViewStateRow KViewStates[] = {
    {TKXSyncState::ssOk, slOk, "Alles synchronisiert",
     "Deine Daten sind auf dem Stand aller Geräte – verschlüsselt über %s.", saSyncNow},
    {TKXSyncState::ssIdle, slBusy, "Bereit", "Der erste Abgleich startet gleich von selbst.", saSyncNow},
    {TKXSyncState::ssError, slWarn, "Gerade keine Verbindung",
     "%s war nicht erreichbar. Karvex versucht es automatisch wieder – deine Änderungen bleiben sicher auf "
     "diesem Gerät.",
     saSyncNow},
    {TKXSyncState::ssCancelled, slWarn, "Abgebrochen",
     "Der letzte Abgleich wurde abgebrochen und wird automatisch wiederholt.", saSyncNow},
    {TKXSyncState::ssAuth, slError, "Anmeldung nötig",
     "Melde dich erneut bei %s an, damit dieses Gerät weiter synchronisiert.", saSignIn},
    {TKXSyncState::ssWrongCode, slError, "Sync-Code passt nicht",
     "Der Code gehört nicht zu den Daten in diesem Speicher. Prüfe den Code und gib ihn gegebenenfalls neu "
     "ein.",
     saCheckCode},
    {TKXSyncState::ssSpaceMissing, slError, "Keine Daten zu diesem Code",
     "Bei %s liegt zu diesem Code nichts. Prüfe den Code – oder wähle den Speicherort, den dein Rechner "
     "benutzt.",
     saChooseProvider},
    {TKXSyncState::ssProviderMoved, slWarn, "Speicherort wurde auf %s umgestellt",
     "Ein Rechner hat die Daten an einen neuen Speicherort gebracht. Folge ihm, damit dieses Gerät weiter "
     "synchronisiert.",
     saAcceptMove},
    {TKXSyncState::ssQuota, slError, "Speicher voll",
     "Bei %s ist kein Platz mehr. Gib dort Platz frei oder wechsle den Speicherort.", saSwitchProvider},
};

QString Filled(const char* german, const QString& value) {
    return Tr(german).replace(QLatin1String("%s"), value);
}

// Year, month, day, hour, minute and second at fixed places; separators and zone are not checked.
QDateTime ReadStamp(const QString& stamp) {
    if (stamp.size() < 19)
        return {};
    const auto number = [&](int from, int length, int bad) {
        bool ok = false;
        const int value = stamp.mid(from, length).toInt(&ok);
        return ok ? value : bad;
    };
    const int hour = number(11, 2, -1), minute = number(14, 2, -1), second = number(17, 2, -1);
    if (hour < 0 || minute < 0 || second < 0)
        return {};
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

// The translated text with its "%d" and "%s" filled by values in order, in one pass: a value that
// holds "%d" or "%s" itself (a device's name) is never taken for a placeholder.
QString FilledInOrder(const char* german, const QStringList& values) {
    const QString text = Tr(german);
    QString filled;
    qsizetype next = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool placeholder = text[at] == QLatin1Char('%') && at + 1 < text.size() &&
                                 (text[at + 1] == QLatin1Char('d') || text[at + 1] == QLatin1Char('s'));
        if (placeholder && next < values.size()) {
            filled += values[next++];
            ++at;
        } else {
            filled += text[at];
        }
    }
    return filled;
}

// A device's name on one line; "Gerät" when it has none.
QString AwaitedDeviceName(const TKXAwaitedPackages& awaited) {
    const QString name = awaited.Device.simplified();
    return name.isEmpty() ? Tr("Gerät") : name;
}

// The devices the status names with packages still awaited; an entry without any is no gap.
std::vector<TKXAwaitedPackages> AwaitedGaps(const TKXSyncStatus& status) {
    std::vector<TKXAwaitedPackages> gaps;
    std::copy_if(status.Awaited.begin(), status.Awaited.end(), std::back_inserter(gaps),
                 [](const TKXAwaitedPackages& awaited) { return awaited.Count > 0; });
    return gaps;
}

// How many packages the devices await, as the user reads the number ("1.000"). Summed as doubles:
// counts read back from a damaged setting must not overflow.
QString PackageCount(const std::vector<TKXAwaitedPackages>& gaps) {
    double packages = 0;
    for (const TKXAwaitedPackages& gap : gaps)
        packages += static_cast<double>(gap.Count);
    return FormatDecimal(0, packages);
}

// "Daten synchronisiert, 2 Pakete von Werkstatt unterwegs"; empty when nothing is awaited.
QString AwaitedHeadline(const TKXSyncStatus& status) {
    const std::vector<TKXAwaitedPackages> gaps = AwaitedGaps(status);
    if (gaps.empty())
        return QString();
    if (gaps.size() == 1 && gaps.front().Count == 1)
        return FilledInOrder("Daten synchronisiert, 1 Paket von %s unterwegs",
                             {AwaitedDeviceName(gaps.front())});
    if (gaps.size() == 1)
        return FilledInOrder("Daten synchronisiert, %d Pakete von %s unterwegs",
                             {PackageCount(gaps), AwaitedDeviceName(gaps.front())});
    return FilledInOrder("Daten synchronisiert, %d Pakete von %d Geräten unterwegs",
                         {PackageCount(gaps), FormatDecimal(0, static_cast<double>(gaps.size()))});
}

// "Alles synchronisiert" with a green tick would contradict the lines below it that name packages on
// their way or receipts as not synchronised; the data that arrived is, so the action stays. Rows of
// another device still missing weigh more than receipts, so the headline names them, and the detail no
// longer says the data is up to date on all devices.
void MarkGapsOfOk(TKXSyncView& view, const TKXSyncStatus& status, const QString& provider) {
    const QString awaited = AwaitedHeadline(status);
    const qsizetype notSynced = SyncReceiptsNotSynced(status);
    if (awaited.isEmpty() && notSynced == 0)
        return;
    view.Level = slWarn;
    if (!awaited.isEmpty())
        view.Detail = Filled("Deine Änderungen sind gesendet – verschlüsselt über %s.", provider);
    view.Headline = !awaited.isEmpty() ? awaited
                                       : CountText(notSynced, "Daten synchronisiert, 1 Beleg nicht",
                                                   "Daten synchronisiert, %d Belege nicht");
}

} // namespace

void RegisterSyncViewTexts() {
    // clang-format off
    RegisterTranslations({
        "gerade eben", "just now",
        "vor %d Min.", "%d min ago",
        "vor %d Std.", "%d h ago",
        "heute, %s", "today, %s",
        "gestern, %s", "yesterday, %s",
        "Noch nicht synchronisiert", "Not synced yet",
        "Zuletzt synchronisiert: %s", "Last synced: %s",
        "Gerät", "Device",
        "Synchronisation aus", "Sync off",
        "Richte die Synchronisation ein, um deine Daten auf Handy, Tablet und weiteren Rechnern zu haben.",
        "Set up sync to have your data on your phone, tablet and other computers.",
        "Gib den Sync-Code von deinem Rechner ein, um die Daten hierher zu holen.",
        "Enter the sync code from your computer to bring your data here.",
        "Synchronisiere …", "Syncing …",
        "Du kannst währenddessen weiterarbeiten.", "You can keep working in the meantime.",
        "Alles synchronisiert", "All synced",
        "Deine Daten sind auf dem Stand aller Geräte – verschlüsselt über %s.",
        "Your data is up to date on all devices – encrypted via %s.",
        "Bereit", "Ready",
        "Der erste Abgleich startet gleich von selbst.", "The first sync starts on its own in a moment.",
        "Gerade keine Verbindung", "No connection right now",
        "%s war nicht erreichbar. Karvex versucht es automatisch wieder – deine Änderungen bleiben sicher auf "
        "diesem Gerät.",
        "%s could not be reached. Karvex will retry automatically – your changes stay safe on this device.",
        "Abgebrochen", "Canceled",
        "Der letzte Abgleich wurde abgebrochen und wird automatisch wiederholt.",
        "The last sync was canceled and will be retried automatically.",
        "Anmeldung nötig", "Sign-in required",
        "Melde dich erneut bei %s an, damit dieses Gerät weiter synchronisiert.",
        "Sign in to %s again so this device keeps syncing.",
        "Sync-Code passt nicht", "Sync code does not match",
        "Der Code gehört nicht zu den Daten in diesem Speicher. Prüfe den Code und gib ihn gegebenenfalls neu ein.",
        "The code does not belong to the data in this storage. Check the code and enter it again if needed.",
        "Keine Daten zu diesem Code", "No data for this code",
        "Bei %s liegt zu diesem Code nichts. Prüfe den Code – oder wähle den Speicherort, den dein Rechner benutzt.",
        "There is nothing for this code at %s. Check the code – or choose the storage location your computer uses.",
        "Speicherort wurde auf %s umgestellt", "Storage location was changed to %s",
        "Ein Rechner hat die Daten an einen neuen Speicherort gebracht. Folge ihm, damit dieses Gerät weiter "
        "synchronisiert.",
        "A computer moved the data to a new storage location. Follow it so this device keeps syncing.",
        "Speicher voll", "Storage full",
        "Bei %s ist kein Platz mehr. Gib dort Platz frei oder wechsle den Speicherort.",
        "There is no space left at %s. Free up space there or switch the storage location.",
        "Synchronisation fehlgeschlagen", "Sync failed",
        "Der nächste Versuch läuft automatisch.", "The next attempt runs automatically.",
        "nicht eingerichtet", "not set up",
        "aktiv über Velteric Cloud", "active via Velteric Cloud",
        "aktiv über %s", "active via %s",
        "keine Änderungen", "no changes",
        "%d gesendet · %d empfangen", "%d sent · %d received",
        "1 Beleg über 24 MB wird nicht synchronisiert", "1 receipt over 24 MB is not synchronised",
        "%d Belege über 24 MB werden nicht synchronisiert", "%d receipts over 24 MB are not synchronised",
        "1 Konfliktkopie eines Belegs im Belegordner", "1 conflict copy of a receipt in the receipts folder",
        "%d Konfliktkopien von Belegen im Belegordner", "%d conflict copies of receipts in the receipts folder",
        "1 Beleg wurde ausgelassen", "1 receipt was left out",
        "%d Belege wurden ausgelassen", "%d receipts were left out",
        "Daten synchronisiert, 1 Beleg nicht", "Data synced, 1 receipt not",
        "Daten synchronisiert, %d Belege nicht", "Data synced, %d receipts not",
        "Daten synchronisiert, 1 Paket von %s unterwegs", "Data synced, 1 package from %s on its way",
        "Daten synchronisiert, %d Pakete von %s unterwegs", "Data synced, %d packages from %s on their way",
        "Daten synchronisiert, %d Pakete von %d Geräten unterwegs",
        "Data synced, %d packages from %d devices on their way",
        "1 Paket von %s ist noch unterwegs", "1 package from %s is still on its way",
        "%d Pakete von %s sind noch unterwegs", "%d packages from %s are still on their way",
        "Deine Änderungen sind gesendet – verschlüsselt über %s.", "Your changes are sent – encrypted via %s.",
    });
    // clang-format on
}

QDateTime SyncNowUtc() {
    return TKXClock::NowUtc();
}

QString RelativeTimeText(const QString& stamp, const QDateTime& nowUtc) {
    const QDateTime at = ReadStamp(stamp);
    if (!at.isValid())
        return QString();
    const qint64 seconds = std::max<qint64>(0, at.secsTo(nowUtc));
    if (seconds <= 59)
        return Tr("gerade eben");
    if (seconds <= 3599)
        return Tr("vor %d Min.").replace(QLatin1String("%d"), QString::number(seconds / 60));
    if (seconds <= 21599)
        return Tr("vor %d Std.").replace(QLatin1String("%d"), QString::number(seconds / 3600));
    const QDateTime local = at.toLocalTime();
    const QDate today = nowUtc.toLocalTime().date();
    const QString time = LocalTimeText(local);
    if (local.date() == today)
        return Filled("heute, %s", time);
    if (local.date() == today.addDays(-1))
        return Filled("gestern, %s", time);
    return LocalStampText(stamp);
}

QString LocalStampText(const QString& stamp) {
    const QDateTime at = ReadStamp(stamp);
    if (!at.isValid())
        return QString();
    const QDateTime local = at.toLocalTime();
    const TDate day = EncodeDate(local.date().year(), local.date().month(), local.date().day());
    return FormatDateLocalized(day) + QStringLiteral(", ") + LocalTimeText(local);
}

QString LastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc) {
    const QString relative = RelativeTimeText(status.LastOk, nowUtc);
    if (relative.isEmpty())
        return Tr("Noch nicht synchronisiert");
    return Filled("Zuletzt synchronisiert: %s", relative);
}

QStringList CodeGroups(const QString& code) {
    return code.trimmed().split(QLatin1Char('-'), Qt::SkipEmptyParts);
}

QString PlatformText(const QString& platform) {
    if (platform == QLatin1String("win"))
        return QStringLiteral("Windows");
    if (platform == QLatin1String("mac"))
        return QStringLiteral("Mac");
    if (platform == QLatin1String("android"))
        return QStringLiteral("Android");
    if (platform == QLatin1String("ios"))
        return QStringLiteral("iPhone/iPad");
    if (platform.isEmpty())
        return Tr("Gerät");
    return platform;
}

QString PlatformIcon(const QString& platform) {
    const bool phone = platform == QLatin1String("android") || platform == QLatin1String("ios");
    return phone ? QStringLiteral("smartphone") : QStringLiteral("monitor");
}

QString ProviderIcon(const QString& kind) {
    return kind == QLatin1String("folder") ? QStringLiteral("archive") : QStringLiteral("cloud");
}

TKXSyncView SyncViewOf(const TKXSyncStatus& status, bool desktop) {
    if (!status.Enabled || status.State == TKXSyncState::ssOff)
        return {slOff, Tr("Synchronisation aus"),
                desktop ? Tr("Richte die Synchronisation ein, um deine Daten auf Handy, Tablet und weiteren "
                             "Rechnern zu haben.")
                        : Tr("Gib den Sync-Code von deinem Rechner ein, um die Daten hierher zu holen."),
                saNone};
    if (status.Running || status.State == TKXSyncState::ssRunning)
        return {slBusy, Tr("Synchronisiere …"), Tr("Du kannst währenddessen weiterarbeiten."), saNone};
    const QString provider = ProviderDisplayName(status.Provider);
    for (const TViewStateRow& row : KViewStates) {
        if (status.State != row.State)
            continue;
        const QString headlineValue =
            row.Action == saAcceptMove ? ProviderDisplayName(status.MovedTo) : provider;
        TKXSyncView view{row.Level, Filled(row.Headline, headlineValue), Filled(row.Detail, provider),
                         row.Action};
        if (row.Action == saSwitchProvider && !desktop)
            view.Action = saNone;
        if (row.State == TKXSyncState::ssOk)
            MarkGapsOfOk(view, status, provider);
        return view;
    }
    return {slWarn, Tr("Synchronisation fehlgeschlagen"), Tr("Der nächste Versuch läuft automatisch."),
            saSyncNow};
}

qsizetype SyncReceiptsNotSynced(const TKXSyncStatus& status) {
    QSet<QString> names(status.TooLarge.begin(), status.TooLarge.end());
    for (const TKXSkippedReceipt& receipt : status.Skipped)
        names.insert(receipt.Label);
    return names.size();
}

QString SyncSummaryText(const TKXSyncStatus& status) {
    if (!status.Enabled)
        return Tr("nicht eingerichtet");
    if (status.Provider == QLatin1String("velteric"))
        return Tr("aktiv über Velteric Cloud");
    return Filled("aktiv über %s", ProviderDisplayName(status.Provider));
}

QString SyncTooLargeText(const TKXSyncStatus& status) {
    if (status.TooLarge.isEmpty())
        return QString();
    return CountText(status.TooLarge.size(), "1 Beleg über 24 MB wird nicht synchronisiert",
                     "%d Belege über 24 MB werden nicht synchronisiert");
}

QString SyncConflictCopiesText(const TKXSyncStatus& status) {
    if (status.ConflictCopies.isEmpty())
        return QString();
    return CountText(status.ConflictCopies.size(), "1 Konfliktkopie eines Belegs im Belegordner",
                     "%d Konfliktkopien von Belegen im Belegordner");
}

QString SyncSkippedText(const TKXSyncStatus& status) {
    if (status.Skipped.empty())
        return QString();
    return CountText(static_cast<qsizetype>(status.Skipped.size()), "1 Beleg wurde ausgelassen",
                     "%d Belege wurden ausgelassen");
}

QStringList SyncAwaitedTexts(const TKXSyncStatus& status) {
    QStringList texts;
    for (const TKXAwaitedPackages& gap : AwaitedGaps(status)) {
        texts << (gap.Count == 1
                      ? FilledInOrder("1 Paket von %s ist noch unterwegs", {AwaitedDeviceName(gap)})
                      : FilledInOrder("%d Pakete von %s sind noch unterwegs",
                                      {PackageCount({gap}), AwaitedDeviceName(gap)}));
    }
    return texts;
}

QStringList SyncSkippedNames(const TKXSyncStatus& status) {
    QStringList names;
    for (const TKXSkippedReceipt& receipt : status.Skipped)
        names << receipt.Label + QStringLiteral(": ") + Tr(receipt.Reason);
    return names;
}

QString SyncRunText(const TKXSyncRun& run) {
    if (!run.Ok)
        return SyncStatusText(run.Status);
    if (run.Sent != 0 || run.Received != 0) {
        QString text = Tr("%d gesendet · %d empfangen");
        text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(run.Sent));
        text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(run.Received));
        return text;
    }
    return Tr("keine Änderungen");
}

} // namespace kx
