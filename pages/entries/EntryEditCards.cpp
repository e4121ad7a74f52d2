// The shared cards of the entry editor: section card, field grid, date, time and counter with the
// counter hint, payment and VAT with the net-amount hint, and the further-details card.

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/contacts/ContactField.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"

#include <QLineEdit>

namespace kx {

// Builds the cards and fields that the kinds of entry share and keeps their hint lines up to date.
// The date, counter, payment, VAT and note fields are filled from FEntry, kept in FC and only then
// connected to FieldChanged, so filling them does not count as an edit. FEntry has to be set
// before they are built, because it is dereferenced there without a test. The refresh methods work
// the other way round: they leave at once when their line is not on the page, and otherwise
// compute it from the values in FEntry, which must be up to date by then.
TKXCard* TKXEntryEditPage::SectionCard(const QString& icon, const QString& title) {
    using L = TEntryEditLook;
    TKXCard* card = TKXKit::Card(Body(), L::CardPadding, L::CardGap);
    TKXControl* heading = TKXKit::Row(card, L::HeadingHeight);
    auto* badge = new TKXRectangle(heading);
    // The width equals the row's height, which makes the badge a square at the left edge.
    badge->SetWidth(L::HeadingHeight);
    badge->SetAlign(alLeft);
    badge->SetRadius(L::BadgeRadius);
    badge->SetFill(TKXTheme::AccentPale);
    badge->SetStroke(0);
    badge->SetHitTest(false);
    badge->SetMargins(TKXMargins(0, 0, L::BadgeGap, 0));
    CreateIcon(badge, icon, TKXTheme::Accent, L::BadgeGlyph)->SetAlign(alCenter);
    auto* label = new TKXLabel(heading);
    label->SetAlign(alClient);
    label->SetStyle(L::Heading);
    label->SetTrimming(ttCharacter);
    label->SetText(title);
    return card;
}

TKXGrid* TKXEntryEditPage::FieldGrid(TKXCard* card) {
    using L = TEntryEditLook;
    return TKXKit::Grid(card, L::GridMinColumn, TKXMaxColumns(L::GridColumns), L::GridGap);
}

TKXText* TKXEntryEditPage::AddHintText(QWidget* parent, const TKXTextStyle& style) {
    return TKXKit::Text(parent, QString(), style);
}

// The colour is set along with the text because the tone can differ from one hint to the next on
// the same line.
void TKXEntryEditPage::ShowHint(TKXText* text, const TKXHint& hint) {
    if (!text)
        return;
    text->SetColor(TEntryEditLook::ToneColor(hint.Tone));
    text->SetText(hint.Text);
}

// The two flags decide which fields exist: refuelling asks for time and counter, the cost and
// service cards for the counter alone. Code that uses FC.Time, FC.Counter or FC.CounterHint must
// therefore expect null.
void TKXEntryEditPage::AddDateCounter(TKXGrid* grid, bool withTime, bool withCounter) {
    const TKXEntry& e = *FEntry;
    const auto changed = [this](QObject*) { FieldChanged(); };
    FC.Date = TKXKit::DateField(grid, Tr("Datum"), e.Date);
    OnChange(FC.Date, this, changed);
    if (withTime) {
        FC.Time = TKXKit::TextField(grid, Tr("Uhrzeit (optional)"), e.TimeText);
        FC.Time->Edit()->setPlaceholderText(QStringLiteral("hh:mm"));
        OnChange(FC.Time, this, changed);
    }
    // A counter of kind ckNone suppresses the field even when the caller asks for it.
    if (!withCounter || FCounter.Kind == ckNone)
        return;
    // Field and hint share one stack, so they take a single grid cell and the hint stays below its
    // field.
    TKXStack* stack = TKXKit::Stack(grid, TEntryEditLook::CounterGap);
    const bool hours = FCounter.Kind == ckHours;
    // Operating hours are entered with one decimal, other counters as whole numbers.
    FC.Counter = TKXKit::NumberField(stack, hours ? Tr("Betriebsstunden") : Tr("Zählerstand"),
                                     CounterUnitText(FCounter.Kind), hours ? 1 : 0);
    FC.Counter->SetValue(e.CounterValue);
    OnChange(FC.Counter, this, changed);
    FC.CounterHint = AddHintText(stack, TEntryEditLook::Hint);
}

void TKXEntryEditPage::AddPayment(TKXGrid* grid) {
    FC.Payment = TKXKit::ChoiceField(grid, Tr("Zahlungsart"));
    LoadCatalogChoices(*FC.Payment, QStringLiteral("payment"), FInfo.VehicleType, FInfo.Id, true);
    FC.Payment->SetKey(FEntry->PaymentId);
    OnChange(FC.Payment, this, [this](QObject*) { FieldChanged(); });
}

void TKXEntryEditPage::AddVat(TKXGrid* grid) {
    FC.Vat = TKXKit::ChoiceField(grid, Tr("MwSt-Satz"));
    FC.Vat->SetAllowEmpty(false);
    QString selected;
    // The entry's own rate goes into the list call as well. The match compares numbers instead of
    // key text, so a key "19" or "19.0" would both select a rate of 19. The first match wins;
    // without one, SetKey gets an empty key.
    for (const TKXChoiceItem& item : VatChoiceItems(TKXApp::Current().Country(), FEntry->VatRate)) {
        FC.Vat->AddItem(item.Key, item.Text);
        if (selected.isEmpty() && SameVatRate(item.Key.toDouble(), FEntry->VatRate))
            selected = item.Key;
    }
    FC.Vat->SetKey(selected);
    OnChange(FC.Vat, this, [this](QObject*) { FieldChanged(); });
}

void TKXEntryEditPage::AddFurtherDetails() {
    TKXCard* card = SectionCard(QStringLiteral("edit"), Tr("Weitere Angaben"));
    FC.Note = TKXKit::MemoField(card, Tr("Notiz"), FEntry->Note);
    OnChange(FC.Note, this, [this](QObject*) { FieldChanged(); });
}

void TKXEntryEditPage::AddContactField(TKXGrid* grid, const QString& contactKind) {
    CreateContactField(grid, Tr("Werkstatt / Anbieter"), contactKind, FEntry->ContactId,
                       [this](const QString& contactId) {
                           if (!FEntry)
                               return;
                           // What the user has typed elsewhere is saved into the entry first,
                           // because the rebuild fills the fields from it again. The contact is
                           // assigned after that, so the new choice stands whatever the read
                           // wrote.
                           ReadFields();
                           FEntry->ContactId = contactId;
                           MarkDirty();
                           QueueRebuild();
                       });
}

void TKXEntryEditPage::AddReceipts() {
    // Made on the first call only, so a rebuilt page goes on using the same object.
    if (!FReceipts)
        FReceipts = new TKXPendingAttachments(this);
    // A new entry passes an empty id in place of its own.
    TKXAttachmentStrip* strip = CreateAttachmentStrip(
        Body(), Shell(), otEntry, FIsNew ? QString() : FEntry->Id, smDocuments, Tr("Belege"),
        QStringLiteral("paperclip"), QStringLiteral("doc.receipt"), true, FReceipts, QString());
    strip->SetEmptyHint(
        Tr("Kassenbon oder Rechnung fotografieren – so ist der Beleg für Steuer, Garantie oder "
           "Werkstatt schnell zur Hand."));
}

void TKXEntryEditPage::RefreshCounterHint() {
    // Both are missing when AddDateCounter built no counter.
    if (!FC.CounterHint || !FC.Counter)
        return;
    TKXHint hint = CounterHint(FC.Counter->IsValid(), FEntry->CounterValue, FLastCounter, FCounter.Kind);
    // The field's own error line already says it; the same words twice read like two problems.
    if (FC.Counter->ErrorShown() && FC.Counter->Error() == hint.Text)
        hint.Text.clear();
    ShowHint(FC.CounterHint, hint);
}

void TKXEntryEditPage::RefreshNetText() {
    if (!FC.NetText)
        return;
    FC.NetText->SetColor(TKXTheme::TextMuted);
    // Amount and rate come from the entry, not from the fields, so an edit shows here only after
    // ReadFields. The price card of the fuel sections builds no net line, which is why the test
    // above is needed.
    FC.NetText->SetText(NetVatText(FEntry->Amount, FEntry->VatRate, FInfo.CurrencyCode));
}

} // namespace kx
