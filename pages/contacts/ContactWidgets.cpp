// The call of a contact's number, the call button for rows of other pages and the cost card per
// workshop.
#include "pages/contacts/ContactWidgets.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Contacts.h"
#include "pages/contacts/ContactShared.h"
#include "pages/contacts/ContactsLook.h"
#include "pages/statistics/Stats.h"
#include "pages/vehicles/VehiclesSheet.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

namespace kx {

using L = TKXContactsLook;

// The result tells whether the opener took the link, not whether a call came about. The shell may
// be null: a failure then shows no toast and only the false tells of it.
bool CallContactNumber(IKXShell* shell, const QString& phone, const QString& country) {
    const QString link = TelLink(phone, country);
    // No link means there is nothing to dial, so it leaves before the opener is asked and no toast
    // blames a missing program.
    if (link.isEmpty())
        return false;
    if (OpenExternal(link))
        return true;
    if (shell)
        shell->Toast(FillIn(Tr("Kein Programm für Anrufe gefunden – Nummer: %s"), {phone}), true);
    return false;
}

TKXPressable* CreateRoundIconButton(QWidget* parent, const QString& icon, double size) {
    auto* button = new TKXPressable(parent);
    button->SetSize(size, size);
    // Half the size as radius turns the square into a circle: a button of 32 gets a radius of 16.
    button->SetRadius(size / 2);
    auto* circle = new TKXRectangle(button);
    circle->SetAlign(alClient);
    circle->SetRadius(size / 2);
    circle->SetFill(TKXTheme::GoodBack);
    circle->SetStroke(0);
    // The circle covers the whole button, so it must let presses through; otherwise it would take
    // them instead of the pressable beneath.
    circle->SetHitTest(false);
    CreateIcon(circle, icon, TKXTheme::GoodStrong, size / 2)->SetAlign(alCenter);
    return button;
}

bool AttachContactCall(QWidget* row, const QString& contactId) {
    if (!row || contactId.isEmpty())
        return false;
    TKXControl* target = nullptr;
    const QObjectList& children = row->children();
    // Qt appends new children at the end, so walking backwards meets the latest control first.
    // Children that are no TKXControl, such as a layout, fail the cast and are skipped.
    for (auto it = children.rbegin(); it != children.rend() && !target; ++it)
        target = qobject_cast<TKXControl*>(*it);
    if (!target)
        return false;
    const std::optional<TKXContact> contact = TKXApp::Current().Repo().LoadContact(contactId);
    if (!contact || contact->Deleted || NormalizePhone(contact->Phone, contact->Country).isEmpty())
        return false;

    TKXPressable* button = CreateRoundIconButton(target, QStringLiteral("phone"), L::CallButton);
    // Half of the spare height goes above and half below: a target 56 high gives (56 - 32) / 2 =
    // 12 each. A target lower than the button would give a negative margin, which the max holds at
    // 0.
    const double vertical = std::max(0.0, (target->Height() - L::CallButton) / 2);
    button->SetMargins(TKXMargins(L::CallGap, vertical, 0, vertical));
    button->SetAlign(alRight);
    button->setToolTip(Tr("Anrufen"));
    // What the button dials is fixed now; the page rebuilds it after the contact changes.
    const QString phone = contact->Phone;
    const QString country = contact->Country;
    OnClick(button, button, [phone, country](QObject* sender) {
        // The page is looked up from the sender at the click, so the handler keeps no pointer to a
        // page or shell that may be gone by then.
        TKXPage* page = FindPage(sender);
        if (page && page->Shell())
            CallContactNumber(page->Shell(), phone, country);
        else
            OpenExternal(TelLink(phone, country));
    });
    return true;
}

TKXCard* CreateContactCostCard(QWidget* parent, IKXShell* shell, const QString& vehicleId,
                               const QString& currency, TDate from, TDate to) {
    TKXRepo& repo = TKXApp::Current().Repo();
    const std::vector<TKXContactUsage> top = TopContactsByCost(repo, vehicleId, L::CostCardRows, from, to);
    if (top.empty())
        return nullptr;
    const QHash<QString, QString> names = ContactNameMap(repo);

    TKXCard* card = TKXKit::Card(parent, L::CardPadding, L::CostCardGap);
    TKXKit::Section(card, Tr("Kosten je Werkstatt"), Tr("Alle Kontakte"), [shell](QObject*) {
        if (shell)
            shell->Push(QStringLiteral("contacts"), {});
    });
    // Taking the first total as the largest rests on TopContactsByCost listing the highest first;
    // in another order a share could pass 100.
    const double largest = top.front().Total.ToDouble();
    for (const TKXContactUsage& usage : top) {
        auto* row = new TKXPressable(card);
        row->SetHeight(L::CostRow);
        row->SetRadius(L::CostRowRadius);
        row->SetPadding(TKXMargins(L::CostRowPadding));
        // A copy for the click handler, since usage refers into top, which ends with this
        // function.
        const QString id = usage.ContactId;
        OnClick(row, row, [shell, id](QObject*) {
            if (shell)
                shell->Push(QStringLiteral("contact_edit"), id);
        });

        TKXControl* line = TKXKit::Row(row, L::CostLine);
        line->SetAlign(alTop);
        const QString amount =
            FormatMoney(usage.Total, currency) + QStringLiteral("  ·  ") + VisitsText(usage.Count);
        auto* value = new TKXLabel(line);
        value->SetStyle(L::CostAmount);
        value->SetHAlign(taTrailing);
        value->SetText(amount);
        // The width is measured in the label's own style with a little to spare. The amount thus
        // keeps its place at the right and the name gets what is left.
        value->SetWidth(TextWidth(amount, L::CostAmount) + L::CostAmountExtra);
        value->SetAlign(alRight);
        auto* name = new TKXLabel(line);
        name->SetStyle(L::CostName);
        name->SetTrimming(ttFit); // a long firm name beside a wide amount shrinks instead of losing its end
        name->SetText(names.value(id, QStringLiteral("–")));
        name->SetAlign(alClient);

        auto* bar = new TKXShareBar(row);
        bar->SetHeight(L::CostBar);
        bar->SetMargins(TKXMargins(0, L::CostBarTop, 0, 0));
        bar->SetAlign(alTop);
        // The share is a percentage of the largest total: 400 and 100 give bars of 100 and 25. The
        // check keeps a largest total of 0 from being a divisor.
        bar->SetShare(largest > 0 ? usage.Total.ToDouble() / largest * 100 : 0, TKXTheme::Accent);
    }
    return card;
}

void InstallContactCallOnVehicleSheet() {
    SetVehicleContactCall(
        [](QWidget* container, const QString& contactId) { return AttachContactCall(container, contactId); });
}

} // namespace kx
