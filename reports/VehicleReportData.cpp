// The second half of the vehicle file: the master data in six key/value grids, the notes, and the
// logbook of the chosen period with its sum row.
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Contacts.h"
#include "reports/Texts.h"
#include "reports/VehicleReport.h"

namespace kx {

namespace {

// Entries between two progress reports of the logbook.
constexpr int KProgressStep = 500;

// Joins the two month names in the order given, without sorting, so a season that runs over the
// turn of the year, such as 11 to 3, still starts with month 11. The caller passes both months
// above 0.
QString SeasonText(int from, int to) {
    return MonthName(from) + QStringLiteral(" – ") + MonthName(to);
}

} // namespace

// Draws the master data as six grids that share one items list: rows are appended, then a call of
// grid draws them under its title and empties the list. The order of the statements is therefore
// the order on the page, and a row belongs to the next grid call below it. Most values come from
// the loaded model, but the insurer's name and the latest counter readings are fetched from the
// repository while drawing.
void TVehicleReport::MasterDataSection() {
    SectionHeading(Tr("Stammdaten"), {}, 150);
    // Only German vehicles get the field codes of the registration certificate. The same flag also
    // decides the HSN / TSN row, the label of the document number and the fuel code behind the
    // energy.
    const bool codes = FV.Country == cDE;
    std::vector<TKVItem> items;
    const auto grid = [&](const QString& title, bool showCodes) {
        KeyValueGrid(title, items, showCodes);
        // Without this the rows of one grid would appear again in the next one, since the list is
        // captured by reference.
        items.clear();
    };
    // Gives an empty code for vehicles from other countries, so the rows below need no country
    // test of their own. The codes passed in are plain ASCII, which fromLatin1 converts unchanged.
    const auto code = [&](const char* text) { return codes ? QString::fromLatin1(text) : QString(); };

    AddKV(items, code("A"), Tr("Kennzeichen"), FV.Plate);
    if (!FV.PlateTypeId.isEmpty())
        AddKV(items, {}, Tr("Kennzeichenart"), ItemText(FV.PlateTypeId));
    // Both months are needed: with 4 and 0 the row is left out instead of showing half a range.
    if (FV.SeasonFrom > 0 && FV.SeasonTo > 0)
        AddKV(items, {}, Tr("Saison"), SeasonText(FV.SeasonFrom, FV.SeasonTo));
    AddKV(items, {}, Tr("Land"), CountryName(FV.Country));
    if (FV.FirstReg > 0)
        AddKV(items, code("B"), Tr("Erstzulassung"), FormatDateOrDash(FV.FirstReg));
    if (FV.RegDate > 0)
        AddKV(items, code("I"), Tr("Zulassung auf Halter"), FormatDateOrDash(FV.RegDate));
    // One of the two numbers is enough for the row, and the separator stays: an HSN "0603" without
    // a TSN prints "0603 / ". Outside Germany the whole row goes, not just its code.
    if (codes && (!FV.Hsn.isEmpty() || !FV.Tsn.isEmpty()))
        AddKV(items, code("2.1/2.2"), Tr("HSN / TSN"), FV.Hsn + QStringLiteral(" / ") + FV.Tsn);
    AddKV(items, code("K"), Tr("Typgenehmigung"), FV.TypeApproval);
    if (!FV.EgClass.isEmpty())
        AddKV(items, code("J"), Tr("EG-Klasse"), ItemText(FV.EgClass));
    if (!FV.BodyType.isEmpty())
        AddKV(items, code("4"), Tr("Aufbau"), ItemText(FV.BodyType));
    AddKV(items, code("C.1"), Tr("Halter"), FV.Holder);
    AddKV(items, {}, Tr("Eigentümer"), FV.Owner);
    AddKV(items, {}, codes ? Tr("ZB-II-Nummer") : Tr("Dokumentnummer"), FV.Zb2No);
    grid(Tr("Zulassung"), codes);

    const QString makeName = ItemText(FV.MakeId);
    // The name found for the make id goes first; the free text is used only when that lookup gives
    // nothing.
    AddKV(items, code("D.1"), Tr("Marke"), makeName.isEmpty() ? FV.MakeText : makeName);
    AddKV(items, code("D.3"), Tr("Modell"), FV.ModelText);
    AddKV(items, code("D.2"), Tr("Variante"), FV.VariantName);
    AddKV(items, {}, Tr("Handelsname"), FV.TradeName);
    if (FV.BuildYear > 0)
        AddKV(items, {}, Tr("Baujahr"), QString::number(FV.BuildYear));
    if (FV.ModelYear > 0)
        AddKV(items, {}, Tr("Modelljahr"), QString::number(FV.ModelYear));
    // FTank1 starts as a null pointer, so it is tested before its energy id is read. Only this
    // tank counts here; the grid of counters and tanks further down goes through the whole list.
    if (FTank1 && !FTank1->EnergyId.isEmpty()) {
        QString energy = ItemText(FTank1->EnergyId);
        // With the energy name "Diesel" and the fuel code "0002" the value becomes "Diesel
        // (0002)".
        if (codes && !FV.FuelCode.isEmpty())
            energy += QStringLiteral(" (") + FV.FuelCode + u')';
        AddKV(items, code("P.3"), Tr("Energie"), energy);
    }
    AddKV(items, code("P.2"), Tr("Leistung"), PowerText(FV.PowerKw));
    // IntWithUnit turns 1968 into "1968 cm³" and 0 into an empty text, so numbers passed through
    // it need no test for a missing value here.
    AddKV(items, code("P.1"), Tr("Hubraum"), IntWithUnit(FV.DisplacementCcm, QStringLiteral("cm³")));
    if (FV.BatteryKwh > 0)
        AddKV(items, {}, Tr("Akku"), FormatDecimal(1, FV.BatteryKwh) + QStringLiteral(" kWh"));
    AddKV(items, code("P.4"), Tr("Nenndrehzahl"), IntWithUnit(FV.RatedRpm, Tr("U/min")));
    if (!FV.EmissionClass.isEmpty())
        AddKV(items, code("V.9"), Tr("Emissionsklasse"), ItemText(FV.EmissionClass));
    AddKV(items, code("V.7"), Tr("CO₂"), IntWithUnit(FV.Co2, QStringLiteral("g/km")));
    AddKV(items, code("T"), Tr("Höchstgeschwindigkeit"), IntWithUnit(FV.Vmax, QStringLiteral("km/h")));
    // Equal sizes on both axles share one row, whatever their case: "205/55 R16 91v" and "205/55
    // R16 91V" count as the same. Two empty sizes are equal as well, but the first test sends them
    // to the two separate rows.
    if (!FV.TyresFront.isEmpty() && FV.TyresFront.compare(FV.TyresRear, Qt::CaseInsensitive) == 0) {
        AddKV(items, code("15.1"), Tr("Reifen"), FV.TyresFront);
    } else {
        AddKV(items, code("15.1"), Tr("Reifen vorn"), FV.TyresFront);
        AddKV(items, code("15.2"), Tr("Reifen hinten"), FV.TyresRear);
    }
    grid(Tr("Technik"), codes);

    const QString kg = QStringLiteral("kg"), mm = QStringLiteral("mm");
    AddKV(items, code("G"), Tr("Leermasse"), IntWithUnit(FV.MassEmpty, kg));
    AddKV(items, code("F.1"), Tr("Zul. Gesamtmasse (techn.)"), IntWithUnit(FV.MassTotalTech, kg));
    AddKV(items, code("F.2"), Tr("Zul. Gesamtmasse"), IntWithUnit(FV.MassTotalNat, kg));
    // The empty unit gives the bare number, 2 axles as "2", without a trailing blank.
    AddKV(items, code("L"), Tr("Achsen"), IntWithUnit(FV.Axles, {}));
    AddKV(items, {}, Tr("Angetriebene Achsen"), IntWithUnit(FV.DrivenAxles, {}));
    AddKV(items, code("O.1"), Tr("Anhängelast gebremst"), IntWithUnit(FV.TowBraked, kg));
    AddKV(items, code("O.2"), Tr("Anhängelast ungebremst"), IntWithUnit(FV.TowUnbraked, kg));
    AddKV(items, {}, Tr("Stützlast"), IntWithUnit(FV.SupportLoad, kg));
    AddKV(items, code("18"), Tr("Länge"), IntWithUnit(FV.LengthMm, mm));
    AddKV(items, code("19"), Tr("Breite"), IntWithUnit(FV.WidthMm, mm));
    AddKV(items, code("20"), Tr("Höhe"), IntWithUnit(FV.HeightMm, mm));
    AddKV(items, code("S.1"), Tr("Sitzplätze"), IntWithUnit(FV.Seats, {}));
    AddKV(items, code("S.2"), Tr("Stehplätze"), IntWithUnit(FV.Standing, {}));
    grid(Tr("Maße & Gewichte"), codes);

    if (FV.PurchaseDate > 0)
        AddKV(items, {}, Tr("Kaufdatum"), FormatDateOrDash(FV.PurchaseDate));
    // A default Currency counts as not entered. The test is for inequality, not for above zero, so
    // a negative amount would still be printed.
    if (FV.PurchasePrice != Currency())
        AddKV(items, {}, Tr("Kaufpreis"), FormatMoney(FV.PurchasePrice, FCur));
    // The reading is formatted with the vehicle's counter kind, so a vehicle without a counter
    // gets no row even if a value is stored.
    if (FV.CounterAtPurchase > 0 && FKind != ckNone)
        AddKV(items, {}, Tr("Zählerstand bei Kauf"), FormatCounter(FKind, FV.CounterAtPurchase));
    AddKV(items, {}, Tr("Verkäufer"), FV.Seller);
    AddKV(items, {}, Tr("Finanzierung"), FV.Financing);
    if (FV.ResidualValue != Currency())
        AddKV(items, {}, Tr("Restwert"), FormatMoney(FV.ResidualValue, FCur));
    if (!FV.InsurerId.isEmpty()) {
        AddKV(items, {}, Tr("Versicherer"), ContactName(FRepo, FV.InsurerId));
    }
    AddKV(items, {}, Tr("Versicherungsnummer"), FV.InsuranceNo);
    AddKV(items, {}, Tr("Tarif"), FV.InsuranceTariff);
    AddKV(items, {}, Tr("SF-Klasse"), FV.SfClass);
    if (FV.Deductible != Currency())
        AddKV(items, {}, Tr("Selbstbeteiligung"), FormatMoney(FV.Deductible, FCur));
    if (FV.InsuranceEnd > 0)
        AddKV(items, {}, Tr("Vertragsende"), FormatDateOrDash(FV.InsuranceEnd));
    // No row of this grid carries a code, so codes are switched off for German vehicles too.
    grid(Tr("Kauf & Versicherung"), false);

    for (const TKXCounter& counter : FModel.Counters) {
        if (counter.Kind == ckNone)
            continue;
        // Asks the repository once for each counter shown. Each one is formatted with its own
        // kind, not with FKind, because a vehicle can have counters of different kinds.
        QString value = FormatCounter(counter.Kind, FRepo.LastCounterValue(FV.Id, counter.Id));
        // The start value is only shown behind the latest reading and not subtracted from it:
        // 84200 with a start of 1200 stays 84200, followed by the start in brackets.
        if (counter.StartValue > 0)
            value += QStringLiteral(" (") + Tr("Start") + u' ' +
                     FormatCounter(counter.Kind, counter.StartValue) + u')';
        AddKV(items, {}, counter.Name.isEmpty() ? CounterKindName(counter.Kind) : counter.Name, value);
    }
    for (const TKXTank& tank : FModel.Tanks) {
        QString value = ItemText(tank.EnergyId);
        // Joining this way leaves out a blank energy name, so a tank with only a capacity shows
        // just that. A capacity of 0 counts as unknown and adds nothing.
        if (tank.Capacity > 0)
            value = JoinNonBlank({value, FormatQuantity(TankUnit(&tank), 0, tank.Capacity)});
        // A tank with neither energy nor capacity gets a dash as its value. The label uses the
        // stored tank number, not the position in the list.
        AddKV(items, {}, Tr("Tank %1").arg(tank.Nr), value.isEmpty() ? QStringLiteral("–") : value);
    }
    grid(Tr("Zähler & Tanks"), false);

    if (FV.AgriDiesel)
        AddKV(items, {}, Tr("Agrardiesel"), Tr("berechtigt"));
    AddKV(items, {}, Tr("Betrieb"), FV.Farm);
    AddKV(items, {}, Tr("Standort"), FV.Location);
    grid(Tr("Landwirtschaft"), false);

    // Trimming serves the test only, so notes made of blanks draw no heading; other notes are
    // printed as stored.
    if (!FV.Notes.trimmed().isEmpty()) {
        // Must come before the heading is drawn: 28 of the 40 go to the heading, and the remaining
        // 12 hold a first line of text (8.5 × 1.35 is about 11.5).
        FPdf.EnsureSpace(40);
        FPdf.Text(FPdf.FMarginLeft, FPdf.FY + 14, Tr("Notizen"), 9.5f, true, rc::Navy);
        FPdf.FY += 28;
        // Paragraph's result is added to FY, so that whatever is drawn next starts below the
        // notes.
        FPdf.FY += FPdf.Paragraph(FPdf.FMarginLeft, FPdf.FY, FPdf.ContentWidth(), FV.Notes, 8.5f, false,
                                  rc::Text, 1.35f);
    }
}

// Prints the rows the model already holds. The period in the options is used here for the
// heading's hint only and filters nothing, so the two agree only if the model was loaded with the
// same options.
void TVehicleReport::LogbookSection() {
    QString hint;
    // A bound of 0 is open and shown as "…": with only LogFrom set the hint reads as that date, a
    // dash and "…".
    if (FOpt.LogFrom > 0 || FOpt.LogTo > 0) {
        const QString start = FOpt.LogFrom > 0 ? FormatDateOrDash(FOpt.LogFrom) : QStringLiteral("…");
        hint = start + QStringLiteral(" – ") +
               (FOpt.LogTo > 0 ? FormatDateOrDash(FOpt.LogTo) : QStringLiteral("…"));
    } else {
        hint = Tr("alle Einträge");
    }
    SectionHeading(Tr("Logbuch"), hint, 110);

    const TKXLogbookModel& logbook = FModel.Logbook;
    // Returns before BeginTable, so an empty logbook leaves no table to end and gets no sum row.
    if (logbook.Rows.empty()) {
        EmptyText(Tr("Keine Einträge im gewählten Zeitraum."));
        return;
    }
    // Cells are matched to these six columns by position, so the row calls below, the sum row
    // included, must pass six cells in the same order.
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Datum"), DateColumnWidth(52, 8), paLeft),
         TKXPdfColumn::Make(Tr("Art"), 62, paLeft), TKXPdfColumn::Make(Tr("Beschreibung"), 0, paLeft),
         TKXPdfColumn::Make(Tr("Stand"), 66, paRight), TKXPdfColumn::Make(Tr("Menge"), 60, paRight),
         TKXPdfColumn::Make(Tr("Betrag"), 66, paRight)},
        8, 15, true);
    const int total = logbook.Count();
    int count = 0;
    for (const TKXLogbookRow& row : logbook.Rows) {
        // A reading or quantity of 0 leaves its cell blank, while the amount is printed even when
        // it is zero.
        FPdf.TableRow({FormatDateOrDash(row.Date), row.Kind, row.Description,
                       row.Reading > 0 ? FormatCounter(row.ReadingKind, row.Reading) : QString(),
                       row.Quantity > 0 ? FormatQuantity(row.Unit, 2, row.Quantity) : QString(),
                       FormatMoney(row.Amount, FCur)});
        // Moves the progress from 0.15 towards 0.95: entry 1000 of 2000 reports 0.15 + 0.8 × 0.5 =
        // 0.55. A logbook with fewer than 500 entries reports nothing here.
        if (++count % KProgressStep == 0)
            Progress(0.15 + 0.8 * double(count) / double(total));
    }
    // May be null; the quantity cell of the sum row then stays empty.
    const TKXQuantityTotal* quantity = logbook.SingleQuantity();
    FPdf.TableRow({Tr("Summe"), QString(), Tr("%1 Einträge").arg(total), QString(),
                   quantity ? FormatQuantity(quantity->Unit, 2, quantity->Quantity) : QString(),
                   FormatMoney(logbook.AmountSum, FCur)},
                  true, rc::LightFill);
    FPdf.EndTable();
}

// The list is flat, a German text followed by its English one, so a missing entry would shift all
// pairs after it. The German text is the key and must match the text given to Tr letter for
// letter, including "%1".
void RegisterVehicleReportDataTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Stammdaten", "Master data",
        "Zulassung", "Registration",
        "Kennzeichenart", "Plate type",
        "Saison", "Season",
        "Land", "Country",
        "Zulassung auf Halter", "Registered to holder",
        "HSN / TSN", "HSN / TSN",
        "Typgenehmigung", "Type approval",
        "EG-Klasse", "EC vehicle category",
        "Aufbau", "Body type",
        "Eigentümer", "Owner",
        "ZB-II-Nummer", "Registration cert. II no.",
        "Dokumentnummer", "Document number",
        "Technik", "Technical data",
        "Marke", "Make",
        "Modell", "Model",
        "Variante", "Variant",
        "Handelsname", "Trade name",
        "Modelljahr", "Model year",
        "Hubraum", "Displacement",
        "Akku", "Battery",
        "Nenndrehzahl", "Rated speed",
        "U/min", "rpm",
        "Emissionsklasse", "Emission class",
        "CO₂", "CO₂",
        "Höchstgeschwindigkeit", "Top speed",
        "Reifen", "Tires",
        "Reifen vorn", "Front tires",
        "Reifen hinten", "Rear tires",
        "Maße & Gewichte", "Dimensions & weights",
        "Leermasse", "Kerb weight",
        "Zul. Gesamtmasse (techn.)", "Max. weight (technical)",
        "Zul. Gesamtmasse", "Max. permitted weight",
        "Achsen", "Axles",
        "Angetriebene Achsen", "Driven axles",
        "Anhängelast gebremst", "Towing capacity braked",
        "Anhängelast ungebremst", "Towing capacity unbraked",
        "Stützlast", "Nose weight",
        "Länge", "Length",
        "Breite", "Width",
        "Höhe", "Height",
        "Sitzplätze", "Seats",
        "Stehplätze", "Standing places",
        "Kauf & Versicherung", "Purchase & insurance",
        "Kaufdatum", "Purchase date",
        "Kaufpreis", "Purchase price",
        "Zählerstand bei Kauf", "Reading at purchase",
        "Verkäufer", "Seller",
        "Finanzierung", "Financing",
        "Restwert", "Residual value",
        "Versicherer", "Insurer",
        "Versicherungsnummer", "Policy number",
        "Tarif", "Tariff",
        "SF-Klasse", "No-claims class",
        "Selbstbeteiligung", "Excess",
        "Vertragsende", "Contract end",
        "Zähler & Tanks", "Counters & tanks",
        "Start", "start",
        "Tank %1", "Tank %1",
        "Landwirtschaft", "Farming",
        "Agrardiesel", "Agri diesel",
        "berechtigt", "eligible",
        "Betrieb", "Farm",
        "Standort", "Location",
        "Notizen", "Notes",
        "Logbuch", "Logbook",
        "alle Einträge", "all entries",
        "Keine Einträge im gewählten Zeitraum.", "No entries in the selected period.",
        "Datum", "Date",
        "Art", "Type",
        "Beschreibung", "Description",
        "Stand", "Reading",
        "Menge", "Quantity",
        "%1 Einträge", "%1 entries",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
