#pragma once
// KX.Deadlines: deadline templates, due states of reminders and the periodic main inspection rules
// of Germany, Austria and Switzerland. Everything but ReminderStates and HuInputOf is pure.

#include "catalog/VehicleGroups.h"
#include "core/Dates.h"
#include "core/Model.h"
#include "core/Types.h"

#include <QString>
#include <vector>

namespace kx {

class TKXRepo;

// ---- Deadline templates -------------------------------------------------------------------------

// One built-in deadline template.
struct TKXDeadlineTemplate {
    QString Key;    // dl. and a name; stored in a reminder's TemplateId
    QString NameDe; // the stored title of reminders made from it
    QString NameEn;
    int Months = 0;     // repeat interval; 0 = none
    double Counter = 0; // repeat interval in counter units; 0 = none
    bool CounterIsHours = false;
    int FixedMonth = 0; // 1..12 of a fixed calendar date; 0 = none
    int FixedDay = 0;   // below 1 = the month's last day
    QString AppliesTo;  // comma list: "*", "motorized", group keys, vehicle type keys
    QString Countries;  // comma list of "DE", "AT", "CH"
    QString Note;       // German guidance (English through TranslateDeadlineText)
};

// True when any item of the comma list is "*", "motorized" for a motorized type, or the type's
// group key or the type key itself (ASCII case-insensitive).
bool TemplateAppliesTo(const QString& appliesTo, const QString& vehicleTypeKey);
// The templates offered for a vehicle type in a country, in table order.
std::vector<TKXDeadlineTemplate> DeadlineTemplatesFor(const QString& vehicleTypeKey, TKXCountry country);
// The template of a key (ASCII case-insensitive); false and an empty record when unknown.
bool LookupDeadlineTemplate(const QString& key, TKXDeadlineTemplate& out);
// The template's name in the asked language; empty for an unknown key.
QString DeadlineTemplateName(const QString& key, bool english);
// The title is empty, a name of the template or one of the titles earlier versions stored for it.
bool IsStandardTitle(const QString& key, const QString& title);
// A standard title follows the UI language; an own title is shown as typed.
QString ReminderDisplayTitle(const QString& key, const QString& storedTitle, bool english);
// A standard title is stored as the German name; an own title trimmed.
QString ReminderStoredTitle(const QString& key, const QString& title);

// ---- Calendar dates of deadlines ----------------------------------------------------------------

// The end of the insurance-plate year (1 March to the end of February) that date lies in: the last
// day of February of its year for January and February, else of the following year.
TDate InsurancePlateYearEnd(TDate date);
// The date of month and day in today's year (a day the month lacks becomes its last day); when that
// lies before today, the same in the next year.
TDate NextFixedDate(int month, int day, TDate today);
// The last day of that month.
TDate MonthEnd(int year, int month);

// ---- Due states ---------------------------------------------------------------------------------

// Whole days from b to a (a - b).
int DayDiff(TDate a, TDate b);
// The more urgent of the date status (due date before today = due, within warnDays = soon) and the
// counter status (reading at or past the limit = due, within warnCounter = soon). A due date of 0
// or a due counter of 0 takes no part; with neither the result is dsNone.
TKXDueStatus DueStatusOf(int warnDays, TDate dueDate, double dueCounter, double currentCounter, TDate today,
                         double warnCounter);

// ---- Reminder states ----------------------------------------------------------------------------

// The computed state of one reminder at a day and counter reading.
struct TKXReminderState {
    QString Id;
    QString TemplateId;
    QString Title; // in the current UI language
    TDate DueDate = KNoDate;
    double DueCounter = 0; // 0 = none, always 0 for a vehicle without counter
    TKXDueStatus Status = dsNone;
    int DaysLeft = 0;       // negative when overdue; 0 without due date
    double CounterLeft = 0; // due counter - current reading; 0 without due counter
    bool ByCounter = false; // the counter limit applies first
    double SortKey = 0;     // estimated days until due
    bool Done = false;
    TDate DoneAt = KNoDate;
};

// Warning margin of a reminder without its own: 50 for an hours counter, 2000 otherwise.
double DefaultWarnCounter(TKXCounterKind kind);
// dailyRate is in counter units per day, 0 when unknown.
TKXReminderState ReminderStateOf(const TKXReminder& reminder, TKXCounterKind kind, TDate today,
                                 double currentCounter, double dailyRate);
// The states of the given reminders (done ones only when asked), most urgent first.
std::vector<TKXReminderState> ReminderStatesOf(const std::vector<TKXReminder>& reminders, TKXCounterKind kind,
                                               bool includeDone, TDate today, double currentCounter,
                                               double dailyRate);
// The same for the stored reminders of a vehicle. Repository errors pass to the caller.
std::vector<TKXReminderState> ReminderStates(TKXRepo& repo, const QString& vehicleId, TKXCounterKind kind,
                                             bool includeDone, TDate today, double currentCounter,
                                             double dailyRate);

// ---- Periodic main inspection -------------------------------------------------------------------

// The facts of one vehicle that the inspection rules look at. 0 / empty means unknown.
struct TKXHuInput {
    TKXCountry Country = cDE;
    QString VehicleTypeKey;
    TDate FirstRegistration = KNoDate;
    TDate LastInspection = KNoDate;
    int MassTotalKg = 0;
    int VmaxKmh = 0;
    bool Taxi = false;
    bool Ambulance = false;
    bool RentalWithoutDriver = false;
    TKXPlateKind PlateKind = pkRegular;
    int SeasonFromMonth = 0; // 1..12 of a seasonal plate
    int SeasonToMonth = 0;
    bool RentalLongTerm = false;     // rental periods of one year or longer
    bool AtReplacementPlate = false; // Austria: replacement inspection sticker attached
    QString EgClass;                 // such as M1
};

// The answer of the inspection rules. Rule and Note are filled also when no date applies.
struct TKXHuResult {
    bool Applicable = false;
    TDate NextDue = KNoDate;         // always a month's last day
    int IntervalMonths = 0;          // from the reference inspection (or first registration) to NextDue
    QString Rule;                    // legal basis and class (German; English through TranslateDeadlineText)
    QString Note;                    // assumptions and special cases, sentences separated by one blank
    TDate NextSafetyCheck = KNoDate; // Germany
    TDate ToleranceFrom = KNoDate;   // Austria: tolerance window
    TDate ToleranceTo = KNoDate;
};

// The next periodic main inspection by the rule of the input's country. Missing facts never abort:
// the rule assumes a stated value and says so in the note. today matters only for the German bus
// safety check.
TKXHuResult NextMainInspection(const TKXHuInput& input, TDate today);
// The facts of a stored vehicle (empty input without one); the last inspection is the latest of a
// done inspection reminder, an inspection cost entry and the vehicle's own field. Store errors pass.
TKXHuInput HuInputOf(TKXRepo& repo, const TKXVehicle* vehicle);

// ---- English rendering --------------------------------------------------------------------------

// Turns a German rule text, note or template note into English phrase by phrase (longest first),
// converting the numbers and dates inside the two composed sentences. Unchanged without english.
QString TranslateDeadlineText(const QString& text, bool english);

} // namespace kx
