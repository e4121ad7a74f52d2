/*
 * Keeps one whole-day date in step with a line edit, a clear button and a pop-up calendar. Typed
 * text goes through EditTextChange on each edit and EditExitDate on focus loss, while the clear
 * button and the calendar end in SetDate; these paths can raise UserChanged, whereas SetValue only
 * redraws through ShowValue. The calendar closes in two steps: CloseCalendar hides the overlay and
 * starts a timer, then CalendarTimer reads the picked day, frees the overlay and commits. FOverlay
 * stays set between the two, which blocks a second opening.
 */
#include "ui/kit/DateField.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>

namespace kx {

namespace {

// Centres a button of that side in the box's content height.
TKXMargins CentredInBox(double side) {
    const double free =
        TKXTheme::FieldBoxHeight - TKXTheme::DateBoxPadding.Top - TKXTheme::DateBoxPadding.Bottom;
    // Half of the leftover goes above and half below: 30 free units and a side of 20 give 5 each.
    // A side larger than the free height gives 0 instead of a negative margin.
    const double gap = std::max(0.0, (free - side) / 2);
    return TKXMargins(0, gap, 0, gap);
}

// name() yields the #rrggbb form that style sheets read; the alpha part is dropped.
QString ColorName(QRgb color) {
    return QColor::fromRgba(color).name();
}

// A pictogram of the icon table as a picture, for a platform control that takes icons.
QPixmap IconPixmap(const QString& name, QRgb color, double size) {
    // A stack object that is not shown and only lends its painting to the pixmap, so size, name
    // and colour must be set before render runs.
    TKXIcon icon;
    icon.SetSize(size, size);
    icon.SetIcon(name);
    icon.SetColor(color);
    QPixmap pixmap(QSize(static_cast<int>(size), static_cast<int>(size)));
    // A new QPixmap has undefined pixels, so it is cleared before the icon is drawn over it.
    pixmap.fill(Qt::transparent);
    icon.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return pixmap;
}

void StyleCalendar(QCalendarWidget* calendar) {
    calendar->setFirstDayOfWeek(IsEnglish() ? Qt::Sunday : Qt::Monday);
    calendar->setLocale(CurrentFormatSettings().Locale);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setFont(TKXTheme::Font(TKXTheme::Body));
    // Starting from the calendar's own palette keeps the roles not listed here as they were.
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Base, QColor::fromRgba(TKXTheme::Surface));
    palette.setColor(QPalette::Window, QColor::fromRgba(TKXTheme::Surface));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(TKXTheme::AccentPale));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(TKXTheme::Action));
    palette.setColor(QPalette::HighlightedText, QColor::fromRgba(TKXTheme::Brand));
    palette.setColor(QPalette::Text, QColor::fromRgba(TKXTheme::Text));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TKXTheme::Text));
    palette.setColor(QPalette::Button, QColor::fromRgba(TKXTheme::Surface));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(TKXTheme::Brand));
    calendar->setPalette(palette);
    // Weekends in the body colour: red would read as an error in this palette.
    QTextCharFormat weekend = calendar->weekdayTextFormat(Qt::Monday);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // The month bar on white with the brand colour, the kit's chevrons, and no menu arrows.
    calendar->setStyleSheet(
        QStringLiteral("#qt_calendar_navigationbar { background-color: %1; }"
                       "#qt_calendar_navigationbar QToolButton { color: %2; font-weight: bold;"
                       " background: transparent; border: none; padding: 4px; }"
                       "#qt_calendar_navigationbar QToolButton::menu-indicator { image: none;"
                       " width: 0px; }"
                       "QAbstractItemView { selection-background-color: %3;"
                       " selection-color: %2; }")
            .arg(ColorName(TKXTheme::Surface), ColorName(TKXTheme::Brand), ColorName(TKXTheme::Action)));
    // Object names that Qt gives the arrow buttons inside its calendar. They are Qt internals, so
    // a lookup that finds nothing is skipped rather than dereferenced.
    const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "chevron_left"},
                                                          {"qt_calendar_nextmonth", "chevron_right"}};
    for (const auto& [button, icon] : arrows) {
        if (auto* tool = calendar->findChild<QToolButton*>(QLatin1String(button)))
            tool->setIcon(IconPixmap(QLatin1String(icon), TKXTheme::Brand, 20));
    }
}

} // namespace

TKXDateField::TKXDateField(QWidget* parent) : TKXField(parent) {
    Box()->SetPadding(TKXTheme::DateBoxPadding);
    FCalBtn = NewIconButton(
        Box(), QStringLiteral("calendar"), [this](QObject*) { OpenCalendar(); }, TKXTheme::Accent, 0,
        TKXTheme::DateCalendarButton);
    FCalBtn->SetAlign(alRight);
    FCalBtn->SetMargins(CentredInBox(TKXTheme::DateCalendarButton));
    FClear = NewIconButton(
        Box(), QStringLiteral("close"), [this](QObject*) { SetDate(KNoDate); }, TKXTheme::TextMuted, 0,
        TKXTheme::DateClearButton);
    FClear->SetAlign(alRight);
    FClear->SetMargins(CentredInBox(TKXTheme::DateClearButton));
    FClear->SetVisible(false);

    FEdit = new QLineEdit(Box());
    FEdit->setFrame(false);
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgba(TKXTheme::FieldInput.Color));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(TKXTheme::TextMuted));
    FEdit->setPalette(palette);
    FEdit->setFont(TKXTheme::Font(TKXTheme::FieldInput));
    FEdit->setInputMethodHints(Qt::ImhPreferNumbers);
    SetDock(FEdit, alClient);
    FEdit->show();
    WatchFocus(FEdit);
    Listen(FEdit, &QLineEdit::textEdited, this, [this](QObject*) { EditTextChange(); });
    // Written straight to the member rather than through SetDate, so creating a field does not
    // count as a user change.
    FValue = TKXClock::Today();
    ShowValue();
}

// FOverlay is a QPointer, so it is already null here if the window destroyed the backdrop first.
TKXDateField::~TKXDateField() {
    // The backdrop lives on the window, which outlives the field.
    if (FOverlay)
        FOverlay->deleteLater();
}

void TKXDateField::SetValue(TDate value) {
    // Zero and negative values collapse to KNoDate, so the rest of the class can test for a date
    // with FValue > 0.
    FValue = value <= 0 ? KNoDate : value;
    ShowValue();
}

void TKXDateField::SetAllowEmpty(bool allow) {
    FAllowEmpty = allow;
    UpdateClearButton();
}

bool TKXDateField::TryParseDate(const QString& text, TDate& date) {
    return TryParseDateText(text, CurrentFormatSettings(), TKXClock::Today(), date);
}

void TKXDateField::ShowValue() {
    // EditTextChange returns at once while this is set, so text written here is not read back as
    // typing.
    FUpdating = true;
    FEdit->setText(ShortDateText(FValue, CurrentFormatSettings()));
    FUpdating = false;
    FEdit->setPlaceholderText(FValue <= 0 ? QString(QChar(KEmptyValueMark)) : QString());
    UpdateClearButton();
}

void TKXDateField::UpdateClearButton() {
    // The button needs both conditions, so each change of FAllowEmpty or FValue has to be followed
    // by this call.
    FClear->SetVisible(FAllowEmpty && FValue > 0);
}

// Takes a date chosen by the user. An equal date still rewrites the text, which turns a loosely
// typed form into the standard one, but raises no change.
void TKXDateField::SetDate(TDate date) {
    date = std::max(KNoDate, date);
    if (date == FValue) {
        ShowValue();
        return;
    }
    // The value and the text are updated before UserChanged, so a Changed handler reads the new
    // date.
    FValue = date;
    ShowValue();
    UserChanged();
}

// Follows the typing without touching the text, so the cursor and half-typed input are left alone.
// Text that cannot be read keeps the last date in FValue until the edit is left.
void TKXDateField::EditTextChange() {
    if (FUpdating)
        return;
    TDate date = KNoDate;
    if (TryParseDate(FEdit->text(), date)) {
        if (date == FValue)
            return;
        FValue = date; // the text stays as typed until the edit is left
        UpdateClearButton();
        UserChanged();
    } else if (FEdit->text().trimmed().isEmpty() && FAllowEmpty && FValue > 0) {
        // Reached for blank text only when emptying is allowed and a date is set, so further
        // blanks raise no second change.
        FValue = KNoDate;
        UpdateClearButton();
        UserChanged();
    }
}

// Settles the text when the edit loses focus. A readable date was normally taken while typing, so
// SetDate then just rewrites it; unreadable text, or blank text where a date is needed, falls back
// to FValue.
void TKXDateField::EditExitDate() {
    const QString text = FEdit->text().trimmed();
    TDate date = KNoDate;
    if (!text.isEmpty() && TryParseDate(text, date))
        SetDate(date);
    else if (text.isEmpty() && FAllowEmpty)
        SetDate(KNoDate);
    else
        ShowValue();
}

bool TKXDateField::eventFilter(QObject* watched, QEvent* event) {
    // The base class updates the focus border first. Its result is returned unchanged, so handling
    // the date here does not swallow the event.
    const bool result = TKXField::eventFilter(watched, event);
    if (watched == FEdit && event->type() == QEvent::FocusOut)
        RunGuarded(this, "date field", [this] { EditExitDate(); });
    return result;
}

void TKXDateField::OpenCalendar() {
    if (FOverlay)
        return;
    QWidget* form = window();
    auto* backdrop = new TKXRectangle(form);
    backdrop->SetFill(TKXTheme::Scrim);
    backdrop->SetStroke(0);
    backdrop->SetHitTest(true);
    backdrop->SetBounds(QRectF(QPointF(0, 0), QSizeF(form->size())));
    backdrop->SetAlign(alContents);
    OnClick(backdrop, this, [this](QObject*) { CloseCalendar(false); });

    auto* panel = new TKXRectangle(backdrop);
    panel->SetSize(TKXTheme::CalendarWidth, TKXTheme::CalendarHeight);
    panel->SetAlign(alCenter);
    panel->SetFill(TKXTheme::Surface);
    panel->SetStroke(0);
    panel->SetRadius(TKXTheme::Overlay.PanelRadius);
    panel->SetPadding(TKXMargins(TKXTheme::CalendarPadding));
    panel->SetHitTest(true); // a click on its margin does not reach the backdrop

    auto* calendar = new QCalendarWidget(panel);
    StyleCalendar(calendar);
    // An empty field opens on today, but that day is taken only if the user picks it.
    calendar->setSelectedDate(ToQDate(FValue > 0 ? FValue : TKXClock::Today()));
    SetDock(calendar, alClient);
    calendar->show();
    // Qt emits clicked for a mouse click and activated for Enter or a double click. Both may
    // arrive for one pick; the second call merely restarts the close timer.
    Listen(calendar, &QCalendarWidget::clicked, this, [this](QObject*) { CloseCalendar(true); });
    Listen(calendar, &QCalendarWidget::activated, this, [this](QObject*) { CloseCalendar(true); });
    FOverlay = backdrop;
    FCal = calendar;
    backdrop->show();
    backdrop->raise();
    backdrop->Realign();
}

void TKXDateField::CloseCalendar(bool commit) {
    // The latest call decides: a later CloseCalendar within the delay replaces the earlier choice.
    FCalCommit = commit;
    // Created on first use and then reused, so the timeout is connected only once.
    if (!FCalTimer) {
        FCalTimer = new QTimer(this);
        FCalTimer->setInterval(TKXTheme::CalendarCloseDelayMs);
        FCalTimer->setSingleShot(true);
        Listen(FCalTimer, &QTimer::timeout, this, [this](QObject*) { CalendarTimer(); });
    }
    // Hidden at once but not freed, because this call may come from a signal of the calendar
    // inside it.
    if (FOverlay)
        FOverlay->SetVisible(false);
    FCalTimer->stop();
    FCalTimer->start();
}

void TKXDateField::CalendarTimer() {
    FCalTimer->stop();
    // The day must be read before the overlay is released, since the calendar is its descendant. A
    // calendar that is already gone gives KNoDate, which is not committed.
    const TDate day = FCal ? FromQDate(FCal->selectedDate()) : KNoDate;
    FCal = nullptr;
    FreeControlLater(FOverlay);
    FOverlay = nullptr;
    // Runs last, with FOverlay already null, so a Changed handler may open the calendar again.
    if (FCalCommit && day > 0)
        SetDate(day);
}

} // namespace kx
