/*
 * Builds the kit's standard widgets from plain values: each builder creates a control in the given
 * parent, sets it up and hands it back for further changes such as alignment. No state is kept
 * between calls. The larger builders are put together from the smaller ones, so a change to Row,
 * Button or Text also shows in the empty-state card. The two list row builders share one template,
 * which looks at the rows already in the parent; lists must therefore be built from top to bottom
 * for their dividers to come out right.
 */
#include "ui/kit/KitBuilders.h"

#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/PaintedRow.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <algorithm>

namespace kx {

namespace {

// Shared by Row and Spacer, which give the same control under two names. The width is left alone,
// for the parent's layout or the caller to decide.
TKXControl* PlainLayout(QWidget* parent, double height) {
    auto* layout = new TKXControl(parent);
    layout->SetHeight(height);
    return layout;
}

} // namespace

TKXText* TKXKit::Text(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXText(parent);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

TKXControl* TKXKit::Row(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXControl* TKXKit::Spacer(QWidget* parent, double height) {
    return PlainLayout(parent, height);
}

TKXButton* TKXKit::Button(QWidget* parent, const QString& text, const TKXButtonStyle& style,
                          TKXNotifyEvent onClick, const QString& icon) {
    auto* button = new TKXButton(parent, text, style, icon);
    OnClick(button, button, std::move(onClick));
    return button;
}

// Creates the circle, title, text and button in that order. The circle and the button each sit in
// a row of their own, which gives a control of fixed size something to be centred in.
TKXCard* TKXKit::Empty(QWidget* parent, const QString& icon, const QString& title, const QString& text,
                       const QString& button, TKXNotifyEvent onClick, const QString& buttonIcon) {
    const TKXEmptyMetrics& metrics = TKXTheme::Empty;
    auto* card = new TKXCard(parent);
    card->SetPadding(TKXMargins(metrics.Padding));
    card->SetGap(metrics.Gap);

    TKXControl* iconRow = Row(card, metrics.Circle);
    auto* circle = new TKXRectangle(iconRow);
    circle->SetSize(metrics.Circle, metrics.Circle);
    // A corner radius of half the side turns the square into a circle.
    circle->SetRadius(metrics.Circle / 2);
    circle->SetFill(TKXTheme::AccentPale);
    circle->SetStroke(0);
    circle->SetHitTest(false);
    circle->SetAlign(alCenter);
    CreateIcon(circle, icon, TKXTheme::Accent, metrics.Glyph)->SetAlign(alCenter);

    Text(card, title, TKXTheme::EmptyTitle)->SetHAlign(taCenter);
    // A missing text gets no label at all, so the card does not hold an empty child.
    if (!text.isEmpty())
        Text(card, text, TKXTheme::BodyMuted)->SetHAlign(taCenter);
    // Without a caption there is no button, and onClick and buttonIcon are dropped unused.
    if (!button.isEmpty()) {
        TKXControl* buttonRow = Row(card, TKXTheme::ButtonHeight);
        Button(buttonRow, button, TKXTheme::PrimaryButton, std::move(onClick), buttonIcon)
            ->SetAlign(alCenter);
    }
    return card;
}

TKXStack* TKXKit::Stack(QWidget* parent, double gap) {
    auto* stack = new TKXStack(parent);
    stack->SetGap(gap);
    return stack;
}

TKXGrid* TKXKit::Grid(QWidget* parent, double minCol, TKXMaxColumns maxCols, double gap) {
    auto* grid = new TKXGrid(parent);
    // The setters up to EndUpdate belong to one update. The two calls must stay paired, so do not
    // add a return between them.
    grid->BeginUpdate();
    grid->SetMinColWidth(minCol);
    grid->SetMaxCols(maxCols.Count());
    grid->SetGap(gap);
    grid->EndUpdate();
    return grid;
}

TKXCard* TKXKit::Card(QWidget* parent, double padding, double gap) {
    auto* card = new TKXCard(parent);
    card->BeginUpdate();
    card->SetPadding(TKXMargins(padding));
    card->SetGap(gap);
    card->EndUpdate();
    return card;
}

TKXCard* TKXKit::ListCard(QWidget* parent) {
    // Card takes one number for all sides, so it is called with 0 and the theme's list padding
    // replaces that on the next line; of the two zeros just the gap lasts.
    TKXCard* card = Card(parent, 0, 0);
    card->SetPadding(TKXTheme::ListCardPadding);
    return card;
}

TKXControl* TKXKit::Section(QWidget* parent, const QString& title, const QString& link,
                            TKXNotifyEvent onLink) {
    TKXControl* row = Row(parent, TKXTheme::SectionHeight);
    // An empty link leaves the heading alone in the row, and onLink is then never bound.
    if (!link.isEmpty()) {
        auto* button = new TKXPressable(row);
        button->SetAlign(alRight);
        button->SetRadius(TKXTheme::SectionLinkRadius);
        // The width has to be set here because the label inside fills the button and does not size
        // it; the extra leaves room around the text.
        button->SetWidth(TextWidth(link, TKXTheme::Link) + TKXTheme::SectionLinkExtra);
        OnClick(button, button, std::move(onLink));
        auto* label = new TKXLabel(button);
        label->SetAlign(alClient);
        label->SetStyle(TKXTheme::Link);
        label->SetHAlign(taCenter);
        label->SetText(UiText(link));
    }
    auto* heading = new TKXLabel(row);
    // Takes the space the link leaves, and a title too long for it is cut by characters.
    heading->SetAlign(alClient);
    heading->SetStyle(TKXTheme::SectionTitle);
    heading->SetTrimming(ttCharacter);
    heading->SetText(UiText(title));
    return row;
}

namespace {

// Whether the parent already holds a list row: the divider separates a row from the one above, the
// first row of a list has none.
bool FollowsARow(QWidget* parent) {
    // A kit control may keep its children in another widget than itself, so the search goes
    // through ChildHost; any other widget is searched directly. A null parent ends with a null
    // host and the answer false.
    QWidget* host = parent;
    if (auto* control = qobject_cast<TKXControl*>(parent))
        host = control->ChildHost();
    return host && std::any_of(host->children().cbegin(), host->children().cend(), [](QObject* child) {
               // Both row kinds count, so a list that mixes them still gets its dividers. Other
               // children are passed over: a row that comes after a heading still gets a divider
               // if a row stands anywhere before that heading. Just direct children are looked at.
               return qobject_cast<TKXListRow*>(child) || qobject_cast<TKXPaintedListRow*>(child);
           });
}

template <class TRow>
TRow* MakeListRow(QWidget* parent, const QString& icon, QRgb iconBack, QRgb iconFore, const QString& title,
                  const QString& sub, const QString& value, const QString& valueSub, TKXNotifyEvent onClick,
                  bool chevron) {
    // Must be asked before the new row is created: the row becomes a child of the parent and would
    // find itself, giving the first row of a list a divider. As it stands, the first row gets
    // false and the second true.
    const bool follows = FollowsARow(parent);
    auto* row = new TRow(parent);
    row->SetDivider(follows);
    row->Setup(icon, iconBack, iconFore, title, sub, value, valueSub, chevron);
    // An empty handler is not bound at all, and the arrow cursor keeps the row from looking
    // clickable.
    if (onClick)
        OnClick(row, row, std::move(onClick));
    else
        row->setCursor(Qt::ArrowCursor);
    return row;
}

} // namespace

TKXListRow* TKXKit::ListRow(QWidget* parent, const QString& icon, QRgb iconBack, QRgb iconFore,
                            const QString& title, const QString& sub, const QString& value,
                            const QString& valueSub, TKXNotifyEvent onClick, bool chevron) {
    return MakeListRow<TKXListRow>(parent, icon, iconBack, iconFore, title, sub, value, valueSub,
                                   std::move(onClick), chevron);
}

TKXPaintedListRow* TKXKit::PaintedListRow(QWidget* parent, const QString& icon, QRgb iconBack, QRgb iconFore,
                                          const QString& title, const QString& sub, const QString& value,
                                          const QString& valueSub, TKXNotifyEvent onClick, bool chevron) {
    return MakeListRow<TKXPaintedListRow>(parent, icon, iconBack, iconFore, title, sub, value, valueSub,
                                          std::move(onClick), chevron);
}

TKXKpi* TKXKit::Kpi(QWidget* parent, const QString& caption, const QString& value, const QString& unit,
                    const QString& sub, QRgb subColor, bool dark) {
    auto* tile = new TKXKpi(parent);
    // Just the caption goes through UiText; value, unit and sub are handed on as they come.
    tile->Setup(UiText(caption), value, unit, sub, subColor, dark);
    return tile;
}

TKXRectangle* TKXKit::Badge(QWidget* parent, const QString& text, TKXDueStatus status) {
    // DueColors fills both colours, but the badge needs just the background from it: the label
    // below takes its colour from BadgeTextColor.
    QRgb back = 0, fore = 0;
    DueColors(status, back, fore);
    auto* badge = new TKXRectangle(parent);
    badge->SetStroke(0);
    badge->SetFill(back);
    badge->SetRadius(TKXTheme::BadgeRadius);
    badge->SetHitTest(false);
    // The label fills the badge and does not size it, so the width is measured from the text in
    // the same theme style the label uses, plus a fixed extra for the sides.
    badge->SetSize(TextWidth(text, TKXTheme::Badge) + TKXTheme::BadgeBuilderExtra, TKXTheme::BadgeHeight);
    auto* label = new TKXLabel(badge);
    label->SetAlign(alClient);
    label->SetStyle(TKXTheme::Badge.WithColor(BadgeTextColor(status)));
    label->SetHAlign(taCenter);
    label->SetText(UiText(text));
    return badge;
}

TKXPressable* TKXKit::IconButton(QWidget* parent, const QString& icon, TKXNotifyEvent onClick, QRgb fore,
                                 QRgb back, double size) {
    return NewIconButton(parent, icon, std::move(onClick), fore, back, size);
}

TKXTextField* TKXKit::TextField(QWidget* parent, const QString& caption, const QString& value) {
    auto* field = new TKXTextField(parent);
    field->SetCaption(caption);
    field->SetText(value);
    return field;
}

TKXNumberField* TKXKit::NumberField(QWidget* parent, const QString& caption, const QString& suffix,
                                    int decimals) {
    auto* field = new TKXNumberField(parent);
    field->SetCaption(caption);
    field->SetDecimals(decimals);
    field->SetSuffix(suffix);
    return field;
}

TKXMoneyField* TKXKit::MoneyField(QWidget* parent, const QString& caption, int decimals) {
    auto* field = new TKXMoneyField(parent);
    field->SetCaption(caption);
    field->SetDecimals(decimals);
    return field;
}

TKXDateField* TKXKit::DateField(QWidget* parent, const QString& caption, TDate value) {
    auto* field = new TKXDateField(parent);
    field->SetCaption(caption);
    field->SetValue(value);
    return field;
}

TKXChoiceField* TKXKit::ChoiceField(QWidget* parent, const QString& caption) {
    auto* field = new TKXChoiceField(parent);
    field->SetCaption(caption);
    return field;
}

TKXSwitchField* TKXKit::SwitchField(QWidget* parent, const QString& caption, const QString& hint,
                                    bool checked) {
    auto* field = new TKXSwitchField(parent);
    field->Setup(caption, hint);
    field->SetChecked(checked);
    return field;
}

TKXMemoField* TKXKit::MemoField(QWidget* parent, const QString& caption, const QString& value) {
    auto* field = new TKXMemoField(parent);
    field->SetCaption(caption);
    field->SetText(value);
    return field;
}

void TKXKit::DueColors(TKXDueStatus status, QRgb& back, QRgb& fore) {
    // The kx:: is needed: inside the class the plain name finds this member first, and the call
    // would recurse without end.
    kx::DueColors(status, back, fore);
}

QString TKXKit::VehicleIcon(const QString& vehicleTypeKey) {
    return VehicleIconFor(vehicleTypeKey);
}

} // namespace kx
