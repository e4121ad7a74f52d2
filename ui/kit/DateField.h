#pragma once
// The captioned date field: a forgiving typed form in the active language and a calendar laid over
// the whole window.

#include "core/Dates.h"
#include "ui/kit/Fields.h"

#include <QCalendarWidget>
#include <QPointer>

class QLineEdit;
class QTimer;

namespace kx {

// A field for whole-day dates. Typing a readable date takes it at once; leaving the edit rewrites the
// text in the standard form or restores the last date. The calendar button opens a calendar on a dimmed
// backdrop over the window; a picked day closes it 30 ms later (never inside the calendar's own
// event) and takes the day, a click on the backdrop closes it unchanged. With AllowEmpty a clear button
// empties the date. A user change marks the page dirty and raises Changed; a date equal to the
// current one changes nothing. New fields show today. Main thread only.
class TKXDateField : public TKXField {
    Q_OBJECT
public:
    explicit TKXDateField(QWidget* parent = nullptr);
    ~TKXDateField() override;

    TDate Value() const { return FValue; }
    // KNoDate (or less) empties the date; no change event.
    void SetValue(TDate value);
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool allow);
    // Reads a date typed in the active language (TryParseDateText with today's date of the clock).
    static bool TryParseDate(const QString& text, TDate& date);

    QLineEdit* Edit() const { return FEdit; }
    TKXControl* CalendarButton() const { return FCalBtn; }
    TKXControl* ClearButton() const { return FClear; }
    // The backdrop and calendar while the calendar is open (also while it closes).
    TKXRectangle* Overlay() const { return FOverlay; }
    QCalendarWidget* Calendar() const { return FCal; }

    // Opens the calendar (nothing when it is open).
    void OpenCalendar();
    // Closes the calendar after the delay, taking its day when commit is set.
    void CloseCalendar(bool commit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValue();
    void UpdateClearButton();
    void SetDate(TDate date);
    void EditTextChange();
    void EditExitDate();
    void CalendarTimer();

    TDate FValue = KNoDate;
    QLineEdit* FEdit;
    TKXControl* FCalBtn;
    TKXControl* FClear;
    QPointer<TKXRectangle> FOverlay;
    QPointer<QCalendarWidget> FCal;
    QTimer* FCalTimer = nullptr;
    bool FCalCommit = false;
    bool FAllowEmpty = false;
    bool FUpdating = false;
};

} // namespace kx
