// The tyre card of the vehicle data sheet, the tyre-change offer after a tyre-season deadline and the
// tyre-set link of a tyre entry.
#include "pages/tyres/TiresSections.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresLook.h"
#include "ui/Page.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

namespace kx {

namespace {

using L = TKXTiresLook;

// The tyres page of the vehicle, pushed after the current event (the click that asks for it may belong
// to a control the push rebuilds away).
TKXNotifyEvent OpenTiresLater(IKXShell* shell, QWidget* context, const QString& vehicleId) {
    // The handler holds copies of shell, context and the id, so it stays usable after the
    // TKXVehicle reference given to BuildVehicleTireCard is gone.
    return [shell, context, vehicleId](QObject*) {
        QueueToMain(context, [shell, vehicleId] {
            if (shell)
                shell->Push(QStringLiteral("tires"), vehicleId);
        });
    };
}

// The icon box takes the left edge of the row and the label the space that remains. The box is as
// wide as the value the row is made with, LinkHead.
void AddLinkHeading(TKXCard* card) {
    TKXControl* head = TKXKit::Row(card, L::LinkHead);
    auto* box = new TKXRectangle(head);
    box->SetWidth(L::LinkHead);
    box->SetAlign(alLeft);
    box->SetFill(TKXTheme::AccentPale);
    box->SetStroke(0);
    box->SetRadius(L::LinkIconRadius);
    box->SetHitTest(false);
    box->SetMargins(TKXMargins(0, 0, L::LinkIconGap, 0));
    CreateIcon(box, QStringLiteral("tire"), TKXTheme::Accent, L::LinkGlyph)->SetAlign(alCenter);
    auto* label = new TKXLabel(head);
    label->SetAlign(alClient);
    label->SetStyle(L::LinkHeading);
    label->SetWordWrap(false);
    label->SetTrimming(ttCharacter);
    label->SetText(Tr("Reifensatz zuordnen"));
}

// Kind becomes the item's key as decimal text, Text is the German source text that Tr translates
// when the item is added, and Icon is an icon name.
struct TLinkKind {
    int Kind;
    const char* Text;
    const char* Icon;
};

// The order here is the order in the choice field. tekOther is also what the field's handler falls
// back to when a key is not a number.
constexpr TLinkKind KLinkKinds[] = {
    {tekOther, "Nur Kosten zuordnen", "euro"}, {tekMount, "Montage (Reifenwechsel)", "tire"},
    {tekUnmount, "Demontage", "upload"},       {tekStorage, "Einlagerung", "archive"},
    {tekDisposal, "Entsorgung", "trash"},      {tekTread, "Profilmessung", "gauge"},
};

} // namespace

// ---- vehicle data sheet ----

void BuildVehicleTireCard(IKXShell* shell, QWidget* parent, const TKXVehicle& vehicle) {
    // Returns before the section heading is made, so a vehicle without tyres leaves no trace in
    // the data sheet.
    if (!parent || !TiresApply(vehicle.VehicleTypeId))
        return;
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXStack* stack = TKXKit::Stack(parent, L::SheetGap);
    // One handler serves the heading and the rows below. Its context is the stack that holds them,
    // not the row clicked.
    const TKXNotifyEvent open = OpenTiresLater(shell, stack, vehicle.Id);
    TKXKit::Section(stack, Tr("Reifen"), Tr("Öffnen"), open);
    TKXCard* list = TKXKit::ListCard(stack);

    const std::vector<TKXTireSet> sets = repo.TireSets(vehicle.Id);
    const int fitted = ActiveSetIndex(sets);
    // No active set has two cases: nothing recorded yet, which invites the user to create sets, or
    // sets that are all off the vehicle. With 3 such sets the row reads "3 Reifensätze erfasst".
    if (fitted < 0) {
        if (sets.empty())
            TKXKit::ListRow(list, QStringLiteral("tire"), TKXTheme::AccentPale, TKXTheme::Accent,
                            Tr("Reifensätze anlegen"), Tr("Sommer/Winter, Profil, DOT-Alter, Lagerort"),
                            QString(), QString(), open, true);
        else
            TKXKit::ListRow(list, QStringLiteral("tire"), TKXTheme::AccentPale, TKXTheme::Accent,
                            Tr("Kein Satz montiert"), Tr("%1 Reifensätze erfasst").arg(sets.size()),
                            QString(), QString(), open, true);
        return;
    }
    // The index is valid here because the negative case has returned above.
    const TKXTireSet& set = sets[fitted];
    const TKXTireSetSummary s = SummarizeTireSet(repo, &vehicle, set, TKXClock::Today());
    QRgb back = 0, fore = 0;
    TireKindColors(set.KindId, back, fore);
    QString sub = TireKindText(set.KindId);
    if (!set.Size.isEmpty())
        sub += QStringLiteral(" · ") + set.Size;
    // Both stay empty without a tread measurement. With one, the second text is the legal status
    // where limits apply to the vehicle, else the neutral word "Profil".
    QString value, valueSub;
    if (s.HasTread) {
        value = MmText(s.TreadMin);
        valueSub = s.Limits.Applies ? TreadStatusText(s.TreadStatus) : Tr("Profil");
    }
    TKXListRow* row = TKXKit::ListRow(list, QStringLiteral("tire"), back, fore, TireSetName(set), sub, value,
                                      valueSub, open, true);
    // Just dsSoon and dsDue recolour the status text; other states keep the row's own colour. The
    // label is tested because the row may have none.
    if (s.HasTread && s.Limits.Applies && (s.TreadStatus == dsSoon || s.TreadStatus == dsDue) &&
        row->ValueSubLabel())
        row->ValueSubLabel()->SetColor(TreadStatusColor(s.TreadStatus));
    // The fitted set is not counted: 4 sets give "3 weitere Sätze", and a single set gives no row.
    if (sets.size() > 1)
        TKXKit::ListRow(list, QStringLiteral("archive"), TKXTheme::AccentPale, TKXTheme::Accent,
                        Tr("%1 weitere Sätze").arg(sets.size() - 1), Tr("eingelagert oder ausgemustert"),
                        QString(), QString(), open, true);
}

// ---- offer after a tyre-season deadline ----

QString TireChangeQuestion(const QString& message) {
    // " Winterreifen montieren " becomes "Winterreifen montieren. Reifenwechsel jetzt erfassen?",
    // while a message that ends in "!" keeps its own mark.
    QString text = message.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('.')) &&
        !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text + QLatin1Char(' ') + Tr("Reifenwechsel jetzt erfassen?");
}

bool OfferTireChange(IKXShell* shell, const QString& templateKey, const QString& message) {
    const bool season =
        SameAscii(templateKey, u"dl.tires_winter") || SameAscii(templateKey, u"dl.tires_summer");
    // These conditions are tested before anything is queued, so on false the caller can still show
    // its own message.
    if (!season || !shell || !TiresApply(TKXApp::Current().CurrentVehicleType()))
        return false;
    const QString question = TireChangeQuestion(message);
    // The question is copied into the callback because it runs after this function has returned.
    // No widget is given as context, and shell is a bare pointer, so the shell has to outlive the
    // question and its answer.
    QueueToMain(nullptr, [shell, question] {
        shell->Confirm(question, [shell] { shell->Push(QStringLiteral("tire_change"), QString()); });
    });
    // True means that the question is queued; the user's answer is not known yet.
    return true;
}

// ---- tyre link of a tyre entry ----

void BuildEntryTireLinkCard(TKXPage& owner, TKXStack& parent, const TKXEntry& entry, TKXEntryTireLink& link) {
    if (entry.Kind != ekTire)
        return;
    TKXApp& app = TKXApp::Current();
    TKXRepo& repo = app.Repo();
    // An entry that has no vehicle of its own yet is offered the sets of the current vehicle.
    const QString vehicleId = entry.VehicleId.isEmpty() ? app.CurrentVehicleId() : entry.VehicleId;
    // A link that is already loaded is left alone, so building the card again keeps what the user
    // has chosen since.
    if (!link.Loaded)
        link = LoadEntryTireLink(repo, entry.Id);

    TKXCard* card = TKXKit::Card(&parent, L::LinkPadding, L::LinkGap);
    AddLinkHeading(card);
    const std::vector<TKXTireSet> sets = repo.TireSets(vehicleId);
    if (sets.empty()) {
        TKXKit::Text(
            card,
            Tr("Noch keine Reifensätze – lege sie auf der Reifen-Seite (Fahrzeugdaten) an, dann kannst du "
               "Kosten einem Satz zuordnen."),
            L::Note);
        return;
    }
    TKXGrid* grid = TKXKit::Grid(card, L::LinkColumnMin, TKXMaxColumns(3), L::LinkGridGap);
    TKXChoiceField* setField = TKXKit::ChoiceField(grid, Tr("Reifensatz"));
    setField->SetAllowEmpty(true);
    setField->SetEmptyText(Tr("nicht zuordnen"));
    for (const TKXTireSet& set : sets) {
        // Disposed sets are not offered, except the one the entry is linked to: without it the
        // field could not show the existing link. The id is compared first, which saves reading
        // that set's events.
        if (set.Id != link.SetId && IsSetDisposed(repo.TireEvents(set.Id)))
            continue;
        setField->AddItem(set.Id, TireKindText(set.KindId) + QStringLiteral(" · ") + TireSetName(set), 0,
                          QStringLiteral("tire"));
    }
    // The key is set once the items exist and before the handler is attached, so preselecting does
    // not count as a choice by the user.
    setField->SetKey(link.SetId);
    // Both handlers write straight into the caller's link; nothing is stored by this card.
    TKXEntryTireLink* chosen = &link;
    OnChange(setField, &owner, [chosen, setField](QObject*) { chosen->SetId = setField->Key(); });

    TKXChoiceField* kindField = TKXKit::ChoiceField(grid, Tr("Ereignis"));
    for (const TLinkKind& kind : KLinkKinds)
        kindField->AddItem(QString::number(kind.Kind), Tr(kind.Text), 0, QString::fromLatin1(kind.Icon));
    kindField->SetKey(QString::number(link.Kind));
    OnChange(kindField, &owner, [chosen, kindField](QObject*) {
        bool ok = false;
        // The key is the number added as text above. An empty or non-numeric key leaves ok false
        // and the entry just counts as costs.
        const int kind = kindField->Key().toInt(&ok);
        chosen->Kind = ok ? kind : tekOther;
    });
    TKXKit::Text(
        card,
        Tr("Der Betrag zählt zu den Kosten des Satzes. Montage wechselt den montierten Satz (Datum und "
           "Zählerstand aus diesem Eintrag)."),
        L::Note);
}

} // namespace kx
