#pragma once
// The recurring cost pages of the current vehicle: the list of its series with the yearly total
// (route "series") and the series editor with its live booking preview (route "series_edit"); and the
// one-line summary the deadlines page shows. Texts of rhythm, unit, category and VAT rate are free
// functions, tested without widgets.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Types.h"
#include "ui/Page.h"

#include <QString>
#include <memory>
#include <optional>

namespace kx {

class TKXDateField;
class TKXMoneyField;
class TKXNumberField;
class TKXText;
class TKXTextField;

// ---- decisions ----------------------------------------------------------------------------------

// "%1 aktiv · %2 pro Jahr" over the vehicle's active series (the yearly cost in the vehicle's
// currency); empty for an empty id or without an active series. Store errors pass on.
QString SeriesSummaryText(const QString& vehicleId);
// The series has a due date from today on.
bool IsSeriesActive(const TKXCostSeries& series, TDate today);
// The vehicle's currency code; "EUR" without vehicle or code. Store errors pass on.
QString VehicleCurrency(const QString& vehicleId);
// "monatlich", "vierteljährlich", "alle 2 Wochen" ... in the UI language.
QString SeriesRhythmText(int count, TKXIntervalUnit unit);
// "Tage", "Wochen", "Monate", "Jahre" in the UI language.
QString SeriesUnitText(TKXIntervalUnit unit);
// The key of a unit in the unit choice ("day", "week", "month", "year") and back (false when unknown).
QString SeriesUnitKey(TKXIntervalUnit unit);
bool SeriesUnitOfKey(const QString& key, TKXIntervalUnit& unit);
// "Ohne Kostenart" for an empty key, else the catalog name in the UI language.
QString SeriesCategoryText(const QString& categoryKey);
// The rate in the invariant format ("19", "8.1"), the key of the VAT choice.
QString VatRateKey(double rate);
// The rate as a percentage, with one decimal when it has a fraction ("19 %", "8,1 %").
QString VatRateText(double rate);
// The booking preview: rhythm and yearly cost, the next due date, and what saving books up to today.
// "Bitte Intervall und Start angeben." without count or start.
QString SeriesPreviewText(const TKXCostSeries& series, const QString& currency, TDate today);
// The toast after saving: "Gespeichert", or with the number of entries booked.
QString SeriesSavedText(int booked);

// ---- the list -----------------------------------------------------------------------------------

// The series of the current vehicle, active ones and ended ones, with the yearly total. Holds no state;
// rebuilt on every data change. Main thread.
class TKXSeriesPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXSeriesPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;
    double ContentMaxWidth() const override;

private:
    void AddSeriesRow(QWidget* list, const TKXCostSeries& series, const QString& sub, const QString& valueSub,
                      bool active, const QString& currency);
    void NewSeriesClick();
};

// ---- the editor ---------------------------------------------------------------------------------

// Edits one series ("new", or an id; a missing or deleted id opens a new series of the current
// vehicle). Every field writes into the series at once; changes announced elsewhere leave the form
// alone. Saving books every due date up to today. Main thread.
class TKXSeriesEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXSeriesEditPage(QWidget* parent);
    ~TKXSeriesEditPage() override;

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    void DataChanged() override;

    bool Validate();
    void SaveClick();
    // Asks keep-or-delete first when entries were booked, then for confirmation.
    void DeleteClick();
    void UpdatePreview();

    const TKXCostSeries& Series() const { return *FSeries; }
    bool IsNew() const { return FIsNew; }
    TKXText* Preview() const { return FPreview; }

private:
    void LoadData();
    void BuildCostCard();
    void BuildRhythmCard();
    void BuildBookedCard();
    void BuildNoteCard();
    void CategoryChosen(const QString& key, const QString& text);
    void DoDelete(bool withEntries);
    void DeleteConfirmed(bool withEntries);

    std::unique_ptr<TKXCostSeries> FSeries;
    std::optional<TKXVehicle> FVehicle;
    bool FLoaded = false;
    bool FIsNew = false;
    QString FCurrency = QStringLiteral("EUR");
    TKXTextField* FTitleField = nullptr;
    TKXMoneyField* FAmountField = nullptr;
    TKXNumberField* FCountField = nullptr;
    TKXDateField* FStartField = nullptr;
    TKXDateField* FEndField = nullptr;
    TKXText* FPreview = nullptr;
};

// Registers the routes "series" and "series_edit". Main thread, at start.
void RegisterSeriesPages();
// Registers the German/English pairs of both pages. Main thread, at start.
void RegisterSeriesTexts();

} // namespace kx
