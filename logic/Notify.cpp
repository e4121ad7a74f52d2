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
    const QString head =
        vehicleName.isEmpty() ? title : Pick(english, "%1 für %2", "%1 for %2").arg(title, vehicleName);
    if (daysLeft > 1)
        return Pick(english, "%1 in %2 Tagen fällig", "%1 due in %2 days").arg(head).arg(daysLeft);
    if (daysLeft == 1)
        return head + Pick(english, " morgen fällig", " due tomorrow");
    if (daysLeft == 0)
        return head + Pick(english, " heute fällig", " due today");
    return Pick(english, "%1 seit %2 Tagen fällig", "%1 overdue for %2 days").arg(head).arg(-daysLeft);
}

TKXNotifyItem ItemOf(const TKXReminder& reminder, TKXNotifyKind kind, TDate day, double timeOfDay) {
    TKXNotifyItem item;
    item.Name = QStringLiteral("kx_rem_") + reminder.Id +
                (kind == nkWarn ? QStringLiteral("_w") : QStringLiteral("_d"));
    item.ReminderId = reminder.Id;
    item.VehicleId = reminder.VehicleId;
    item.Kind = kind;
    item.FireAt = day + timeOfDay;
    item.DueDate = reminder.DueDate;
    return item;
}

bool FiresBefore(const TKXNotifyItem& a, const TKXNotifyItem& b) {
    if (a.FireAt != b.FireAt)
        return a.FireAt < b.FireAt;
    return a.Name < b.Name; // ordinal, case-sensitive
}

} // namespace

int WarnDaysOf(const TKXReminder& reminder) {
    return reminder.WarnDays > 0 ? reminder.WarnDays : KDefaultWarnDays;
}

std::vector<TKXNotifyItem> NotifyItemsFor(const TKXReminder& reminder, const QString& vehicleName, int hour,
                                          bool english) {
    std::vector<TKXNotifyItem> items;
    if (reminder.Deleted || reminder.DoneAt > 0 || reminder.DueDate <= 0)
        return items;
    if (hour < 0 || hour > 23)
        hour = KNotifyHour;
    const double timeOfDay = hour / 24.0;
    const TDate due = reminder.DueDate;
    const int warnDays = WarnDaysOf(reminder);
    const QString title = ReminderDisplayTitle(reminder.TemplateId, reminder.Title, english);

    TKXNotifyItem warn = ItemOf(reminder, nkWarn, due - warnDays, timeOfDay);
    warn.DaysLeft = warnDays;
    warn.Title = WarnTitle(english);
    warn.Body = BodyText(title, vehicleName, warnDays, english);
    items.push_back(std::move(warn));

    TKXNotifyItem onDay = ItemOf(reminder, nkDue, due, timeOfDay);
    onDay.DaysLeft = 0;
    onDay.Title = DueTitle(english);
    onDay.Body = BodyText(title, vehicleName, 0, english);
    items.push_back(std::move(onDay));
    return items;
}

std::vector<TKXNotifyItem> AllItems(TKXRepo& repo, int hour, bool english) {
    QHash<QString, QString> vehicleNames;
    for (const TKXVehicle& v : repo.Vehicles(/*includeArchived=*/false))
        vehicleNames.insert(v.Id, v.Name);

    std::vector<TKXNotifyItem> items;
    for (const TKXReminder& r : repo.Reminders(QString())) {
        const auto vehicle = vehicleNames.constFind(r.VehicleId);
        if (r.VehicleId.isEmpty() || vehicle == vehicleNames.constEnd())
            continue;
        for (TKXNotifyItem& item : NotifyItemsFor(r, *vehicle, hour, english))
            items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), FiresBefore);
    return items;
}

std::vector<TKXNotifyItem> PlannedItems(TKXRepo& repo, int hour, bool english, int maxCount, TDateTime now) {
    std::vector<TKXNotifyItem> planned;
    for (TKXNotifyItem& item : AllItems(repo, hour, english)) {
        if (maxCount > 0 && static_cast<int>(planned.size()) >= maxCount)
            break;
        if (item.FireAt > now)
            planned.push_back(std::move(item));
    }
    return planned;
}

std::vector<TKXNotifyItem> ItemsBetween(TKXRepo& repo, int hour, bool english, TDateTime from, TDateTime to) {
    std::vector<TKXNotifyItem> between;
    if (from >= to)
        return between;
    for (TKXNotifyItem& item : AllItems(repo, hour, english))
        if (item.FireAt > from && item.FireAt <= to)
            between.push_back(std::move(item));
    return between;
}

TKXNotifyItem SummaryItem(const std::vector<TKXNotifyItem>& items, bool english) {
    const int n = static_cast<int>(items.size());
    TKXNotifyItem summary;
    summary.Name = QString::fromUtf8(KNotifySummaryName);
    if (n > 0)
        summary.FireAt = items.back().FireAt;
    summary.Title = Pick(english, "%1 Fristen stehen an", "%1 deadlines need attention").arg(n);
    QStringList lines;
    for (int i = 0; i < std::min(n, KSummaryLines); ++i)
        lines << items[i].Body;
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
    static const char* const pairs[] = {
        "Erinnerungen",
        "Reminders", //
        "Fristen und Termine deiner Fahrzeuge",
        "Deadlines and dates of your vehicles",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
