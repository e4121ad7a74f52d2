// The cost, tyre, service and fluid sections of the entry editor: the kind card with category, title
// and contact, the items card of services and fluids whose sum is the total until a total is typed,
// and the price card with the gross amount, VAT, payment and the net-amount hint.

#include "catalog/App.h"
#include "catalog/EntryCalc.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditKinds.h"
#include "pages/entries/EntryEditLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"

#include <QLineEdit>

namespace kx {

namespace {

// The item rows beyond the editor's shared looks.
struct TItemLook {
    static constexpr double RowHeight = 72;
    static constexpr double QuantityWidth = 100;
    static constexpr double QuantityWidthPhone = 110;
    static constexpr double PriceWidth = 140;
    static constexpr double FieldGap = 10;
    static constexpr double PhoneGap = 6;
    static constexpr double DeleteSize = 44;
    // Top 26 and bottom 2 take 28 of the row's 72, which leaves exactly the 44 of DeleteSize. The
    // button thus sits low in the row.
    static constexpr TKXMargins DeleteMargins{6, 26, 0, 2};
    static constexpr double AddRowHeight = 44;
};

// The row handlers keep the index they were built with, while the list can shrink before the rows
// are made anew. After one of two items is deleted, index 1 is out of range and must be turned
// away.
bool ValidIndex(const TKXEntry& entry, int index) {
    return index >= 0 && index < int(entry.ServiceItems.size());
}

} // namespace

void TKXEntryEditPage::BuildCostSections() {
    const TKXEntryKind kind = FEntry->Kind;
    // Service and fluid entries carry item rows whose sum can serve as the total. The same flag
    // later picks the caption and the change handler of the amount field, so cards and price
    // always agree on it.
    const bool withItems = kind == ekService || kind == ekFluid;
    if (withItems) {
        BuildServiceCard();
        BuildItemsCard(kind == ekFluid ? QStringLiteral("fluid") : QStringLiteral("service_item"));
    } else {
        BuildCostCard();
    }
    BuildCostPriceCard(withItems);
    AddFurtherDetails();
    if (kind == ekTire)
        BuildEntryTireLink(*this, *Body(), *FEntry, FTireLink);
}

void TKXEntryEditPage::AddCategoryTitle(TKXGrid* grid, const QString& caption, const QString& prompt) {
    const auto changed = [this](QObject*) { FieldChanged(); };
    FC.Category = TKXKit::ChoiceField(grid, Tr("Kategorie"));
    LoadCatalogChoices(*FC.Category, QStringLiteral("cost_category"), FInfo.VehicleType, FInfo.Id, true);
    FC.Category->SetKey(FEntry->CategoryId);
    OnChange(FC.Category, this, changed);
    FC.TitleF = TKXKit::TextField(grid, caption, FEntry->Title);
    FC.TitleF->Edit()->setPlaceholderText(prompt);
    OnChange(FC.TitleF, this, changed);
}

void TKXEntryEditPage::BuildCostCard() {
    const bool tire = FEntry->Kind == ekTire;
    TKXCard* card = tire ? SectionCard(QStringLiteral("tire"), Tr("Reifen"))
                         : SectionCard(QStringLiteral("euro"), Tr("Kosten"));
    TKXGrid* grid = FieldGrid(card);
    AddDateCounter(grid, false, true);
    AddCategoryTitle(grid, Tr("Titel"),
                     tire ? Tr("z. B. Reifenwechsel auf Winterreifen") : Tr("z. B. Waschanlage"));
    // A tyre entry names the workshop kind for its contact, a plain cost entry passes an empty
    // kind.
    AddContactField(grid, tire ? QStringLiteral("ck.workshop") : QString());
}

void TKXEntryEditPage::BuildServiceCard() {
    const bool service = FEntry->Kind == ekService;
    TKXCard* card = service ? SectionCard(QStringLiteral("wrench"), Tr("Wartung"))
                            : SectionCard(QStringLiteral("drop"), Tr("Betriebsstoff"));
    TKXGrid* grid = FieldGrid(card);
    AddDateCounter(grid, false, true);
    if (service)
        AddCategoryTitle(grid, Tr("Titel"), Tr("z. B. Inspektion mit Ölwechsel"));
    else
        AddCategoryTitle(grid, Tr("Titel (optional)"), Tr("z. B. Öl nachgefüllt"));
    // A fluid entry gets no contact field, and its title is marked as optional above.
    if (service)
        AddContactField(grid, QStringLiteral("ck.workshop"));
}

void TKXEntryEditPage::BuildItemsCard(const QString& catalog) {
    using L = TItemLook;
    const bool fluids = catalog == QLatin1String("fluid");
    TKXCard* card = fluids ? SectionCard(QStringLiteral("drop"), Tr("Betriebsstoffe"))
                           : SectionCard(QStringLiteral("list"), Tr("Positionen"));
    // Each row is tied to its position in the list. Adding or deleting an item therefore needs a
    // rebuild and not just one row more or less.
    for (int index = 0; index < int(FEntry->ServiceItems.size()); ++index)
        AddItemRow(card, catalog, index);
    TKXControl* addRow = TKXKit::Row(card, L::AddRowHeight);
    TKXButton* add = TKXKit::Button(
        addRow, Tr("Position hinzufügen"), TKXTheme::OutlineButton, [this](QObject*) { AddItemClick(); },
        QStringLiteral("plus"));
    add->SetAlign(alLeft);
    // Besides showing the sum, this line tells RefreshItemSum that the entry has an items card:
    // without it that method does nothing.
    FC.SumText = AddHintText(card, TEntryEditLook::Summary);
}

void TKXEntryEditPage::AddItemRow(TKXCard* card, const QString& catalog, int index) {
    using L = TItemLook;
    // This reference serves only while the row is being built. The handlers capture the index
    // instead, because adding or erasing items can move the list's storage and leave a kept
    // reference dangling.
    const TKXServiceItem& item = FEntry->ServiceItems[index];
    const bool phone = IsMobile();
    // A local function because the choice is made at different moments: first on a phone, last on
    // a wide screen. It captures by reference and must not outlive this method, whereas the change
    // handler inside it takes copies.
    const auto addChoice = [&](QWidget* parent) {
        // Positions are counted from 1 for the user, so index 0 reads "Position 1".
        auto* choice = TKXKit::ChoiceField(parent, Tr("Position %1").arg(index + 1));
        LoadCatalogChoices(*choice, catalog, FInfo.VehicleType, FInfo.Id, true);
        choice->SetEmptyText(Tr("– auswählen –"));
        choice->SetKey(item.ItemId);
        OnChange(choice, this, [this, index, choice](QObject*) { ItemChoiceChanged(index, choice->Key()); });
        return choice;
    };
    TKXControl* row = nullptr;
    if (phone) {
        // The choice on a line of its own above quantity and price.
        TKXStack* stack = TKXKit::Stack(card, L::PhoneGap);
        // The first row follows the card heading and needs no extra distance; later ones are set
        // apart from the row above.
        if (index > 0)
            stack->SetMargins(TKXMargins(0, L::PhoneGap, 0, 0));
        addChoice(stack);
        row = TKXKit::Row(stack, L::RowHeight);
    } else {
        row = TKXKit::Row(card, L::RowHeight);
    }
    // Made outermost first: the first right-aligned control sits at the right edge.
    TKXPressable* remove = TKXKit::IconButton(
        row, QStringLiteral("trash"), [this, index](QObject*) { DeleteItemClick(index); },
        TKXTheme::ErrorText, 0, L::DeleteSize);
    remove->SetMargins(L::DeleteMargins);
    remove->SetAlign(alRight);

    TKXMoneyField* price = TKXKit::MoneyField(row, Tr("Einzelpreis"), 2);
    price->SetSuffix(CurrencySymbol(FInfo.CurrencyCode));
    price->SetValue(item.Price);
    OnChange(price, this, [this, index, price](QObject*) { ItemPriceChanged(index, price); });
    price->SetMargins(TKXMargins(L::FieldGap, 0, 0, 0));

    TKXNumberField* quantity = TKXKit::NumberField(row, Tr("Menge"), QString(), 2);
    quantity->SetValue(item.Quantity);
    OnChange(quantity, this, [this, index, quantity](QObject*) { ItemQuantityChanged(index, quantity); });

    if (phone) {
        // On a phone the quantity keeps a fixed width at the left and the price takes what
        // remains. The choice already has its own line, so the method ends here.
        quantity->SetWidth(L::QuantityWidthPhone);
        quantity->SetAlign(alLeft);
        price->SetAlign(alClient);
        return;
    }
    // The right-aligned controls are aligned from the edge inwards: delete button, price,
    // quantity. The choice comes last and fills the space left over, so changing the order of
    // these calls changes the layout.
    price->SetWidth(L::PriceWidth);
    price->SetAlign(alRight);
    quantity->SetWidth(L::QuantityWidth);
    quantity->SetMargins(TKXMargins(L::FieldGap, 0, 0, 0));
    quantity->SetAlign(alRight);
    addChoice(row)->SetAlign(alClient);
}

void TKXEntryEditPage::BuildCostPriceCard(bool total) {
    TKXCard* card = SectionCard(QStringLiteral("euro"), Tr("Preis"));
    TKXGrid* grid = FieldGrid(card);
    FC.Amount = TKXKit::MoneyField(grid, total ? Tr("Gesamtbetrag (brutto)") : Tr("Betrag (brutto)"), 2);
    FC.Amount->SetSuffix(CurrencySymbol(FInfo.CurrencyCode));
    FC.Amount->SetValue(FEntry->Amount);
    // With items on the page, an edit of the amount must also settle whether the total is typed or
    // follows the sum, which TotalChanged does. Without items the plain handler is enough.
    if (total)
        OnChange(FC.Amount, this, [this](QObject*) { TotalChanged(); });
    else
        OnChange(FC.Amount, this, [this](QObject*) { FieldChanged(); });
    AddVat(grid);
    AddPayment(grid);
    FC.NetText = AddHintText(card, TEntryEditLook::Hint);
}

// ---- item handlers ----

void TKXEntryEditPage::ItemChoiceChanged(int index, const QString& key) {
    // FUpdating keeps out changes that the page itself makes to its fields, and the index test
    // keeps out a row whose item is gone.
    if (FUpdating || !FEntry || !ValidIndex(*FEntry, index))
        return;
    // The controls of the item rows are not kept in FC, so each row handler writes its own value
    // into the entry. ReadFields then collects the other fields.
    FEntry->ServiceItems[index].ItemId = key;
    ReadFields();
    RefreshHints();
}

void TKXEntryEditPage::ItemQuantityChanged(int index, TKXNumberField* field) {
    if (FUpdating || !FEntry || !ValidIndex(*FEntry, index))
        return;
    // While the field holds invalid input the item keeps its last valid quantity, so a half-typed
    // number does not disturb the sum.
    if (field->IsValid())
        FEntry->ServiceItems[index].Quantity = field->Value();
    ReadFields();
    RefreshHints();
}

void TKXEntryEditPage::ItemPriceChanged(int index, TKXMoneyField* field) {
    if (FUpdating || !FEntry || !ValidIndex(*FEntry, index))
        return;
    // As with the quantity, the last valid price stays until the field is valid again.
    if (field->IsValid())
        FEntry->ServiceItems[index].Price = field->Value();
    ReadFields();
    RefreshHints();
}

void TKXEntryEditPage::DeleteItemClick(int index) {
    if (!FEntry)
        return;
    // Pending input is read before the list changes, since the rebuild discards the present
    // fields.
    ReadFields();
    if (ValidIndex(*FEntry, index))
        FEntry->ServiceItems.erase(FEntry->ServiceItems.begin() + index);
    // The new price card takes its amount straight from the entry, so the sum has to be right
    // before the rebuild. If the remaining items total 40, the field opens with 40. A total the
    // user typed is left alone.
    if (!FAmountManual)
        FEntry->Amount = ServiceItemsTotal(FEntry->ServiceItems);
    MarkDirty();
    QueueRebuild();
}

void TKXEntryEditPage::AddItemClick() {
    if (!FEntry)
        return;
    ReadFields();
    // A new position starts with quantity 1; its other values keep their defaults.
    FEntry->ServiceItems.emplace_back().Quantity = 1;
    MarkDirty();
    QueueRebuild();
}

void TKXEntryEditPage::TotalChanged() {
    if (FUpdating || !FEntry)
        return;
    ReadFields();
    // Text in the field makes the total a typed one, whatever its value: even "0" counts. Emptying
    // the field hands the total back to the items. With items worth 55, typing 50 fixes the amount
    // at 50, and clearing the field returns it to 55.
    FAmountManual = FC.Amount && !FC.Amount->Text().trimmed().isEmpty();
    if (!FAmountManual)
        FEntry->Amount = ServiceItemsTotal(FEntry->ServiceItems);
    RefreshHints();
}

void TKXEntryEditPage::RefreshItemSum() {
    if (!FC.SumText)
        return;
    const Currency total = ServiceItemsTotal(FEntry->ServiceItems);
    // As long as no total is typed, entry and field both take the sum. The quiet setter is
    // essential: a change event would reach TotalChanged, which would find text in the field and
    // mistake the sum for a typed total.
    if (!FAmountManual) {
        FEntry->Amount = total;
        SetMoneyQuiet(FC.Amount, total);
    }
    FC.SumText->SetColor(TKXTheme::Brand);
    // Both figures are handed over because they differ once a total is typed, for instance a sum
    // of 55 against an amount of 50.
    FC.SumText->SetText(ItemSumText(total, FEntry->Amount, FAmountManual, FInfo.CurrencyCode));
}

} // namespace kx
