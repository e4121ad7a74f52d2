// The import wizard's views of the steps after the file choice: vehicle and source, map columns,
// preview and result.
#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "catalog/VehicleRules.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Insights.h"
#include "pages/import/Import.h"
#include "pages/import/ImportLook.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QFileInfo>
#include <algorithm>

namespace kx {

using Look = TKXImportLook;

namespace {

// Joins name and plate, heading and count, and the parts of a preview row; the spaces belong to
// it, so callers add none.
const QString KSep = QStringLiteral(" · ");
// Currency code for the unit prices and amounts of the preview rows; it is fixed here, not taken
// from the file.
const QString KEur = QStringLiteral("EUR");

// Lays out form fields: one column with the narrow gap on a phone, up to desktopColumns with the
// wider gap otherwise. The minimum widths are separate so that a desktop row can take narrower
// fields than a phone, as the format fields do with 200 instead of 260.
TKXGrid* FormGrid(QWidget* parent, bool mobile, TKXMaxColumns desktopColumns, double minPhone,
                  double minDesktop) {
    return TKXKit::Grid(parent, mobile ? minPhone : minDesktop, mobile ? TKXMaxColumns(1) : desktopColumns,
                        mobile ? Look::GridGapPhone : Look::GridGapDesktop);
}

// Makes a choice field without an empty item. The change handlers below still map an unexpected
// key to a fallback or ignore it.
TKXChoiceField* Choice(QWidget* parent, const QString& caption, bool required = false) {
    TKXChoiceField* field = TKXKit::ChoiceField(parent, caption);
    field->SetAllowEmpty(false);
    field->SetRequired(required);
    return field;
}

} // namespace

// The singular text has the 1 written out, so the count is filled in only for the plural.
QString ImportToNoteText(int rows) {
    return CountText(rows, "Bei 1 Zeile kommen die Betriebsstunden oder der Kilometerstand in die Notiz.",
                     "Bei %d Zeilen kommen die Betriebsstunden oder der Kilometerstand in die Notiz.");
}

// Classifies by the counts alone, and the order of the checks matters. With Valid 0 and Total 10,
// 10 duplicates give pnAllThere, 7 give pnNothingNew and 0 give pnCheckMapping. One valid row is
// enough for pnNone, however many others are faulty.
TKXPreviewNote PreviewNoteOf(const TKXImportPreview& preview) {
    if (preview.Valid > 0)
        return pnNone;
    // Has to stand before the comparison with Total: an empty preview has 0 duplicates of 0 rows
    // and would otherwise be reported as all there.
    if (preview.Duplicates == 0)
        return pnCheckMapping;
    return preview.Duplicates == preview.Total ? pnAllThere : pnNothingNew;
}

// The number in the text is Duplicates. For pnAllThere it equals Total; for pnNothingNew it is
// smaller, so that sentence also speaks of the other rows.
QString PreviewNoteText(const TKXImportPreview& preview) {
    switch (PreviewNoteOf(preview)) {
    case pnAllThere:
        return CountText(preview.Duplicates,
                         "Die eine Zeile der Datei ist schon vorhanden – es gibt nichts Neues zu übernehmen.",
                         "Alle %d Zeilen sind schon vorhanden – es gibt nichts Neues zu übernehmen.");
    case pnNothingNew:
        return CountText(preview.Duplicates,
                         "1 Zeile ist schon vorhanden; keine andere Zeile kann übernommen werden.",
                         "%d Zeilen sind schon vorhanden; keine andere Zeile kann übernommen werden.");
    case pnCheckMapping:
        return Tr("Keine Zeile kann übernommen werden. Prüfe die Spaltenzuordnung und das Format.");
    // Listed instead of a default branch, so a compiler that checks enum switches can point out a
    // note added later.
    case pnNone:
        break;
    }
    return {};
}

// Without a preview, or when the note is pnCheckMapping or pnNone, the general sentence is used.
// Passing pnNone on would give an empty toast, because PreviewNoteText has no words for it.
QString NoRowTakenText(const std::optional<TKXImportPreview>& preview) {
    if (preview && (PreviewNoteOf(*preview) == pnAllThere || PreviewNoteOf(*preview) == pnNothingNew))
        return PreviewNoteText(*preview);
    return Tr("Keine Zeile kann übernommen werden.");
}

// ---- step 1: vehicle and source ----

void TKXImportPage::BuildVehicleStep() {
    // FDoc is used here without a null check, so a file must be loaded before this step is built.
    // The format fields write straight into FDoc when they change; there is no separate step that
    // applies them.
    const bool mobile = IsMobile();
    TKXKit::Section(FBody, Tr("Datei"), QString(), nullptr);
    TKXCard* file = TKXKit::Card(FBody, TKXTheme::CardPadding, 0);
    // Drops the folders: "/data/tank.csv" is shown as "tank.csv".
    InfoRow(file, Tr("Name"), QFileInfo(FDoc->FileName).fileName(), true);
    InfoRow(file, Tr("Erkannt als"), ImportSourceLabel(FDoc->DetectedSource), true);
    // Sections without rows are left out, as they are in the mapping step, so both steps speak of
    // the same sections.
    QStringList counts;
    for (const TKXImportSection& section : FDoc->Sections())
        if (section.RowCount > 0)
            counts << ImportSectionCountText(section);
    InfoRow(file, Tr("Zeilen"), counts.join(QStringLiteral(", ")), true);
    InfoRow(file, Tr("Kodierung"), FDoc->Encoding, true);
    // Last row of the card, hence no separator below it.
    InfoRow(file, Tr("Trennzeichen"), DelimiterName(FDoc->Delimiter), false);

    TKXKit::Section(FBody, Tr("Zielfahrzeug"), QString(), nullptr);
    TKXCard* target = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
    TKXGrid* grid = FormGrid(target, mobile, TKXMaxColumns(2), Look::FieldMinWidth, Look::FieldMinWidth);
    TKXChoiceField* vehicle = Choice(grid, Tr("Fahrzeug"), true);
    // A vehicle "Golf" with plate "X 1" is listed as "Golf · X 1"; without a plate the name stands
    // alone, with no dangling separator.
    for (const TKXVehicle& v : TKXApp::Current().Repo().Vehicles(false))
        vehicle->AddItem(v.Id, v.Plate.isEmpty() ? v.Name : v.Name + KSep + v.Plate, 0,
                         TKXKit::VehicleIcon(v.VehicleTypeId));
    // The key shares the field with the vehicle ids, so it must differ from all of them;
    // ChooseVehicle tells the two cases apart by it.
    vehicle->AddItem(KNewVehicleKey, Tr("Neues Fahrzeug anlegen"), 0, QStringLiteral("plus"));
    // The key is set before the handler is attached, so filling in the current choice cannot count
    // as a change by the user. The other choice fields of these steps keep the same order.
    vehicle->SetKey(FNewVehicle ? KNewVehicleKey : FVehicleId);
    OnChange(vehicle, this, [this, vehicle](QObject*) { ChooseVehicle(vehicle->Key()); });
    // These fields start from FNewName and FNewType, so input survives a rebuild of the page.
    // SetNewName trims, so a rebuilt field shows the name without outer spaces.
    if (FNewVehicle) {
        TKXTextField* name = TKXKit::TextField(grid, Tr("Name des neuen Fahrzeugs"), FNewName);
        name->SetRequired(true);
        OnChange(name, this, [this, name](QObject*) { SetNewName(name->Text()); });
        TKXChoiceField* type = Choice(grid, Tr("Fahrzeugart"), true);
        // The choices are loaded before the key is set, so that FNewType, "vt.car" at first, finds
        // its item.
        LoadCatalogChoices(*type, QStringLiteral("vehicle_type"), QString(), QString(), false);
        type->SetKey(FNewType);
        OnChange(type, this, [this, type](QObject*) { SetNewType(type->Key()); });
    }
    // The hint about skipped duplicates is for an existing vehicle; a new one has no entries to
    // compare with.
    TKXKit::Text(target,
                 FNewVehicle
                     ? Tr("Das Fahrzeug wird beim Import angelegt (Zähler und Tank nach der Fahrzeugart). "
                          "Weitere Angaben ergänzt du später in den Fahrzeugdaten.")
                     : Tr("Einträge, die es beim Zielfahrzeug schon gibt (gleiches Datum, gleicher "
                          "Zählerstand und Betrag), werden übersprungen."),
                 TKXTheme::Caption);

    TKXKit::Section(FBody, Tr("Quelle und Format"), QString(), nullptr);
    TKXCard* source = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
    TKXGrid* formats = FormGrid(source, mobile, TKXMaxColumns(3), Look::FieldMinWidth, Look::FormatMinWidth);
    TKXChoiceField* templ = Choice(formats, Tr("Vorlage"));
    // Each key is the number of the enum value, which the handler turns back. "(erkannt)" follows
    // DetectedSource while the selection follows Source, so the mark stays on the detected
    // template after the user picks another.
    for (const TKXImportSource s : {isGeneric, isSpritmonitor, isDrivenote, isFuelio})
        templ->AddItem(QString::number(int(s)),
                       ImportSourceLabel(s) + (s == FDoc->DetectedSource
                                                   ? QStringLiteral(" (") + Tr("erkannt") + u')'
                                                   : QString()));
    templ->SetKey(QString::number(int(FDoc->Source)));
    OnChange(templ, this, [this, templ](QObject*) {
        const int source = templ->Key().toInt(); // a key that is no number counts as 0
        // The range check relies on isGeneric being the lowest and isFuelio the highest value
        // without gaps. A source added outside that range would be applied as isGeneric until the
        // check and the list above include it.
        FDoc->ApplyTemplate(source >= isGeneric && source <= isFuelio ? TKXImportSource(source) : isGeneric);
        // A template may change what the other fields show, so they are built again from FDoc.
        QueueRebuild();
    });
    TKXChoiceField* decimal = Choice(formats, Tr("Dezimalzeichen"));
    decimal->AddItem(QStringLiteral(","), Tr("Komma") + QStringLiteral(" (1.234,56)"));
    decimal->AddItem(QStringLiteral("."), Tr("Punkt") + QStringLiteral(" (1,234.56)"));
    decimal->SetKey(QString(FDoc->DecimalSep));
    OnChange(decimal, this, [this, decimal](QObject*) {
        // The key is the character itself. An empty key keeps the present separator, since at(0)
        // must not be called on an empty string.
        if (!decimal->Key().isEmpty())
            FDoc->DecimalSep = decimal->Key().at(0);
    });
    TKXChoiceField* dates = Choice(formats, Tr("Datumsformat"));
    dates->AddItem(QStringLiteral("dmy"), Tr("Tag zuerst (TT.MM.JJJJ)"));
    dates->AddItem(QStringLiteral("mdy"), Tr("Monat zuerst (MM/TT/JJJJ)"));
    // The date order is stored per section, but the step has one field for all. It shows the order
    // of the first section, or day first when there is none, and a change writes the same order to
    // each section.
    const auto& sections = FDoc->Sections();
    dates->SetKey(!sections.empty() && sections.front().DateOrder == doMDY ? QStringLiteral("mdy")
                                                                           : QStringLiteral("dmy"));
    OnChange(dates, this, [this, dates](QObject*) {
        const TKXDateOrder order = dates->Key() == QLatin1String("mdy") ? doMDY : doDMY;
        for (TKXImportSection& section : FDoc->Sections())
            section.DateOrder = order;
    });
    TKXKit::Text(
        source,
        Tr("Tag zuerst gilt auch für TT/MM/JJJJ. Jahr-zuerst-Angaben (JJJJ-MM-TT) und Uhrzeiten werden "
           "immer erkannt."),
        TKXTheme::Caption);
    BuildBottomNav(FBody);
}

// ---- step 2: map columns ----

void TKXImportPage::BuildMappingStep() {
    const bool mobile = IsMobile();
    TKXKit::Text(
        FBody,
        Tr("Wähle für jede Spalte der Datei, wohin sie gehört. Spalten, die du nicht brauchst, bleiben auf "
           "„nicht übernehmen“. Pflicht ist das Datum, dazu der Betrag (Kosten) bzw. die Menge "
           "(Tankungen)."),
        TKXTheme::Hint);
    // Taken by reference, but only for building: the handlers below keep indexes instead.
    auto& sections = FDoc->Sections();
    for (size_t i = 0; i < sections.size(); ++i) {
        TKXImportSection& section = sections[i];
        // Skipped sections still count in i. With sections of 0 and 12 rows, the one card shown
        // belongs to index 1, and its handlers must use that index.
        if (section.RowCount == 0)
            continue;
        TKXKit::Section(
            FBody, ImportSectionLabel(section) + KSep + CountText(section.RowCount, "1 Zeile", "%d Zeilen"),
            QString(), nullptr);
        TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
        TKXGrid* grid = FormGrid(card, mobile, TKXMaxColumns(3), Look::FieldMinWidth, Look::FieldMinWidth);
        TKXChoiceField* kind = Choice(grid, Tr("Art der Zeilen"));
        kind->AddItem(QStringLiteral("auto"), Tr("Automatisch (mit Menge = Tankung)"));
        kind->AddItem(QStringLiteral("fuel"), Tr("Tankungen"));
        kind->AddItem(QStringLiteral("cost"), Tr("Kosten"));
        // A kind other than fuel or cost is shown as "auto", and the handler maps back the same
        // way, so both directions have to be extended together for a new kind.
        kind->SetKey(section.Kind == rkFuel   ? QStringLiteral("fuel")
                     : section.Kind == rkCost ? QStringLiteral("cost")
                                              : QStringLiteral("auto"));
        // Looks the section up again by index when the change comes. A captured reference to the
        // vector's element would dangle if the list of sections were replaced or grew in the
        // meantime.
        OnChange(kind, this, [this, i, kind](QObject*) {
            const QString key = kind->Key();
            FDoc->Sections()[i].Kind = key == QLatin1String("fuel")   ? rkFuel
                                       : key == QLatin1String("cost") ? rkCost
                                                                      : rkAuto;
        });
        for (int j = 0; j < section.ColumnCount(); ++j) {
            const QString sample = ShortSample(section.Sample(j));
            // A column "Liter" whose sample is "41,5" gets the caption "Liter · z. B. 41,5";
            // without a sample the header stands alone. Header is read unchecked, so it needs an
            // entry for each of the ColumnCount columns.
            const QString caption =
                section.Header[j] +
                (sample.isEmpty() ? QString() : KSep + FillFormat(Tr("z. B. %s"), {sample}));
            // Mapping may be shorter than the number of columns; a column beyond its end counts as
            // not imported.
            const TKXImportField mapped =
                j < int(section.Mapping.size()) ? section.Mapping[size_t(j)] : ifNone;
            // The required mark sits on the column that is mapped to the date at this moment, so
            // it moves when the mapping changes.
            TKXChoiceField* column = Choice(grid, caption, mapped == ifDate);
            // The loop casts 0 to KImportFieldCount - 1 to fields, so the enum must start at 0 and
            // have no gaps.
            for (int f = 0; f < KImportFieldCount; ++f)
                column->AddItem(QString::number(f), ImportFieldLabel(TKXImportField(f)));
            column->SetKey(QString::number(int(mapped)));
            OnChange(column, this, [this, i, j, column](QObject*) {
                const int field = column->Key().toInt();
                FDoc->Sections()[i].SetMapping(
                    j, field >= 0 && field < KImportFieldCount ? TKXImportField(field) : ifNone);
                // The required mark and the warning about a missing date both depend on the
                // mapping, so the step has to be built again.
                QueueRebuild();
            });
        }
        // Checked per section, because each one has its own columns: a date mapped in one section
        // does not help the rows of another.
        if (section.ColumnOf(ifDate) < 0)
            TKXKit::Text(
                card,
                Tr("Keine Spalte ist dem Datum zugeordnet – diese Zeilen können nicht übernommen werden."),
                Look::MappingWarning);
    }
    BuildBottomNav(FBody);
}

// ---- step 3: preview ----

TKXCounterKind TKXImportPage::PreviewCounterKind() {
    TKXApp& app = TKXApp::Current();
    // A new vehicle is created by the import itself, so there is no stored counter to ask yet; the
    // defaults of the chosen vehicle type tell which counter it will get.
    if (FNewVehicle) {
        for (const TKXCatalogItem& item :
             app.Catalog().Items(QStringLiteral("vehicle_type"), {}, {}, true, IsEnglish()))
            if (item.Id == FNewType)
                return ParseTypeDefaults(item.Defaults).Counter;
        // Reached when the catalog has no item with the id in FNewType.
        return ckKm;
    }
    const auto vehicle = app.Repo().LoadVehicle(FVehicleId);
    QString counterId;
    const TKXCounterKind kind = vehicle ? MainCounterOf(app.Repo(), &*vehicle, counterId) : ckNone;
    // A vehicle that cannot be loaded and one without a main counter both end as ckNone, and are
    // shown in kilometres so that readings from the file still get a unit.
    return kind == ckNone ? ckKm : kind;
}

// Shows the evaluated preview: tiles from the counts, then the list of the rows kept in Rows, then
// the note. FPreview is empty while the evaluation runs, and then the step consists of its
// navigation alone.
void TKXImportPage::BuildPreviewStep() {
    if (!FPreview) {
        BuildBottomNav(FBody); // the evaluation runs under its progress card
        return;
    }
    const TKXImportPreview& preview = *FPreview;
    const bool mobile = IsMobile();
    const TKXCounterKind counterKind = PreviewCounterKind();
    // The four tiles form two rows of two on a phone and can stand in one row on the desktop.
    TKXGrid* tiles =
        TKXKit::Grid(FBody, mobile ? Look::TileMinPhone : Look::TileMinDesktop, TKXMaxColumns(mobile ? 2 : 4),
                     mobile ? Look::TileGapPhone : Look::GridGapDesktop);
    TKXKit::Kpi(tiles, Tr("Zeilen"), FormatDecimal(0, preview.Total), QString(), QString(), 0, true);
    TKXKit::Kpi(tiles, Tr("Werden übernommen"), FormatDecimal(0, preview.Valid), QString(), QString(), 0,
                false);
    // The preview counts duplicates and other skipped rows separately, so the tile adds them: 3
    // duplicates and 2 skipped rows show 5, with "3 doppelt" below.
    TKXKit::Kpi(tiles, Tr("Übersprungen"), FormatDecimal(0, preview.Duplicates + preview.Skipped), QString(),
                FillFormat(Tr("%d doppelt"), {QString::number(preview.Duplicates)}), 0, false);
    if (preview.Errors == 0)
        TKXKit::Kpi(tiles, Tr("Fehlerhaft"), QStringLiteral("0"), QString(), Tr("alles lesbar"),
                    TKXTheme::GoodText, false);
    else
        TKXKit::Kpi(tiles, Tr("Fehlerhaft"), FormatDecimal(0, preview.Errors), QString(),
                    Tr("werden nicht übernommen"), TKXTheme::ErrorText, false);

    if (preview.ToNote > 0)
        TKXKit::Text(FBody, ImportToNoteText(preview.ToNote), TKXTheme::Hint);

    const int shown = int(preview.Rows.size());
    // With 50 rows kept of a Total of 120 the heading reads "Die ersten 50 von 120 Zeilen"; when
    // both are equal it is "Alle Zeilen".
    TKXKit::Section(FBody,
                    shown < preview.Total
                        ? FillFormat(Tr("Die ersten %d von %d Zeilen"),
                                     {QString::number(shown), QString::number(preview.Total)})
                        : Tr("Alle Zeilen"),
                    QString(), nullptr);
    if (shown > 0) {
        // Fifty rows of two lines with an icon, an amount and often a badge take more than a frame to
        // make: they are made as they come near the view. Every row shows its line number under the
        // title, so each is a row with a subtitle.
        const auto rows = std::make_shared<const std::vector<TKXImportRow>>(preview.Rows);
        // All heights are given up front, so the list can reserve its full length before a row
        // exists. A row of another height would break that, which is why BuildPreviewRow gives
        // each row a subtitle.
        const std::vector<double> heights(rows->size(), TKXListRow::HeightFor(Tr("Zeile %d")));
        // The callback runs after this method has returned, when FPreview may already be reset, so
        // it holds its own shared copy of the rows and the counter kind by value. FPreviewRows is
        // a QPointer and turns null by itself when the list is deleted with the page's content.
        FPreviewRows = new TKXLazyRows(
            TKXKit::ListCard(FBody), Scroll(), heights, [this, rows, counterKind](int index, TKXStack* list) {
                RunGuarded(this, "preview row",
                           [&] { BuildPreviewRow(list, (*rows)[size_t(index)], counterKind); });
            });
    }
    // Judged by the counts, not by the rows listed: 120 duplicates are reported as 120 although 50
    // are shown. Only the mapping hint is in the error colour, since rows that are already there
    // are no fault.
    if (const TKXPreviewNote note = PreviewNoteOf(preview); note != pnNone)
        TKXKit::Text(FBody, PreviewNoteText(preview),
                     note == pnCheckMapping ? Look::ErrorText : Look::NoteText);
    BuildBottomNav(FBody);
}

// Makes one list row in one of two shapes. A row that was read (rsOk, rsDuplicate) shows its
// entry; a skipped or faulty one shows an alert icon and the reason. The line number is in the
// subtitle in both, so the user can find the row in the file.
void TKXImportPage::BuildPreviewRow(QWidget* card, const TKXImportRow& row, TKXCounterKind counterKind) {
    const QString line = FillFormat(Tr("Zeile %d"), {QString::number(row.Line)});
    QString icon;
    QRgb back = TKXTheme::NoneBack;
    QRgb fore = TKXTheme::NoneFore;
    QString title;
    QString sub;
    if (row.Status == rsOk || row.Status == rsDuplicate) {
        QStringList parts;
        // A counter reading that goes into the note beside the hours is no reading of the vehicle's
        // hours counter.
        if (row.HasCounter)
            parts << FormatCounter(row.Reading.CounterToNote ? ckKm : counterKind, row.Counter);
        if (row.Kind == ekFuel) {
            icon = QStringLiteral("fuel");
            back = TKXTheme::SoonBack;
            fore = TKXTheme::SoonStrong;
            // One unit serves quantity and price, so both always match: kWh for electric energy,
            // litres for anything else.
            const TKXEnergyUnit unit = IsElectricEnergy(row.EnergyId) ? euKWh : euLiter;
            parts << FormatQuantity(unit, 2, row.Quantity);
            // A price that is zero, as when the file gives none, is left out instead of being
            // shown as free fuel.
            if (row.UnitPrice > Currency())
                parts << FormatUnitPrice(row.UnitPrice, unit, KEur);
            // Only the exceptions are named; a full tank with nothing missed adds no words.
            if (!row.FullTank)
                parts << Tr("Teilbetankung");
            if (row.Missed)
                parts << Tr("Tankung vergessen");
            if (!row.Station.isEmpty())
                parts << row.Station;
            title = FormatDateOrDash(row.Date) + KSep + EntryKindName(row.Kind, row.EnergyId);
        } else {
            // The colours stay at the neutral values set above, which sets costs apart from
            // refuels in the list.
            icon = EntryKindIcon(row.Kind, QString());
            if (!row.CategoryId.isEmpty())
                parts << TKXApp::Current().Catalog().ItemName(row.CategoryId, IsEnglish());
            // Without a title of its own the row is named after its kind, so the date does not
            // stand alone.
            title = FormatDateOrDash(row.Date) + KSep +
                    (row.Title.isEmpty() ? EntryKindName(row.Kind, QString()) : row.Title);
        }
        if (row.HasHours)
            parts << FormatCounter(ckHours, row.Hours);
        if (!row.TimeText.isEmpty())
            parts << row.TimeText;
        // For a duplicate the reason takes the place of the details. A row without details shows
        // just "Zeile 7", with no separator after it.
        sub = row.Status == rsDuplicate ? line + KSep + ImportReasonText(row.Reason)
                                        : (parts.isEmpty() ? line : line + KSep + parts.join(KSep));
    } else {
        icon = QStringLiteral("alert");
        back = row.Status == rsError ? TKXTheme::DueBack : TKXTheme::SoonBack;
        fore = row.Status == rsError ? TKXTheme::DueStrong : TKXTheme::SoonText;
        // A row can be refused although its date was read, and then the date is the title. Without
        // one the title falls back to the line number.
        title =
            row.Date > KNoDate ? FormatDateOrDash(row.Date) : Tr("Zeile") + u' ' + QString::number(row.Line);
        sub = line + KSep + ImportReasonText(row.Reason);
    }
    // The amount is handed over for each status, so skipped and faulty rows show one too.
    TKXListRow* item = TKXKit::ListRow(card, icon, back, fore, title, sub, FormatMoney(row.Amount, KEur),
                                       QString(), nullptr, false);
    // A row with rsOk gets no badge. Duplicates and skipped rows share a colour and differ by the
    // word; the stronger colour is kept for errors.
    if (row.Status == rsDuplicate)
        item->SetBadge(Tr("doppelt"), dsSoon, false);
    else if (row.Status == rsSkipped)
        item->SetBadge(Tr("übersprungen"), dsSoon, false);
    else if (row.Status == rsError)
        item->SetBadge(Tr("Fehler"), dsDue, false);
}

// ---- step 4: result ----

void TKXImportPage::BuildResultStep() {
    const bool mobile = IsMobile();
    // Steers the rest of the step: with entries imported and not undone, the logbook and undo
    // buttons come first; otherwise choosing another file is the main action.
    const bool imported = !FUndone && FResult.Imported > 0;
    TKXCard* card = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
    if (FUndone) {
        TKXKit::Text(card, Tr("Import rückgängig gemacht"), TKXTheme::CardTitle);
        TKXKit::Text(card,
                     FillFormat(Tr("%d importierte Einträge wurden wieder entfernt."),
                                {QString::number(FResult.Imported)}),
                     TKXTheme::Body);
        if (FVehicleRemoved)
            TKXKit::Text(card, Tr("Das beim Import angelegte Fahrzeug wurde ebenfalls entfernt."),
                         TKXTheme::Body);
    } else {
        TKXKit::Text(card, Tr("Import abgeschlossen"), TKXTheme::CardTitle);
        // FDoc is checked here, unlike in the earlier steps; without a document the file name is
        // empty and the count still shows.
        TKXKit::Text(card,
                     FillFormat(Tr("Aus „%s“ wurden %d Einträge übernommen."),
                                {FDoc ? QFileInfo(FDoc->FileName).fileName() : QString(),
                                 QString::number(FResult.Imported)}),
                     TKXTheme::Body);
        // The vehicle may be gone or marked as deleted by the time the step is built; the line is
        // then left out.
        if (const auto vehicle = TKXApp::Current().Repo().LoadVehicle(TargetVehicleId());
            vehicle && !vehicle->Deleted)
            TKXKit::Text(card, Tr("Fahrzeug") + QStringLiteral(": ") + vehicle->Name, TKXTheme::Hint);
    }
    if (!FUndone) {
        TKXGrid* tiles = TKXKit::Grid(FBody, mobile ? Look::ResultTileMinPhone : Look::TileMinDesktop,
                                      TKXMaxColumns(3), mobile ? Look::TileGapPhone : Look::GridGapDesktop);
        TKXKit::Kpi(tiles, Tr("Importiert"), FormatDecimal(0, FResult.Imported), QString(), QString(), 0,
                    true);
        // Shows Skipped as it stands, without adding Duplicates as the preview's tile does.
        TKXKit::Kpi(tiles, Tr("Übersprungen"), FormatDecimal(0, FResult.Skipped), QString(),
                    FillFormat(Tr("%d doppelt"), {QString::number(FResult.Duplicates)}), 0, false);
        TKXKit::Kpi(tiles, Tr("Fehlerhaft"),
                    FResult.Failed == 0 ? QStringLiteral("0") : FormatDecimal(0, FResult.Failed), QString(),
                    QString(), 0, false);
    }
    const TKXNotifyEvent again = [this](QObject*) { StartOver(); };
    // A lambda because the button has two possible places: right after the tiles as the primary
    // button, or at the end as an outlined one. It captures locals by reference and so must be
    // called within this method; the click handler it passes on captures just the page.
    const auto anotherFile = [&] {
        TKXControl* row = TKXKit::Row(FBody, Look::ButtonRow);
        TKXKit::Button(row, Tr("Weitere Datei importieren"),
                       imported ? TKXTheme::OutlineButton : TKXTheme::PrimaryButton, again,
                       QStringLiteral("upload"))
            ->SetAlign(mobile ? alClient : alLeft);
    };
    if (!imported) {
        anotherFile();
    } else {
        TKXControl* row = TKXKit::Row(FBody, Look::ButtonRow);
        TKXButton* logbook = TKXKit::Button(
            row, Tr("Zum Logbuch"), TKXTheme::PrimaryButton, [this](QObject*) { LogbookClick(); },
            QStringLiteral("list"));
        logbook->SetAlign(mobile ? alClient : alLeft);
        // Id and count are copied into the click handler, so the undo asked for is the one of the
        // import shown here, even if FResult has changed since.
        const QString importId = FResult.ImportId;
        const int count = FResult.Imported;
        // On a phone the button gets a row of its own, as each button fills its row; on the
        // desktop it stands beside the logbook button and needs the gap set below.
        TKXButton* undo = TKXKit::Button(
            mobile ? TKXKit::Row(FBody, Look::ButtonRow) : row, Tr("Rückgängig"), TKXTheme::OutlineButton,
            [this, importId, count](QObject*) { ConfirmUndo(importId, count, true); },
            QStringLiteral("refresh"));
        undo->SetAlign(mobile ? alClient : alLeft);
        if (!mobile)
            undo->SetMargins(TKXMargins(Look::ButtonGap, 0, 0, 0));
    }
    if (!FResult.Notes.empty()) {
        TKXKit::Section(FBody, FillFormat(Tr("Hinweise (%d)"), {QString::number(FResult.MessageCount)}),
                        QString(), nullptr);
        TKXCard* notes = TKXKit::Card(FBody, TKXTheme::CardPadding, TKXTheme::CardGap);
        // Put into words now, in the language of this build of the page.
        QStringList texts;
        // Stops at KResultMessages, so a long result does not put notes into words that would not
        // be listed.
        for (size_t i = 0; i < FResult.Notes.size() && i < size_t(KResultMessages); ++i)
            texts << ImportNoteText(FResult.Notes[i]);
        // The total is at least the number of notes held. With 260 messages, 200 are listed and
        // the last line says that there are 60 more.
        TKXKit::Text(
            notes, ResultMessagesText(texts, std::max<int>(FResult.MessageCount, int(FResult.Notes.size()))),
            Look::Notes);
    }
    if (imported)
        anotherFile();
}

} // namespace kx
