// The complaint page: what is wrong, the correct value, and the report sent in the background.
#include "pages/fuel/FuelComplaintPage.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "pages/fuel/FuelPricesLook.h"
#include "ui/FormCheck.h"
#include "ui/MapView.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <cmath>

namespace kx {

namespace {

using L = TFuelLook;

// Takes a report about one station, from choosing the kind of error to the thank-you card. What
// the user enters is kept in the page's members, not in the widgets: BuildForm and
// BuildValueFields fill the fields from the members, and the change handlers write back to them.
// That way the input survives a Rebuild. SendClick checks the members, hands a copy to a
// background task and, on success, notes the report in a journal setting and sets FDone, which
// makes BuildContent show the confirmation instead of the form.
const QString KJournalKey = QStringLiteral("fuel_complaint_sent");

// Six decimals match the coordinate fields of the form, so a map click and a typed value have the
// same precision: 52.12345678 becomes 52.123457.
double RoundTo6(double value) {
    return std::round(value * 1e6) / 1e6;
}

} // namespace

TKXFuelComplaintPage::TKXFuelComplaintPage(QWidget* parent) : TKXPage(parent) {}

double TKXFuelComplaintPage::ContentMaxWidth() const {
    return L::ComplaintMaxWidth;
}

QString TKXFuelComplaintPage::Title() const {
    return Tr("Fehler melden");
}

// Copies the cache entry whose key is the page parameter. When the id is not in the cache it
// returns false and leaves station untouched, so callers must check the result first.
bool TKXFuelComplaintPage::Station(TKXFuelStation& station) const {
    const QHash<QString, TKXFuelStation>& cache = FuelStationCache();
    const auto found = cache.constFind(Param());
    if (found == cache.constEnd())
        return false;
    station = *found;
    return true;
}

// The text is dropped because it answered the caption of the previous kind; price and position
// stay. The rebuild is queued because this runs inside the change handler of the choice field,
// which the rebuild replaces.
void TKXFuelComplaintPage::SetKind(const QString& key) {
    FKind = key;
    FText.clear();
    QueueToMain(this, [this] { Rebuild(); });
}

// The members are set first and count for the report; the two fields exist just while a location
// kind is shown, hence the null checks.
void TKXFuelComplaintPage::SetPosition(double lat, double lng) {
    FLat = RoundTo6(lat);
    FLng = RoundTo6(lng);
    if (FLatField)
        FLatField->SetValue(FLat);
    if (FLngField)
        FLngField->SetValue(FLng);
}

void TKXFuelComplaintPage::BuildContent() {
    // The fields of the previous build are gone by now. Without this reset, SetPosition would
    // write to dead widgets after a change to a kind that has no coordinate fields.
    FLatField = nullptr;
    FLngField = nullptr;
    TKXFuelStation station;
    if (!Station(station)) {
        TKXKit::Empty(Body(), QStringLiteral("alert"), Tr("Tankstelle nicht gefunden"),
                      Tr("Öffne die Tankstelle zuerst über die Spritpreise."), QString(), nullptr);
        return;
    }
    // The station's position is taken over once. Later rebuilds must not repeat this, or they
    // would overwrite the place the user has picked.
    if (!FPosSet) {
        FLat = station.Lat;
        FLng = station.Lng;
        FPosSet = true;
    }
    TKXCard* head = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGapSmall);
    TKXControl* row = TKXKit::Row(head, L::ComplaintHead);
    TKXControl* logo = SourceLogoImage(row, L::SourceLogo);
    logo->SetAlign(alLeft);
    const double inset = (L::ComplaintHead - L::SourceLogo) / 2;
    logo->SetMargins(TKXMargins(0, inset, L::SourceLogoGap, inset));
    auto* name = new TKXLabel(row);
    name->SetHitTest(false);
    name->SetStyle(L::Heading18);
    name->SetTrimming(ttCharacter);
    name->SetText(station.DisplayName());
    name->SetAlign(alClient);
    TKXKit::Text(head, station.Address(), L::Body14);
    TKXKit::Text(
        head,
        Tr("Deine Meldung wird gesammelt und an die Markttransparenzstelle für Kraftstoffe (MTS-K) des "
           "Bundeskartellamtes weitergegeben, die die Angaben der Tankstelle prüft. Es werden nur die "
           "Angaben unten und der Zeitpunkt gesendet – kein Name, kein Konto."),
        L::Note13);
    // After a successful report the page ends here: the form is not built again, and nothing in
    // this class resets FDone.
    if (FDone) {
        TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
        card->SetFillColor(L::SuccessFill);
        card->SetStrokeColor(0);
        TKXKit::Text(card, Tr("Gesendet"), L::SentTitle);
        TKXKit::Text(card, FDoneText, L::Body14);
        TKXKit::Button(
            TKXKit::Row(card, L::RowHeight44), Tr("Zurück zur Tankstelle"), TKXTheme::DarkButton,
            [this](QObject*) {
                if (Shell())
                    Shell()->Pop();
            },
            QStringLiteral("chevron_left"));
        return;
    }
    BuildForm(station);
}

void TKXFuelComplaintPage::BuildForm(const TKXFuelStation& station) {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    TKXChoiceField* kinds = TKXKit::ChoiceField(card, Tr("Was stimmt nicht?"));
    kinds->SetAllowEmpty(true);
    kinds->SetEmptyText(Tr("Bitte wählen …"));
    // Casting the index needs the kinds to be numbered from 0 to KComplaintKindCount - 1 without
    // gaps. The group stands before the kind in each entry, so related kinds can be told apart in
    // one flat list.
    for (int i = 0; i < KComplaintKindCount; ++i) {
        const auto kind = static_cast<TKXComplaintKind>(i);
        kinds->AddItem(ComplaintKindKey(kind), ComplaintGroupText(ComplaintGroupOf(kind)) +
                                                   QStringLiteral(": ") + ComplaintKindText(kind));
    }
    // The key is restored before the handler is attached. The other way round, restoring it could
    // run SetKind, which clears FText and queues yet another rebuild.
    kinds->SetKey(FKind);
    OnChange(kinds, this, [this, kinds](QObject*) { SetKind(kinds->Key()); });
    // The initial value is a mere placeholder; kind counts only after TryComplaintKindFromKey has
    // returned true. With no kind chosen the card has no value fields.
    TKXComplaintKind kind = ckStatusOpen;
    if (TryComplaintKindFromKey(FKind, kind))
        BuildValueFields(card, station, kind);
    TKXControl* row = TKXKit::Row(card, L::RowHeight44);
    // While a report is under way the button has no handler, and SendClick checks FSending as
    // well, so a second click cannot send twice.
    TKXButton* send = FSending ? TKXKit::Button(row, Tr("Wird gesendet …"), TKXTheme::PrimaryButton, nullptr,
                                                QStringLiteral("mail"))
                               : TKXKit::Button(
                                     row, Tr("Meldung senden"), TKXTheme::PrimaryButton,
                                     [this](QObject*) { SendClick(); }, QStringLiteral("mail"));
    // The button is dimmed but still reacts: a click without a kind leads SendClick to a toast
    // that says what to choose.
    if (!TryComplaintKindFromKey(FKind, kind))
        send->SetOpacity(0.5);
}

void TKXFuelComplaintPage::BuildValueFields(TKXCard* card, const TKXFuelStation& station,
                                            TKXComplaintKind kind) {
    const TKXComplaintGroup group = ComplaintGroupOf(kind);
    if (group == cgPrice) {
        TKXMoneyField* price = TKXKit::MoneyField(card, Tr("Richtiger Preis an der Zapfsäule"), 3);
        price->SetSuffix(QStringLiteral("€/l"));
        if (FPrice > Currency())
            price->SetValue(FPrice);
        // An empty field goes back to Currency(), which stands for no price entered. Invalid input
        // leaves the last valid price in FPrice; SendClick stops such a form through
        // MarkBadNumbers.
        OnChange(price, this, [this, price](QObject*) {
            if (price->IsEmpty())
                FPrice = Currency();
            else if (price->IsValid())
                FPrice = price->Value();
        });
        // A price kind that is neither E5 nor E10 is taken as diesel, so a further price kind
        // needs its own branch here.
        const TKXFuelType type = kind == ckPriceE5 ? ftE5 : kind == ckPriceE10 ? ftE10 : ftDiesel;
        if (station.HasPrice(type))
            TKXKit::Text(card,
                         FuelFormat(Tr("Angezeigt wird zurzeit %s €/l."), {PriceText(station.Price(type))}),
                         L::Note13);
    } else if (group == cgLocation) {
        TKXKit::Text(
            card,
            Tr("Wo liegt die Tankstelle richtig? Wähle die Stelle auf der Karte oder trage Breiten- und "
               "Längengrad ein."),
            L::Note13);
        TKXGrid* grid = TKXKit::Grid(card, TKXTheme::GridMinColWidth, TKXMaxColumns(2), TKXTheme::GridGap);
        // The handler keeps a reference to target after this function has returned. That works
        // because target is the member FLat or FLng; a local variable must not be passed. Empty or
        // invalid input leaves the last good coordinate in place.
        auto makeField = [&](const QString& caption, double value, double& target) {
            TKXNumberField* field = TKXKit::NumberField(grid, caption, QStringLiteral("°"), 6);
            field->SetGrouping(false);
            field->SetAllowNegative(true); // west and south
            field->SetValue(value);
            OnChange(field, this, [field, &target](QObject*) {
                if (!field->IsEmpty() && field->IsValid())
                    target = field->Value();
            });
            return field;
        };
        FLatField = makeField(Tr("Breitengrad"), FLat, FLat);
        FLngField = makeField(Tr("Längengrad"), FLng, FLng);
        TKXKit::Button(
            TKXKit::Row(card, L::RowHeight44), Tr("Auf der Karte wählen"), TKXTheme::OutlineButton,
            [this](QObject*) { MapPickClick(); }, QStringLiteral("pin"));
    }
    // An empty caption means that this kind asks for no text.
    const QString caption = ComplaintValueCaption(kind);
    if (caption.isEmpty())
        return;
    if (group == cgMaster) {
        TKXTextField* text = TKXKit::TextField(card, caption, FText);
        OnChange(text, this, [this, text](QObject*) { FText = text->Text().trimmed(); });
    } else {
        TKXMemoField* memo = TKXKit::MemoField(card, caption, FText);
        // Spaces at both ends are removed before the cut, so they do not use up the 1024
        // characters.
        OnChange(memo, this, [this, memo](QObject*) { FText = memo->Text().trimmed().left(1024); });
    }
}

void TKXFuelComplaintPage::MapPickClick() {
    TKXFuelStation station;
    if (!Station(station) || !window())
        return;
    ShowMapOverlay(window(), Tr("Richtigen Standort auf die Karte tippen"),
                   [this, station](TKXMapView* view) { SetupPickMap(view, station); });
}

// Shows the old position as a pill and the new one as a dot. The marker function holds its own
// copy of the station, since the click handler runs long after this call.
void TKXFuelComplaintPage::SetupPickMap(TKXMapView* view, const TKXFuelStation& station) {
    const auto placeMarkers = [station](TKXMapView* map, double lat, double lng) {
        map->ClearMarkers();
        TKXMapMarker before;
        before.Kind = mkPill;
        before.Text = Tr("bisher");
        before.Color = TKXMapView::MarkerColor(plUnknown);
        before.Lat = station.Lat;
        before.Lng = station.Lng;
        map->AddMarker(before);
        // Until another place is chosen, both positions are equal and the pill stands alone.
        if (lat != station.Lat || lng != station.Lng) {
            TKXMapMarker dot;
            dot.Kind = mkDot;
            dot.Color = L::Orange;
            dot.Lat = lat;
            dot.Lng = lng;
            map->AddMarker(dot);
        }
    };
    placeMarkers(view, FLat, FLng);
    view->SetView(FLat, FLng, 17);
    // The map belongs to an overlay on the window and may outlive the page, so a click checks
    // first whether the page still exists.
    QPointer<TKXFuelComplaintPage> page(this);
    view->OnMapClick = [page, view, placeMarkers](const TKXLatLng& at) {
        if (!page)
            return;
        page->SetPosition(at.Lat, at.Lng);
        // The position is read back from the page because SetPosition has rounded it.
        placeMarkers(view, page->FLat, page->FLng);
        if (page->Shell())
            page->Shell()->Toast(Tr("Standort übernommen"), false);
    };
}

void TKXFuelComplaintPage::SendClick() {
    TKXFuelStation station;
    if (FSending || !Station(station))
        return;
    // Invalid input never reached the members, so without this check the value before it would be
    // sent unnoticed.
    if (MarkBadNumbers(Body()))
        return RefuseSave(*this);
    const auto refuse = [this](const QString& text) {
        if (Shell())
            Shell()->Toast(text, true);
    };
    TKXComplaintKind kind = ckStatusOpen;
    if (!TryComplaintKindFromKey(FKind, kind))
        return refuse(Tr("Bitte wählen, was nicht stimmt."));
    TKXComplaint complaint = TKXComplaint::Create(station.Id, kind);
    complaint.Price = FPrice;
    complaint.Lat = FLat;
    complaint.Lng = FLng;
    complaint.Text = FText.trimmed();
    // Both differences must be below one step of the sixth decimal to count as unchanged. With a
    // station at 52.5200004, an entry of 52.52 differs by 0.0000004 and is refused; 52.5201
    // passes.
    if (ComplaintGroupOf(kind) == cgLocation && std::abs(FLat - station.Lat) < 0.000001 &&
        std::abs(FLng - station.Lng) < 0.000001)
        return refuse(Tr("Bitte den richtigen Standort wählen – er ist noch derselbe wie bisher."));
    QString message;
    if (!ValidateComplaint(complaint, message))
        return refuse(message);
    TKXApp& app = TKXApp::Current();
    if (ComplaintAlreadySent(app.Setting(KJournalKey), station.Id, kind, TKXClock::Today()))
        return refuse(Tr("Diesen Fehler hast du heute schon gemeldet – danke!"));
    // Set before Rebuild, so that the new button already shows the sending state.
    FSending = true;
    Rebuild();
    // The endpoint is read from the settings here; the background task works on copies of it and
    // the complaint and does not touch the page.
    const QString endpoint = ComplaintEndpoint(AppSettingGetter());
    TKXFuelAsync::Run<TKXComplaintResult>(
        this, [complaint, endpoint] { return SendComplaint(complaint, {}, endpoint); },
        [this, complaint](const TKXComplaintResult& result) {
            FSending = false;
            if (result.Ok) {
                TKXApp& context = TKXApp::Current();
                // The journal is written after success alone, so a failed report can be repeated
                // the same day. The setting is read afresh, as it may have changed since the
                // check.
                context.SetSetting(KJournalKey,
                                   AddToComplaintJournal(context.Setting(KJournalKey), complaint.StationId,
                                                         complaint.Kind, TKXClock::Today()));
                FDone = true;
                FDoneText = result.Message;
            } else if (Shell()) {
                Shell()->Toast(result.Message, true);
            }
            // On failure this brings back the form with the entered values and a working button.
            Rebuild();
        });
}

} // namespace kx
