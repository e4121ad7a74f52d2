/*
 * Builds the captioned input fields on a shared base that stacks a caption, a bordered box and an
 * error line; the subclasses put their editor into the box. User input ends in UserChanged, which
 * marks the edit, clears the error and emits Changed, while the setters for text, values and keys
 * stay silent. Error state drives both the border and the height, so SetError refreshes the two
 * together. The toggle and the switch field stand outside that base and report their clicks
 * through signals of their own.
 */
#include "ui/kit/Fields.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace kx {

// Makes an editor see-through so that the fill of the box around it shows. The macOS focus ring is
// turned off because UpdateBorder already marks the focus on the box.
void StyleInput(QWidget* input, const TKXTextStyle& style) {
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, QColor::fromRgba(style.Color));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(TKXTheme::TextMuted));
    input->setPalette(palette);
    input->setFont(TKXTheme::Font(style));
    input->setAutoFillBackground(false);
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
}

namespace {

TKXLabel* FieldLabel(QWidget* parent, const TKXTextStyle& style, double height) {
    auto* label = new TKXLabel(parent);
    label->SetAlign(alTop);
    label->SetHeight(height);
    label->SetStyle(style);
    return label;
}

} // namespace

// ---- TKXField ----

TKXField::TKXField(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    FCaption = FieldLabel(this, TKXTheme::FieldCaption, TKXTheme::FieldCaptionHeight);
    FBox = new TKXRectangle(this);
    FBox->SetAlign(alTop);
    FBox->SetHeight(TKXTheme::FieldBoxHeight);
    FBox->SetFill(TKXTheme::Surface);
    FBox->SetStroke(TKXTheme::InputBorder);
    FBox->SetStrokeThickness(TKXTheme::FieldBorder);
    FBox->SetRadius(TKXTheme::FieldBoxRadius);
    FBox->SetPadding(TKXTheme::FieldBoxPadding);
    FError = FieldLabel(this, TKXTheme::FieldError, TKXTheme::FieldErrorMinHeight);
    FError->SetWordWrap(true);
    FError->SetVAlign(taLeading);
    FError->SetVisible(false);
    // No error is shown yet, so the width of 0 has no effect on this height.
    SetInitialSize(0, HeightForWidth(0));
}

void TKXField::SetCaption(const QString& text) {
    // The text is kept as given, apart from the label, so SetRequired can rebuild the caption from
    // the same source each time.
    FCaptionText = text;
    UpdateCaption();
}

void TKXField::SetRequired(bool required) {
    FRequired = required;
    UpdateCaption();
}

void TKXField::UpdateCaption() {
    FCaption->SetText(FieldCaptionText(UiText(FCaptionText), FRequired));
}

// Empty text removes the error. The label's visibility must change first, because UpdateBorder and
// UpdateHeight both ask ErrorShown.
void TKXField::SetError(const QString& text) {
    FError->SetText(text);
    FError->SetVisible(!text.isEmpty());
    UpdateBorder(FFocused);
    UpdateHeight();
}

QString TKXField::Error() const {
    return FError->Text();
}

bool TKXField::ErrorShown() const {
    // The visibility of the label is the error state itself; there is no separate flag to keep in
    // step.
    return FError->Visible();
}

// The error text is measured 4 narrower than the field but at no less than 40: a width of 200
// measures at 196, a width of 0 at 40. UpdateHeight and DoResized use the same formula, and the
// three must agree or the label will not fit the room reserved for it.
double TKXField::HeightForWidth(double width) {
    const double errorText =
        ErrorShown() ? TextHeight(FError->Text(), TKXTheme::FieldError, std::max(40.0, width - 4)) : 0;
    return FieldHeight(FCaption->Height(), FBox->Height(), ErrorShown(), errorText);
}

// Sizes the error label first, then the field around it, and sets the height only when
// HeightChanged reports a difference.
void TKXField::UpdateHeight() {
    if (ErrorShown()) {
        FError->SetHeight(FieldErrorLineHeight(
            TextHeight(FError->Text(), TKXTheme::FieldError, std::max(40.0, Width() - 4))));
    }
    const double wanted = HeightForWidth(Width());
    if (HeightChanged(Height(), wanted))
        SetHeight(wanted); // the parent hears of it through the size change
}

// A new width can wrap the error text differently, so the label is measured again. The field's own
// height is not set here.
void TKXField::DoResized() {
    if (ErrorShown()) {
        FError->SetHeight(FieldErrorLineHeight(
            TextHeight(FError->Text(), TKXTheme::FieldError, std::max(40.0, Width() - 4))));
    }
}

// An error wins over focus: the box keeps the error colour and the normal thickness even while its
// input is focused.
void TKXField::UpdateBorder(bool focused) {
    if (ErrorShown()) {
        FBox->SetStroke(TKXTheme::ErrorBorder);
        FBox->SetStrokeThickness(TKXTheme::FieldBorder);
    } else if (focused) {
        FBox->SetStroke(TKXTheme::Accent);
        FBox->SetStrokeThickness(TKXTheme::FieldFocusBorder);
    } else {
        FBox->SetStroke(TKXTheme::InputBorder);
        FBox->SetStrokeThickness(TKXTheme::FieldBorder);
    }
}

// Routes the input's events through eventFilter, which is how the box learns of the focus. A
// subclass must call this for its editor, or the border will not react.
void TKXField::WatchFocus(QWidget* input) {
    input->installEventFilter(this);
}

bool TKXField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Remembered so that SetError can restore the right border when an error comes or goes
        // while the input has the focus.
        FFocused = event->type() == QEvent::FocusIn;
        UpdateBorder(FFocused);
    }
    return TKXControl::eventFilter(watched, event);
}

// The old error is cleared before Changed is emitted, so an error that a Changed handler sets
// stays visible.
void TKXField::UserChanged() {
    MarkEdited(this);
    if (ErrorShown())
        SetError(QString());
    emit Changed();
}

// ---- TKXTextField ----

TKXTextField::TKXTextField(QWidget* parent) : TKXField(parent) {
    FSuffix = new TKXLabel(Box());
    FSuffix->SetAlign(alRight);
    FSuffix->SetWidth(10);
    FSuffix->SetStyle(TKXTheme::FieldSuffix);
    FSuffix->SetHAlign(taTrailing);
    FSuffix->SetVisible(false);

    FEdit = new QLineEdit(Box());
    FEdit->setFrame(false);
    StyleInput(FEdit, TKXTheme::FieldInput);
    SetDock(FEdit, alClient);
    FEdit->show();
    WatchFocus(FEdit);
    // textEdited comes from the user only: text set by code never counts as an edit.
    Listen(FEdit, &QLineEdit::textEdited, this, [this](QObject*) { UserChanged(); });
}

QString TKXTextField::Text() const {
    // Surrounding blanks are cut, so text of blanks alone counts as empty in the number and money
    // fields too.
    return FEdit->text().trimmed();
}

void TKXTextField::SetText(const QString& text) {
    FEdit->setText(text);
}

void TKXTextField::SetSuffix(const QString& text) {
    FSuffix->SetText(text);
    FSuffix->SetVisible(!text.isEmpty());
    // The label has a fixed width, so it must be measured again for each suffix.
    FSuffix->SetWidth(TextWidth(text, TKXTheme::FieldSuffix) + TKXTheme::FieldSuffixExtra);
}

// ---- TKXNumberField ----

TKXNumberField::TKXNumberField(QWidget* parent) : TKXTextField(parent) {
    Edit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

bool TKXNumberField::IsEmpty() const {
    return Text().isEmpty();
}

// Empty text counts as valid, so a caller that needs a number has to ask IsEmpty as well.
bool TKXNumberField::IsValid() const {
    double value = 0;
    return IsEmpty() || TryParseAmount(Text(), value);
}

// Reports a negative number only where it is not allowed: "-5" gives true with FAllowNegative off
// and false with it on. Unreadable text gives false.
bool TKXNumberField::IsNegative() const {
    double value = 0;
    return !FAllowNegative && TryParseAmount(Text(), value) && value < 0;
}

void TKXNumberField::Clear() {
    Edit()->clear();
}

// Empty and unreadable text both read as 0; IsEmpty and IsValid tell these apart from a typed
// zero.
double TKXNumberField::Value() const {
    double value = 0;
    return TryParseAmount(Text(), value) ? value : 0;
}

void TKXNumberField::SetValue(double value) {
    SetText(NumberFieldText(value, FDecimals, FGrouping, CurrentFormatSettings()));
}

// ---- TKXMoneyField ----

TKXMoneyField::TKXMoneyField(QWidget* parent) : TKXTextField(parent) {
    Edit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    SetSuffix(QStringLiteral("€"));
}

// Brings the typed text into the form TryParseMoney is given. Validity, sign and value all read
// through it, so they judge the same string.
QString TKXMoneyField::Normalised() const {
    return MoneyInputText(Text(), FDecimals, IsEnglish());
}

bool TKXMoneyField::IsEmpty() const {
    return Text().isEmpty();
}

bool TKXMoneyField::IsValid() const {
    Currency amount;
    return IsEmpty() || TryParseMoney(Normalised(), amount);
}

bool TKXMoneyField::IsNegative() const {
    Currency amount;
    return !FAllowNegative && TryParseMoney(Normalised(), amount) && amount < Currency();
}

// As in the number field, a zero amount may also mean empty or unreadable text.
Currency TKXMoneyField::Value() const {
    Currency amount;
    return TryParseMoney(Normalised(), amount) ? amount : Currency();
}

void TKXMoneyField::SetValue(Currency value) {
    SetText(NumberFieldText(value.ToDouble(), FDecimals, true, CurrentFormatSettings()));
}

// ---- TKXMemoField ----

TKXMemoField::TKXMemoField(QWidget* parent) : TKXField(parent) {
    Box()->SetHeight(TKXTheme::MemoBoxHeight);
    Box()->SetPadding(TKXTheme::MemoBoxPadding);
    FMemo = new QPlainTextEdit(Box());
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleInput(FMemo, TKXTheme::MemoInput);
    // The editor is a scroll area that paints its text on the viewport, a widget of its own, so
    // both need the transparent style.
    StyleInput(FMemo->viewport(), TKXTheme::MemoInput);
    SetDock(FMemo, alClient);
    FMemo->show();
    WatchFocus(FMemo);
    // A plain text edit has no signal for user edits only; text set through SetText is muted here.
    Listen(FMemo, &QPlainTextEdit::textChanged, this, [this](QObject*) {
        if (!FUpdating)
            UserChanged();
    });
    // The base constructor sized the field for the standard box height; the memo box set above
    // needs a new total.
    UpdateHeight();
}

QString TKXMemoField::Text() const {
    return FMemo->toPlainText().trimmed();
}

void TKXMemoField::SetText(const QString& text) {
    // setPlainText emits textChanged before it returns, so the flag has to be up around the call
    // or filling the memo would count as a user edit.
    FUpdating = true;
    FMemo->setPlainText(text);
    FUpdating = false;
}

// ---- TKXChoiceField ----

TKXChoiceField::TKXChoiceField(QWidget* parent)
    : TKXField(parent), FEmptyText(QString(QChar(KEmptyValueMark))) {
    FButton = new TKXPressable(Box());
    FButton->SetAlign(alContents);
    FButton->SetRadius(TKXTheme::FieldBoxRadius);
    FButton->SetPadding(TKXTheme::FieldBoxPadding);
    TKXIcon* chevron =
        CreateIcon(FButton, QStringLiteral("chevron_down"), TKXTheme::TextMuted, TKXTheme::ChoiceChevron);
    chevron->SetAlign(alRight);
    FLabel = new TKXLabel(FButton);
    FLabel->SetAlign(alClient);
    FLabel->SetStyle(TKXTheme::FieldInput);
    FLabel->SetTrimming(ttCharacter);
    OnClick(FButton, this, [this](QObject*) { ButtonClick(); });
    UpdateLabel();
}

// FKey is kept, so refilling the list with an item of the same key shows that choice again.
void TKXChoiceField::ClearItems() {
    FItems.clear();
    UpdateLabel();
}

void TKXChoiceField::AddItem(const QString& key, const QString& text, int level, const QString& icon) {
    FItems.push_back(TKXChoiceItem{key, text, level, icon});
    UpdateLabel();
}

void TKXChoiceField::SetItems(std::vector<TKXChoiceItem> items) {
    FItems = std::move(items);
    UpdateLabel();
}

// The first item with the key wins when keys repeat. An unknown key gives an empty string, which
// UpdateLabel shows as the empty text although FKey still holds the key.
QString TKXChoiceField::KeyText() const {
    for (const TKXChoiceItem& item : FItems) {
        if (item.Key == FKey)
            return item.Text;
    }
    return QString();
}

void TKXChoiceField::SetKey(const QString& key) {
    FKey = key;
    UpdateLabel();
}

void TKXChoiceField::SetEmptyText(const QString& text) {
    FEmptyText = text;
    UpdateLabel();
}

// Must follow each change of the items, the key or the empty text, since the label is not computed
// on demand.
void TKXChoiceField::UpdateLabel() {
    const QString text = KeyText();
    FLabel->SetText(text.isEmpty() ? FEmptyText : UiText(text));
    FLabel->SetColor(text.isEmpty() ? TKXTheme::TextMuted : TKXTheme::Text);
}

std::vector<TKXChoiceItem> TKXChoiceField::PickerItems() const {
    std::vector<TKXChoiceItem> items;
    // The extra first entry carries an empty key, so picking it clears the choice through the
    // ordinary SetKey path.
    if (FAllowEmpty)
        items.push_back(TKXChoiceItem{QString(), FEmptyText, 0, QString()});
    items.insert(items.end(), FItems.begin(), FItems.end());
    return items;
}

QString TKXChoiceField::PickerTitle() const {
    return MeasuredTitle(CaptionLabel()->Text());
}

void TKXChoiceField::ButtonClick() {
    IKXKitHost* host = KitHost();
    if (!host)
        return;
    // The callback may run after this field is gone, so it holds a QPointer, which turns null,
    // rather than a bare this.
    QPointer<TKXChoiceField> self(this);
    host->ShowPicker(this, PickerTitle(), PickerItems(), FKey, [self](const QString& key) {
        if (!self)
            return; // the page was rebuilt or closed while the list was open
        RunGuarded(self, "choice", [&] {
            // The key is stored before UserChanged, so Changed handlers see the new choice.
            // Picking the current key again also raises Changed, as nothing compares the two.
            self->SetKey(key);
            self->UserChanged();
        });
    });
}

// ---- TKXToggle ----

TKXToggle::TKXToggle(QWidget* parent) : TKXControl(parent) {
    SetInitialSize(TKXTheme::ToggleWidth, TKXTheme::ToggleHeight);
    SetHitTest(true);
    setCursor(Qt::PointingHandCursor);
    // Only a click emits Switched; SetChecked just repaints, so code can set the state without a
    // signal coming back.
    Listen(this, &TKXControl::Clicked, this, [this](QObject*) {
        SetChecked(!FChecked);
        emit Switched();
    });
}

void TKXToggle::SetChecked(bool checked) {
    FChecked = checked;
    update();
}

void TKXToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double h = Height();
    // The track is centred vertically: a height of 52 puts its top at 12. The radius of 14 below
    // is half its height, which makes the ends round.
    const QRectF track(0, (h - 28) / 2, 48, 28);
    DrawRoundedBox(painter, track, TKXCornerRadii(14), FChecked ? TKXTheme::Action : TKXTheme::InputBorder, 0,
                   0);
    // The knob is 22 wide and keeps a gap of 3 on either side: switched off it starts at 3,
    // switched on at 48 - 25 = 23 and so ends at 45.
    const double x = FChecked ? track.right() - 25 : track.left() + 3;
    const QRectF knob(x, track.top() + 3, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(TKXTheme::Surface));
    painter.drawEllipse(knob);
    if (FChecked) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(TKXTheme::Brand), 1.6));
        // The ring shares the knob's centre: 7 + 4 across equals the knob's radius of 11, and 10 +
        // 4 down equals 3 + 11.
        painter.drawEllipse(QRectF(x + 7, track.top() + 10, 8, 8));
    }
}

// ---- TKXSwitchField ----

TKXSwitchField::TKXSwitchField(QWidget* parent) : TKXControl(parent) {
    SetInitialSize(0, 52);
    FSwitch = new TKXToggle(this);
    FSwitch->SetAlign(alRight);
    FSwitch->SetMargins(TKXMargins(8, 0, 0, 0));
    Listen(FSwitch, &TKXToggle::Switched, this, [this](QObject* sender) { ToggleClick(sender); });
    SetHitTest(true);
    setCursor(Qt::PointingHandCursor);
    // The whole row acts as a switch; clicks on it and on the toggle meet in ToggleClick, which
    // tells them apart by the sender.
    OnClick(this, this, [this](QObject* sender) { ToggleClick(sender); });
    auto* body = new TKXControl(this);
    body->SetAlign(alClient);
    FLabel = FieldLabel(body, TKXTheme::BodyStrong, TKXTheme::SwitchLabelHeight);
    FLabel->SetMargins(TKXMargins(0, 4, 0, 0));
    FHint = FieldLabel(body, TKXTheme::Caption, 20);
    FHint->SetWordWrap(true);
    FHint->SetVAlign(taLeading);
}

void TKXSwitchField::Setup(const QString& caption, const QString& hint) {
    FLabel->SetText(UiText(caption));
    FHint->SetText(UiText(hint));
    FHint->SetVisible(!hint.isEmpty());
    FLabel->SetMargins(TKXMargins(0, hint.isEmpty() ? 10 : 4, 0, 0));
    // With a hint the height is worked out for at least 300 units, because a field not laid out
    // yet may have almost no width and would wrap the hint into far too many lines.
    SetHeight(HeightForWidth(hint.isEmpty() ? Width() : std::max(Width(), 300.0)));
    DoResized();
}

bool TKXSwitchField::Checked() const {
    return FSwitch->IsChecked();
}

void TKXSwitchField::SetChecked(bool checked) {
    FSwitch->SetChecked(checked);
}

// The hint is measured 62 narrower than the field but at no less than 60: a width of 300 measures
// at 238, a width of 100 at 60.
double TKXSwitchField::HeightForWidth(double width) {
    const bool hasHint = FHint->Visible() && !FHint->Text().isEmpty();
    const double text =
        hasHint ? TextHeight(FHint->Text(), TKXTheme::Caption, std::max(60.0, width - 62)) : 0;
    return SwitchFieldHeight(hasHint, text);
}

// The hint's height follows from the field height for the current width, so the two stay
// consistent when a new width changes the wrapping.
void TKXSwitchField::DoResized() {
    if (FHint->Visible())
        FHint->SetHeight(HeightForWidth(std::max(Width(), 1.0)) - 32);
}

// The toggle has already flipped itself by the time Switched arrives, so only a click on the row
// flips it here; doing it for both would undo the user's click. SetChecked emits no Switched, so
// either way Changed is raised once.
void TKXSwitchField::ToggleClick(QObject* sender) {
    if (sender == this)
        FSwitch->SetChecked(!FSwitch->IsChecked()); // a click beside the switch
    MarkEdited(this);
    emit Changed();
}

} // namespace kx
