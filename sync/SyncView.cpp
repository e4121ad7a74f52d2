#include "sync/SyncView.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "sync/Texts.h"

#include <QLocale>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <algorithm>
#include <iterator>
#include <limits>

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
     "Bei %s liegt zu diesem Code nichts. Wahrscheinlich wurde der Code auf einem anderen Gerät geändert: "
     "gib "
     "den neuen Code ein – oder wähle den Speicherort, den deine anderen Geräte benutzen.",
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

// How much of a name from elsewhere is shown: characters as the user sees them, and UTF-16 units, so a
// letter under thousands of combining marks does not pass as one character.
constexpr int KForeignNameCharacters = 40;
constexpr qsizetype KForeignNameUnits = 120;
// An object's name in the storage is longer than a device's ("snap/<time>-<device id>.kxs").
constexpr int KObjectNameCharacters = 80;
constexpr qsizetype KObjectNameUnits = 160;
// How many damaged objects the status card names.
constexpr qsizetype KDamagedNamesShown = 3;

constexpr char16_t KFirstStrongIsolate = u'\u2068';
constexpr char16_t KPopDirectionalIsolate = u'\u2069';

// Whether a code point of a name from elsewhere is shown. Control and format characters go: they can
// reorder or hide the text around the name. The zero-width joiners stay: they only shape letters and
// emoji within a word (Persian names need the non-joiner).
bool ShownInForeignText(char32_t code) {
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Other_Format)
        return code == 0x200C || code == 0x200D;
    return category != QChar::Other_Control && category != QChar::Other_Surrogate;
}

// The text with its control and format characters removed, every kind of blank and line break one
// blank, trimmed. A half of a surrogate pair stands for nothing and goes.
QString CleanForeignText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        const bool pair = unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(unit, text[at + 1]) : unit.unicode();
        if (QChar::isSpace(code))
            kept += QLatin1Char(' ');
        else if (ShownInForeignText(code))
            kept += pair ? text.mid(at, 2) : QString(unit);
        at += pair ? 1 : 0;
    }
    return kept.simplified();
}

// Where the text ends after at most that many characters as the user sees them within that many units.
qsizetype CharactersEnd(const QString& text, int characters, qsizetype units) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int n = 0; n < characters; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next > units)
            break;
        end = next;
    }
    return end;
}

// The text whole when it fits, else cut between two characters as the user sees them with "…" as the
// last one. A single character longer than the room is cut between code points.
QString CutForeignText(const QString& text, int characters, qsizetype units) {
    if (CharactersEnd(text, characters, units) == text.size())
        return text;
    qsizetype end = CharactersEnd(text, characters - 1, units - 1);
    if (end == 0) {
        end = units - 1;
        if (text[end - 1].isHighSurrogate())
            --end;
    }
    return text.left(end) + QStringLiteral("…");
}

// The cleaned and cut text between FSI and PDI; empty when nothing is left.
QString IsolatedForeignText(const QString& text, int characters, qsizetype units) {
    const QString cleaned = CleanForeignText(text);
    if (cleaned.isEmpty())
        return QString();
    return QChar(KFirstStrongIsolate) + CutForeignText(cleaned, characters, units) +
           QChar(KPopDirectionalIsolate);
}

QString AwaitedDeviceName(const TKXAwaitedPackages& awaited) {
    return ForeignDeviceName(awaited.Device);
}

// Of an entry's numbers, those held up by a damaged object (they do not come on their own) or those
// truly on their way. A count read back from a damaged setting may say more are damaged than awaited.
int64_t DamagedOf(const TKXAwaitedPackages& awaited) {
    return std::clamp<int64_t>(awaited.Damaged, 0, std::max<int64_t>(awaited.Count, 0));
}

int64_t OnTheWayOf(const TKXAwaitedPackages& awaited) {
    return std::max<int64_t>(awaited.Count, 0) - DamagedOf(awaited);
}

// The devices the status names with packages of that kind (on their way or held up by a damaged
// object), each with only those counted; an entry without any is no gap.
enum class TGapKind { gkOnTheWay, gkDamaged };

std::vector<TKXAwaitedPackages> AwaitedGaps(const TKXSyncStatus& status, TGapKind kind) {
    std::vector<TKXAwaitedPackages> gaps;
    for (TKXAwaitedPackages awaited : status.Awaited) {
        awaited.Count = kind == TGapKind::gkDamaged ? DamagedOf(awaited) : OnTheWayOf(awaited);
        if (awaited.Count > 0)
            gaps.push_back(awaited);
    }
    return gaps;
}

// How many packages the devices await, as the user reads the number ("1.000"). Counts read back from a
// damaged setting may be huge: the sum stops at the largest count rather than overflow.
QString PackageCount(const std::vector<TKXAwaitedPackages>& gaps) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    int64_t packages = 0;
    for (const TKXAwaitedPackages& gap : gaps)
        packages = gap.Count > most - packages ? most : packages + gap.Count;
    return FormatInteger(packages);
}

// The headline's texts for one kind of gap: one package of one device, several of one, several of
// several devices.
struct TGapHeadlines {
    const char* One;
    const char* Several;
    const char* Devices;
};

constexpr TGapHeadlines KOnTheWayHeadlines{"Daten synchronisiert, 1 Paket von %s unterwegs",
                                           "Daten synchronisiert, %d Pakete von %s unterwegs",
                                           "Daten synchronisiert, %d Pakete von %d Geräten unterwegs"};
constexpr TGapHeadlines KDamagedHeadlines{"Daten synchronisiert, 1 Paket von %s fehlt",
                                          "Daten synchronisiert, %d Pakete von %s fehlen",
                                          "Daten synchronisiert, %d Pakete von %d Geräten fehlen"};

// "Daten synchronisiert, 2 Pakete von Werkstatt unterwegs"; empty when there is no gap of the kind.
QString GapHeadline(const TKXSyncStatus& status, TGapKind kind) {
    const std::vector<TKXAwaitedPackages> gaps = AwaitedGaps(status, kind);
    const TGapHeadlines& texts = kind == TGapKind::gkDamaged ? KDamagedHeadlines : KOnTheWayHeadlines;
    if (gaps.empty())
        return QString();
    if (gaps.size() == 1 && gaps.front().Count == 1)
        return FilledInOrder(texts.One, {AwaitedDeviceName(gaps.front())});
    if (gaps.size() == 1)
        return FilledInOrder(texts.Several, {PackageCount(gaps), AwaitedDeviceName(gaps.front())});
    return FilledInOrder(texts.Devices,
                         {PackageCount(gaps), FormatInteger(static_cast<int64_t>(gaps.size()))});
}

// Packages held up by a damaged object never come on their own, so they are named before those on
// their way.
QString AwaitedHeadline(const TKXSyncStatus& status) {
    const QString damaged = GapHeadline(status, TGapKind::gkDamaged);
    return damaged.isEmpty() ? GapHeadline(status, TGapKind::gkOnTheWay) : damaged;
}

// What a damaged object keeps of one device and who replaces it: "1 Paket von Werkstatt fehlt: … Büro
// ersetzt es bei seinem nächsten Abgleich." gap counts only the damaged numbers.
QString DamagedGapText(const TKXAwaitedPackages& gap) {
    const QString what =
        gap.Count == 1
            ? FilledInOrder("1 Paket von %s fehlt: ein beschädigtes Objekt im Speicher hält es auf.",
                            {AwaitedDeviceName(gap)})
            : FilledInOrder("%d Pakete von %s fehlen: ein beschädigtes Objekt im Speicher hält sie auf.",
                            {PackageCount({gap}), AwaitedDeviceName(gap)});
    const QString healer = gap.Healer.isEmpty() ? Tr("Kein Gerät kann es ersetzen.")
                                                : FilledInOrder("%s ersetzt es bei seinem nächsten Abgleich.",
                                                                {ForeignDeviceName(gap.Healer)});
    return what + QLatin1Char(' ') + healer;
}

// "Alles synchronisiert" with a green tick would contradict the lines below it that name packages
// missing or on their way or receipts as not synchronised; the data that arrived is, so the action
// stays. Rows of another device still missing weigh more than receipts, so the headline names them, and
// the detail no longer says this device has every device's changes.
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

// The device list's entry of a device whose record holds packages; null when the list is not loaded or
// does not hold it.
const TKXSyncDevice* ListedHoldDevice(const TKXStoreHold& hold, const std::vector<TKXSyncDevice>* devices) {
    if (!devices || hold.DeviceId.isEmpty())
        return nullptr;
    const auto listed = std::find_if(devices->begin(), devices->end(),
                                     [&](const TKXSyncDevice& device) { return device.Id == hold.DeviceId; });
    return listed == devices->end() ? nullptr : &*listed;
}

// What one hold keeps, with its name filled in (empty for a record that cannot be read of a device
// whose name is not known); empty for a device seen within the days. A record that cannot be read is
// written anew by its device's next run, which the line says.
QString HoldWhat(const TKXStoreHold& hold, const QString& name, const QDateTime& nowUtc) {
    if (hold.Unreadable && name.isEmpty())
        return Tr("Der Gerätedatensatz, den ein unbekanntes Gerät geschrieben hat, ist nicht lesbar und hält "
                  "alte Daten im Speicher. Der nächste Abgleich des Geräts schreibt ihn neu.");
    if (hold.Unreadable)
        return FilledInOrder("Der Gerätedatensatz von „%s“ ist nicht lesbar und hält alte Daten im Speicher.",
                             {name}) +
               QLatin1Char(' ') + Tr("Der nächste Abgleich des Geräts schreibt ihn neu.");
    const QDateTime seen = ReadStamp(hold.LastSeen);
    if (!seen.isValid())
        return FilledInOrder("„%s“ meldet nicht, wann es zuletzt aktiv war, und hält alte Daten im Speicher.",
                             {name});
    const qint64 days = seen.secsTo(nowUtc) / 86400;
    if (days < KHoldShownAfterDays)
        return QString();
    return FilledInOrder("„%s“ war seit %d Tagen nicht aktiv und hält alte Daten im Speicher.",
                         {name, FormatInteger(days)});
}

// The way out from this layout: the page's own device list where it offers the sign-out, else the
// computer's. Where no device list offers it, or the list does not hold the device, only a new code
// leaves the old data behind.
QString HoldWayOut(const TKXSyncStatus& status, bool signOut, bool desktop) {
    if (signOut && SyncDeviceRemovalOffered(status, desktop))
        return Tr("Wenn das Gerät nicht mehr synchronisiert, melde es unten unter „Geräte“ ab.");
    if (signOut && SyncDeviceRemovalOffered(status, true))
        return Tr("Wenn das Gerät nicht mehr synchronisiert, melde es am Rechner unter Synchronisation › "
                  "Geräte ab.");
    if (desktop)
        return Tr("Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: unten unter "
                  "„Verwalten“ › „Code ändern“.");
    return Tr("Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: am Rechner unter "
              "Synchronisation › Verwalten › Code ändern.");
}

// The first damaged objects' names, each cleaned, cut and isolated, after the storage's place where
// given ("/home/u/Sync/Karvex-Sync/<space>/pk/…"), the rest counted: "a, b, c und 2 weitere".
QString DamagedNamesListed(const QStringList& damaged, const QString& place) {
    QStringList names;
    for (qsizetype at = 0; at < std::min(damaged.size(), KDamagedNamesShown); ++at) {
        QString name = CutForeignText(CleanForeignText(damaged[at]), KObjectNameCharacters, KObjectNameUnits);
        if (name.isEmpty()) {
            names << QStringLiteral("?");
            continue;
        }
        if (!place.isEmpty())
            name = place + QLatin1Char('/') + name;
        names << QChar(KFirstStrongIsolate) + name + QChar(KPopDirectionalIsolate);
    }
    const QString listed = names.join(QStringLiteral(", "));
    if (damaged.size() <= KDamagedNamesShown)
        return listed;
    return FilledInOrder("%s und %d weitere",
                         {listed, FormatInteger(static_cast<int64_t>(damaged.size() - KDamagedNamesShown))});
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
        "Your data has the latest changes from all devices – encrypted via %s.",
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
        "Bei %s liegt zu diesem Code nichts. Wahrscheinlich wurde der Code auf einem anderen Gerät geändert: gib den "
        "neuen Code ein – oder wähle den Speicherort, den deine anderen Geräte benutzen.",
        "There is nothing for this code at %s. The code was probably changed on another device: enter the new code – "
        "or choose the storage location your other devices use.",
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
        "Daten synchronisiert, 1 Paket von %s fehlt", "Data synced, 1 package from %s missing",
        "Daten synchronisiert, %d Pakete von %s fehlen", "Data synced, %d packages from %s missing",
        "Daten synchronisiert, %d Pakete von %d Geräten fehlen", "Data synced, %d packages from %d devices missing",
        "1 Paket von %s fehlt: ein beschädigtes Objekt im Speicher hält es auf.",
        "1 package from %s is missing: a damaged object in the storage holds it up.",
        "%d Pakete von %s fehlen: ein beschädigtes Objekt im Speicher hält sie auf.",
        "%d packages from %s are missing: a damaged object in the storage holds them up.",
        "%s ersetzt es bei seinem nächsten Abgleich.", "%s replaces it on its next sync.",
        "Kein Gerät kann es ersetzen.", "No device can replace it.",
        "Entferne oder ersetze das beschädigte Objekt im Speicher: %s",
        "Remove or replace the damaged object in the storage: %s",
        "Entferne oder ersetze die beschädigten Objekte im Speicher: %s",
        "Remove or replace the damaged objects in the storage: %s",
        "In der Velteric Cloud hilft dann nur ein neuer Sync-Code: unten unter „Verwalten“ › „Code ändern“.",
        "In Velteric Cloud only a new sync code helps then: below under “Manage” › “Change code”.",
        "In der Velteric Cloud hilft dann nur ein neuer Sync-Code: am Rechner unter Synchronisation › Verwalten › "
        "Code ändern.",
        "In Velteric Cloud only a new sync code helps then: on your computer under Sync › Manage › Change code.",
        "Zuletzt bekannt – zu diesem Code liegt nichts mehr im Speicher.",
        "As last known – there is nothing left in the storage for this code.",
        "Keine Geräte bekannt – zu diesem Code liegt nichts im Speicher.",
        "No devices known – there is nothing in the storage for this code.",
        "1 Paket von %s ist noch unterwegs", "1 package from %s is still on its way",
        "%d Pakete von %s sind noch unterwegs", "%d packages from %s are still on their way",
        "Deine Änderungen sind gesendet – verschlüsselt über %s.", "Your changes are sent – encrypted via %s.",
        "Der Gerätedatensatz von „%s“ ist nicht lesbar und hält alte Daten im Speicher.",
        "The device record of “%s” cannot be read and keeps old data in the storage.",
        "Der Gerätedatensatz, den ein unbekanntes Gerät geschrieben hat, ist nicht lesbar und hält alte Daten im "
        "Speicher. Der nächste Abgleich des Geräts schreibt ihn neu.",
        "The device record an unknown device wrote cannot be read and keeps old data in the storage. The device's "
        "next sync writes it anew.",
        "Der nächste Abgleich des Geräts schreibt ihn neu.", "The device's next sync writes it anew.",
        "„%s“ meldet nicht, wann es zuletzt aktiv war, und hält alte Daten im Speicher.",
        "“%s” does not say when it was last active and keeps old data in the storage.",
        "„%s“ war seit %d Tagen nicht aktiv und hält alte Daten im Speicher.",
        "“%s” has not been active for %d days and keeps old data in the storage.",
        "Wenn das Gerät nicht mehr synchronisiert, melde es unten unter „Geräte“ ab.",
        "If the device no longer syncs, sign it out below under “Devices”.",
        "Wenn das Gerät nicht mehr synchronisiert, melde es am Rechner unter Synchronisation › Geräte ab.",
        "If the device no longer syncs, sign it out on your computer under Sync › Devices.",
        "Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: unten unter „Verwalten“ › "
        "„Code ändern“.",
        "If the device no longer syncs, only a new sync code helps: below under “Manage” › “Change code”.",
        "Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: am Rechner unter "
        "Synchronisation › Verwalten › Code ändern.",
        "If the device no longer syncs, only a new sync code helps: on your computer under Sync › Manage › "
        "Change code.",
        "1 beschädigtes Objekt im Speicher wurde übersprungen: %s", "1 damaged object in the storage was skipped: %s",
        "%d beschädigte Objekte im Speicher wurden übersprungen: %s",
        "%d damaged objects in the storage were skipped: %s",
        "%s und %d weitere", "%s and %d more",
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
    for (const TKXAwaitedPackages& awaited : status.Awaited) {
        TKXAwaitedPackages gap = awaited;
        gap.Count = DamagedOf(awaited);
        if (gap.Count > 0)
            texts << DamagedGapText(gap);
        gap.Count = OnTheWayOf(awaited);
        if (gap.Count == 1)
            texts << FilledInOrder("1 Paket von %s ist noch unterwegs", {AwaitedDeviceName(gap)});
        else if (gap.Count > 1)
            texts << FilledInOrder("%d Pakete von %s sind noch unterwegs",
                                   {PackageCount({gap}), AwaitedDeviceName(gap)});
    }
    return texts;
}

bool SyncAwaitsOnTheWay(const TKXSyncStatus& status) {
    return !AwaitedGaps(status, TGapKind::gkOnTheWay).empty();
}

QString SyncDamagedWayOutText(const TKXSyncStatus& status, bool desktop) {
    const bool healless =
        std::any_of(status.Awaited.begin(), status.Awaited.end(), [](const TKXAwaitedPackages& awaited) {
            return DamagedOf(awaited) > 0 && awaited.Healer.isEmpty();
        });
    if (!healless)
        return QString();
    if (status.StoragePlace.isEmpty())
        return desktop
                   ? Tr("In der Velteric Cloud hilft dann nur ein neuer Sync-Code: unten unter „Verwalten“ › "
                        "„Code ändern“.")
                   : Tr("In der Velteric Cloud hilft dann nur ein neuer Sync-Code: am Rechner unter "
                        "Synchronisation › Verwalten › Code ändern.");
    const QString place = CleanForeignText(status.StoragePlace);
    if (status.Damaged.isEmpty())
        return FilledInOrder("Entferne oder ersetze die beschädigten Objekte im Speicher: %s",
                             {QChar(KFirstStrongIsolate) + place + QChar(KPopDirectionalIsolate)});
    return FilledInOrder(status.Damaged.size() == 1
                             ? "Entferne oder ersetze das beschädigte Objekt im Speicher: %s"
                             : "Entferne oder ersetze die beschädigten Objekte im Speicher: %s",
                         {DamagedNamesListed(status.Damaged, place)});
}

bool SyncShowsLastKnownDevices(const TKXSyncStatus& status) {
    return status.Enabled && status.State == TKXSyncState::ssSpaceMissing;
}

QString SyncLastKnownDevicesText(bool any) {
    return any ? Tr("Zuletzt bekannt – zu diesem Code liegt nichts mehr im Speicher.")
               : Tr("Keine Geräte bekannt – zu diesem Code liegt nichts im Speicher.");
}

QString ForeignDeviceName(const QString& name, const QString& fallback) {
    const QString shown = IsolatedForeignText(name, KForeignNameCharacters, KForeignNameUnits);
    if (!shown.isEmpty())
        return shown;
    return fallback.isEmpty() ? Tr("Gerät") : fallback;
}

bool SyncDeviceRemovalOffered(const TKXSyncStatus& status, bool desktop) {
    return desktop && status.Provider == QLatin1String("velteric");
}

QStringList SyncHoldTexts(const TKXSyncStatus& status, const std::vector<TKXSyncDevice>* devices,
                          const QDateTime& nowUtc, bool desktop) {
    QStringList texts;
    for (const TKXStoreHold& hold : status.Holds) {
        const TKXSyncDevice* listed = ListedHoldDevice(hold, devices);
        QString name;
        if (listed)
            name = ForeignDeviceName(listed->Name, PlatformText(listed->Platform));
        else if (!hold.Unreadable || !CleanForeignText(hold.Device).isEmpty())
            name = ForeignDeviceName(hold.Device);
        const QString what = HoldWhat(hold, name, nowUtc);
        if (!what.isEmpty())
            texts << what + QLatin1Char(' ') + HoldWayOut(status, !devices || listed, desktop);
    }
    return texts;
}

QString SyncDamagedText(const TKXSyncStatus& status) {
    const QStringList& damaged = status.Damaged;
    if (damaged.isEmpty())
        return QString();
    const QString listed = DamagedNamesListed(damaged, QString());
    if (damaged.size() == 1)
        return FilledInOrder("1 beschädigtes Objekt im Speicher wurde übersprungen: %s", {listed});
    return FilledInOrder("%d beschädigte Objekte im Speicher wurden übersprungen: %s",
                         {FormatInteger(static_cast<int64_t>(damaged.size())), listed});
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
