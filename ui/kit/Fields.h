#pragma once
// The captioned form fields of the editor pages: the field base with caption, input box, error line,
// focus ring and change event, and the text, number, money, memo, choice and switch fields on it.

#include "ui/kit/KitHost.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"

#include <QPointer>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace kx {

class Currency; // core/Money.h (kept out of this header: moc cannot read <compare>)
class TKXIcon;
class TKXPressable;

// Attach a handler to the change event of a field, a switch field or a chip strip: it runs after every
// change the user makes (never after a value set by code), through the guarded edge, with the field as
// sender.
template <class TSender>
QMetaObject::Connection OnChange(TSender* sender, QObject* context, TKXNotifyEvent handler) {
    return Listen(sender, &TSender::Changed, context, std::move(handler));
}

// Makes an input borderless and transparent in a text style, for a box of the kit around it.
void StyleInput(QWidget* input, const TKXTextStyle& style);

// A caption line, a rounded white input box and an error line under it; its height follows from
// those (70 without an error). A user change marks the page dirty, clears a shown error and raises
// Changed. The field itself takes no hits. A child of its parent; main thread only.
class TKXField : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXField(QWidget* parent = nullptr);

    // The caption as given (shown with " *" when required).
    QString Caption() const { return FCaptionText; }
    void SetCaption(const QString& text);
    // The name a message that stands alone (a toast) gives the field: the one SetName gave, else the
    // caption. A caption that reads only beside the field before it ("oder alle") gets a name of its own.
    QString Name() const { return FName.isEmpty() ? FCaptionText : FName; }
    void SetName(const QString& text) { FName = text; }
    void SetRequired(bool required);
    // Shows the error line with the text (wrapped) and the error border; an empty text clears both.
    void SetError(const QString& text);
    QString Error() const;
    bool ErrorShown() const;
    double HeightForWidth(double width) override;

    TKXRectangle* Box() const { return FBox; }
    TKXLabel* CaptionLabel() const { return FCaption; }
    TKXLabel* ErrorLabel() const { return FError; }

    // The common handling of a user change: marks the page dirty, clears a shown error, raises Changed.
    void UserChanged();

signals:
    void Changed();

protected:
    // Routes focus changes of an input (edit or memo) to the focus ring.
    void WatchFocus(QWidget* input);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void UpdateHeight();
    void DoResized() override;

private:
    void UpdateCaption();
    void UpdateBorder(bool focused);

    TKXLabel* FCaption;
    TKXRectangle* FBox;
    TKXLabel* FError;
    QString FCaptionText;
    QString FName;
    bool FRequired = false;
    bool FFocused = false;
};

// A single-line text input with an optional unit suffix on the right. Text reads trimmed.
class TKXTextField : public TKXField {
    Q_OBJECT
public:
    explicit TKXTextField(QWidget* parent = nullptr);

    QString Text() const;
    // Sets the text without a change event.
    void SetText(const QString& text);
    void SetSuffix(const QString& text);
    QLineEdit* Edit() const { return FEdit; }
    TKXLabel* SuffixLabel() const { return FSuffix; }

private:
    TKXLabel* FSuffix;
    QLineEdit* FEdit;
};

// A number input, right-aligned, shown in the active language with Decimals decimals (grouped) or at
// most Decimals decimals (ungrouped). 0 shows as an empty input; an unreadable text reads as 0.
// Takes no value below 0 unless AllowNegative is set (a position in degrees): IsNegative says so.
class TKXNumberField : public TKXTextField {
    Q_OBJECT
public:
    explicit TKXNumberField(QWidget* parent = nullptr);

    bool IsEmpty() const;
    // Empty or readable as a number.
    bool IsValid() const;
    // Readable as a number below 0 while the field takes none.
    bool IsNegative() const;
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool allow) { FAllowNegative = allow; }
    void Clear();
    double Value() const;
    void SetValue(double value); // no change event
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals) { FDecimals = decimals; }
    bool Grouping() const { return FGrouping; }
    void SetGrouping(bool grouping) { FGrouping = grouping; }

private:
    int FDecimals = 0;
    bool FGrouping = true;
    bool FAllowNegative = false;
};

// A money input in euros, right-aligned with the suffix "€". With more than two decimals a single
// point is a decimal mark in German too (a fuel price "1.799"). Takes no amount below 0 unless
// AllowNegative is set: IsNegative says so.
class TKXMoneyField : public TKXTextField {
    Q_OBJECT
public:
    explicit TKXMoneyField(QWidget* parent = nullptr);

    bool IsEmpty() const;
    bool IsValid() const;
    // Readable as an amount below 0 while the field takes none.
    bool IsNegative() const;
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool allow) { FAllowNegative = allow; }
    Currency Value() const;
    void SetValue(Currency value); // no change event; 0 shows as an empty input
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals) { FDecimals = decimals; }

private:
    QString Normalised() const;
    int FDecimals = 2;
    bool FAllowNegative = false;
};

// A multi-line text input in a 96-high box. Text reads trimmed.
class TKXMemoField : public TKXField {
    Q_OBJECT
public:
    explicit TKXMemoField(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text); // no change event
    QPlainTextEdit* Memo() const { return FMemo; }

private:
    QPlainTextEdit* FMemo;
    bool FUpdating = false;
};

// A choice among items: the box shows the chosen item's text (or EmptyText in the muted colour) and
// opens the shell's searchable picker when clicked; a choice marks the page dirty and raises Changed.
// Clicks outside a page with a shell are ignored.
class TKXChoiceField : public TKXField {
    Q_OBJECT
public:
    explicit TKXChoiceField(QWidget* parent = nullptr);

    void ClearItems();
    void AddItem(const QString& key, const QString& text, int level = 0, const QString& icon = {});
    // Replaces the items (a catalog's: LoadCatalogChoices in ui/CatalogChoices.h). The chosen key stays.
    void SetItems(std::vector<TKXChoiceItem> items);
    const std::vector<TKXChoiceItem>& Items() const { return FItems; }
    // The text of the first item with the chosen key; empty when none has it.
    QString KeyText() const;
    QString Key() const { return FKey; }
    void SetKey(const QString& key); // no change event
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool allow) { FAllowEmpty = allow; }
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& text);
    // What the picker offers: an empty choice first when allowed, then the items.
    std::vector<TKXChoiceItem> PickerItems() const;
    // The picker's title: the caption as shown, "&&" read as "&".
    QString PickerTitle() const;
    TKXPressable* Button() const { return FButton; }
    TKXLabel* ChoiceLabel() const { return FLabel; }

private:
    void ButtonClick();
    void UpdateLabel();

    std::vector<TKXChoiceItem> FItems;
    QString FKey;
    TKXPressable* FButton;
    TKXLabel* FLabel;
    bool FAllowEmpty = true;
    QString FEmptyText;
};

// The on/off switch: a rounded track (orange when on) with a white knob. A click flips it and raises
// Switched; setting IsChecked by code raises nothing. 50 x 30, hand cursor.
class TKXToggle : public TKXControl {
    Q_OBJECT
public:
    explicit TKXToggle(QWidget* parent = nullptr);

    bool IsChecked() const { return FChecked; }
    void SetChecked(bool checked);

signals:
    void Switched();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool FChecked = false;
};

// A labelled switch row with an optional wrapped hint; a click anywhere on the row flips the switch
// once, marks the page dirty and raises Changed.
class TKXSwitchField : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXSwitchField(QWidget* parent = nullptr);

    void Setup(const QString& caption, const QString& hint);
    bool Checked() const;
    void SetChecked(bool checked); // no change event
    double HeightForWidth(double width) override;
    TKXToggle* Switch() const { return FSwitch; }
    TKXLabel* Label() const { return FLabel; }
    TKXLabel* Hint() const { return FHint; }

signals:
    void Changed();

protected:
    void DoResized() override;

private:
    void ToggleClick(QObject* sender);

    TKXToggle* FSwitch;
    TKXLabel* FLabel;
    TKXLabel* FHint;
};

} // namespace kx
