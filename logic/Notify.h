#pragma once
// KX.Notify: which deadline notifications are due when, with which texts; the scheduler that hands them
// to the notification centre lives in the ui level.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Repo.h"

#include <QString>
#include <vector>

namespace kx {

enum TKXNotifyKind {
    nkWarn, // advance notice, WarnDaysOf days before the due date
    nkDue   // on the due date itself
};

// One planned notification.
struct TKXNotifyItem {
    QString Name; // unique in the notification centre, see the name constants below
    QString ReminderId;
    QString VehicleId;
    TKXNotifyKind Kind = nkWarn;
    TDateTime FireAt = 0; // local date and time it is shown
    TDate DueDate = KNoDate;
    int DaysLeft = 0; // from the notification day to the due date
    QString Title;
    QString Body;
};

// The channel every notification of the program uses, and the fixed names beside "kx_rem_<id>_w|_d".
inline constexpr const char* KNotifyChannel = "kx_reminders";
inline constexpr const char* KNotifySummaryName = "kx_rem_summary";
inline constexpr const char* KNotifyTestName = "kx_test";
// The hour of day reminders are shown at.
inline constexpr int KNotifyHour = 9;

// Texts are chosen by the english flag given, not through Tr. All operations run on any thread that
// may use the repository; repository errors (EKXStore, EKXDatabase) pass on.

// The reminder's WarnDays when above 0, else 30.
int WarnDaysOf(const TKXReminder& reminder);
// The warn and the due item of an open reminder with a due date (warn first); none for a deleted or
// done reminder or one without due date. An hour outside 0..23 counts as 9. An empty vehicle name
// leaves the vehicle out of the text.
std::vector<TKXNotifyItem> NotifyItemsFor(const TKXReminder& reminder, const QString& vehicleName, int hour,
                                          bool english);
// The items of every reminder of a live, not archived vehicle, by FireAt, equal times by Name.
std::vector<TKXNotifyItem> AllItems(TKXRepo& repo, int hour, bool english);
// The items that fire after now, earliest first, at most maxCount of them (0 = no limit).
std::vector<TKXNotifyItem> PlannedItems(TKXRepo& repo, int hour, bool english, int maxCount, TDateTime now);
// The items with from < FireAt <= to; none when from >= to.
std::vector<TKXNotifyItem> ItemsBetween(TKXRepo& repo, int hour, bool english, TDateTime from, TDateTime to);
// One notification that stands for all items: their count, the first three bodies and how many more.
TKXNotifyItem SummaryItem(const std::vector<TKXNotifyItem>& items, bool english);
// The test notification, shown at once.
TKXNotifyItem TestItem(bool english, TDateTime now);

// Registers the name and description of the notification channel.
void RegisterNotifyTexts();

} // namespace kx
