/*
 * Turns the reminders stored in the repository into notification items, each with a name, a firing
 * time and texts, and also builds a summary and a test item. AllItems, PlannedItems and
 * ItemsBetween differ in the firing times they accept and the cap they pass, and select through
 * SelectItems. That one drops reminders without a listed vehicle, has TimedItemsFor build the bare
 * items, filters, sorts and cuts them, and only then lets AddTexts write the words. NotifyItemsFor
 * takes the same two steps for a single reminder.
 */
#include "logic/Notify.h"

#include "core/Lang.h"
#include "logic/Deadlines.h"

#include <QHash>
#include <algorithm>

namespace kx {

namespace {

constexpr int KDefaultWarnDays = 30;
constexpr int KSummaryLines = 3;

QString Pick(bool english, const char* german, const char* englishText) {
    return QString::fromUtf8(english ? englishText : german);
}

QString WarnTitle(bool english) {
    return Pick(english, "Frist bald fällig", "Deadline coming up");
}

QString DueTitle(bool english) {
    return Pick(english, "Frist heute fällig", "Deadline due today");
}

QString BodyText(const QString& title, const QString& vehicleName, int daysLeft, bool english) {
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" typed
    // into a reminder title stays as text.
    const QString head =
        vehicleName.isEmpty() ? title : Pick(english, "%1 für %2", "%1 for %2").arg(title, vehicleName);
    if (daysLeft > 1)
        return Pick(english, "%1 in %2 Tagen fällig", "%1 due in %2 days")
            .arg(head, QString::number(daysLeft));
    if (daysLeft == 1)
        return head + Pick(english, " morgen fällig", " due tomorrow");
    if (daysLeft == 0)
        return head + Pick(english, " heute fällig", " due today");
    // Only negative values get here; the sign is turned, so -3 reads as 3 days.
    return Pick(english, "%1 seit %2 Tagen fällig", "%1 overdue for %2 days")
        .arg(head, QString::number(-daysLeft));
}

TKXNotifyItem ItemOf(const TKXReminder& reminder, TKXNotifyKind kind, TDate day, double timeOfDay) {
    TKXNotifyItem item;
    // The name depends on nothing but the reminder's id and the kind, so planning again after a
    // changed date or title gives the same name. Id "42" gives kx_rem_42_w and kx_rem_42_d.
    item.Name = QStringLiteral("kx_rem_") + reminder.Id +
                (kind == nkWarn ? QStringLiteral("_w") : QStringLiteral("_d"));
    item.ReminderId = reminder.Id;
    item.VehicleId = reminder.VehicleId;
    item.Kind = kind;
    // Days are whole numbers and the time is the fraction of a day: 9 o'clock adds 0.375.
    item.FireAt = day + timeOfDay;
    item.DueDate = reminder.DueDate;
    return item;
}

// Reminders share one hour of day, so equal firing times are common. The name breaks the tie,
// which keeps the order, and with it the cut at maxCount, the same from call to call.
bool FiresBefore(const TKXNotifyItem& a, const TKXNotifyItem& b) {
    if (a.FireAt != b.FireAt)
        return a.FireAt < b.FireAt;
    return a.Name < b.Name; // ordinal, case-sensitive
}

} // namespace

int WarnDaysOf(const TKXReminder& reminder) {
    return reminder.WarnDays > 0 ? reminder.WarnDays : KDefaultWarnDays;
}

namespace {

// The items of a reminder with names, times and days, but without their texts yet.
std::vector<TKXNotifyItem> TimedItemsFor(const TKXReminder& reminder, int hour) {
    std::vector<TKXNotifyItem> items;
    if (reminder.Deleted || reminder.DoneAt > 0 || reminder.DueDate <= 0)
        return items;
    if (hour < 0 || hour > 23)
        hour = KNotifyHour;
    const double timeOfDay = hour / 24.0;
    const int warnDays = WarnDaysOf(reminder);
    // With WarnDays 0 and a due day of 1000, the warning falls on day 970 and says 30 days.
    TKXNotifyItem warn = ItemOf(reminder, nkWarn, reminder.DueDate - warnDays, timeOfDay);
    warn.DaysLeft = warnDays;
    items.push_back(std::move(warn));
    // DaysLeft keeps its default 0 here, which BodyText words as due today.
    items.push_back(ItemOf(reminder, nkDue, reminder.DueDate, timeOfDay));
    return items;
}

// Reads Kind and DaysLeft, so both must be set before the call.
void AddTexts(TKXNotifyItem& item, const TKXReminder& reminder, const QString& vehicleName, bool english) {
    const QString title = ReminderDisplayTitle(reminder.TemplateId, reminder.Title, english);
    item.Title = item.Kind == nkWarn ? WarnTitle(english) : DueTitle(english);
    item.Body = BodyText(title, vehicleName, item.DaysLeft, english);
}

// The items of every reminder of a live, not archived vehicle that keep() accepts, sorted, at most
// maxCount (0 = all). Texts are made only for the items returned: with many reminders and a cap, the
// texts of the items left out would cost more than the rest of the planning.
template <typename TKeep>
std::vector<TKXNotifyItem> SelectItems(TKXRepo& repo, int hour, bool english, int maxCount, TKeep keep) {
    // Serves as filter and as name lookup: a reminder whose vehicle is not in here gets no items.
    QHash<QString, QString> vehicleNames;
    for (const TKXVehicle& v : repo.Vehicles(/*includeArchived=*/false))
        vehicleNames.insert(v.Id, v.Name);
    // The entries of timed point into this vector and into vehicleNames, so neither may change or
    // go away before the texts are made.
    const std::vector<TKXReminder> reminders = repo.Reminders(QString());

    struct TTimed {
        TKXNotifyItem Item;
        const TKXReminder* Reminder;
        const QString* VehicleName;
    };
    std::vector<TTimed> timed;
    for (const TKXReminder& r : reminders) {
        const auto vehicle = vehicleNames.constFind(r.VehicleId);
        if (r.VehicleId.isEmpty() || vehicle == vehicleNames.constEnd())
            continue;
        for (TKXNotifyItem& item : TimedItemsFor(r, hour))
            if (keep(item.FireAt))
                timed.push_back({std::move(item), &r, &*vehicle});
    }
    // Sorting comes before the cut, so the cap drops the latest items and keeps the earliest.
    std::sort(timed.begin(), timed.end(),
              [](const TTimed& a, const TTimed& b) { return FiresBefore(a.Item, b.Item); });
    if (maxCount > 0 && timed.size() > static_cast<size_t>(maxCount))
        timed.resize(static_cast<size_t>(maxCount));

    std::vector<TKXNotifyItem> items;
    items.reserve(timed.size());
    for (TTimed& t : timed) {
        AddTexts(t.Item, *t.Reminder, *t.VehicleName, english);
        items.push_back(std::move(t.Item));
    }
    return items;
}

} // namespace

std::vector<TKXNotifyItem> NotifyItemsFor(const TKXReminder& reminder, const QString& vehicleName, int hour,
                                          bool english) {
    std::vector<TKXNotifyItem> items = TimedItemsFor(reminder, hour);
    for (TKXNotifyItem& item : items)
        AddTexts(item, reminder, vehicleName, english);
    return items;
}

std::vector<TKXNotifyItem> AllItems(TKXRepo& repo, int hour, bool english) {
    return SelectItems(repo, hour, english, 0, [](TDateTime) { return true; });
}

std::vector<TKXNotifyItem> PlannedItems(TKXRepo& repo, int hour, bool english, int maxCount, TDateTime now) {
    // An item that fires exactly at now counts as past and is left out.
    return SelectItems(repo, hour, english, maxCount, [now](TDateTime fireAt) { return fireAt > now; });
}

std::vector<TKXNotifyItem> ItemsBetween(TKXRepo& repo, int hour, bool english, TDateTime from, TDateTime to) {
    if (from >= to)
        return {};
    // Open at from and closed at to: when the next call starts where this one ended, an item on
    // the boundary comes up once.
    return SelectItems(repo, hour, english, 0,
                       [from, to](TDateTime fireAt) { return fireAt > from && fireAt <= to; });
}

TKXNotifyItem SummaryItem(const std::vector<TKXNotifyItem>& items, bool english) {
    const int n = static_cast<int>(items.size());
    TKXNotifyItem summary;
    summary.Name = QString::fromUtf8(KNotifySummaryName);
    // The last item's time is the latest one when the list is sorted as SelectItems returns it. An
    // empty list leaves FireAt at 0.
    if (n > 0)
        summary.FireAt = items.back().FireAt;
    summary.Title = Pick(english, "%1 Fristen stehen an", "%1 deadlines need attention").arg(n);
    QStringList lines;
    for (int i = 0; i < std::min(n, KSummaryLines); ++i)
        lines << items[i].Body;
    // Five items give three bodies and a line for 2 more.
    if (n > KSummaryLines)
        lines << Pick(english, "… und %1 weitere", "… and %1 more").arg(n - KSummaryLines);
    summary.Body = lines.join(QLatin1Char('\n'));
    return summary;
}

TKXNotifyItem TestItem(bool english, TDateTime now) {
    TKXNotifyItem item;
    item.Name = QString::fromUtf8(KNotifyTestName);
    item.FireAt = now;
    item.Title = QStringLiteral("Karvex");
    item.Body = Pick(english, "Testmitteilung – so erscheinen Erinnerungen.",
                     "Test notification – reminders will appear like this.");
    return item;
}

void RegisterNotifyTexts() {
    // The strings alternate between the German text and its English translation, so they must be
    // added in pairs.
    static const char* const pairs[] = {
        "Erinnerungen",
        "Reminders", //
        "Fristen und Termine deiner Fahrzeuge",
        "Deadlines and dates of your vehicles",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
