/*
 * Maps the record classes to database rows and runs the repository's loads, lists and saves. A
 * TTable lists each class's columns; MappingOf turns that list once into statement texts, and the
 * same list writes values in AppendValues and reads them in ReadColumns. Saves pass through
 * UpsertRow with a TWriter, which keeps prepared statements for one call. WriteEntry saves an
 * entry with its parts and items and needs a transaction around it. Deleting a record marks its
 * row, so lists filter on deleted = 0, while loading by id still finds such a row.
 */
#include "core/Repo.h"

#include "core/Clock.h"
#include "core/CounterScope.h"
#include "core/FuelPointColumns.h"
#include "core/RowQuery.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace kx {

namespace {

// ---- locking and statements ----------------------------------------------------------------------

std::unique_ptr<TKXStoreQuery> OpenQuery(TKXStore& store, const QString& sql, const TKXParams& params) {
    // Binds by position: element 0 of params belongs to :p0, element 1 to :p1. The callers hold a
    // TKXStoreLock until they have finished reading the returned query.
    auto query = store.NewQuery(sql);
    query->SetParams(params);
    query->Open();
    return query;
}

double ScalarReal(TKXStore& store, const QString& sql, const TKXParams& params, double def) {
    // Declared before the query, so the query is destroyed first, while the lock is still held.
    // The other reading functions keep the same order.
    TKXStoreLock lock(store);
    auto query = OpenQuery(store, sql, params);
    // No row and a NULL both give def, so a caller that must tell them from a real value has to
    // pick a def that cannot occur, as LastCounterValue does with -1.
    return query->Eof() || query->IsNull(0) ? def : query->Dbl(0);
}

// The write statements of one repository call. A statement text used again within the call runs its
// already prepared statement, so saving many entries prepares each of its few statements once, not
// per row. Texts are told apart by address: every text given is a static of this file that outlives
// the call. Lives no longer than the call; the store must stay open meanwhile.
class TWriter {
public:
    explicit TWriter(TKXStore& store) : FStore(store) {}
    TKXStore& Store() { return FStore; }

    // The values of the next statement: emptied here, reused from row to row without new memory.
    TKXParams& Values() {
        FValues.clear();
        return FValues;
    }

    // Binds new values to the kept statement and runs it. sql must be a lasting object such as a
    // mapping's text, because Statement remembers its address.
    void Exec(const QString& sql, const TKXParams& params) {
        TKXStoreQuery& query = Statement(sql);
        query.SetParams(params);
        query.ExecSql();
    }

    int64_t ScalarInt(const QString& sql, const TKXParams& params, int64_t def) {
        TKXStoreQuery& query = Statement(sql);
        query.SetParams(params);
        query.Open();
        const int64_t value = query.Eof() || query.IsNull(0) ? def : query.Int(0);
        // Closed at once, as the statement stays in FStatements and is bound again for the next
        // record; the row count of one record must not remain open while its write runs.
        query.Close();
        return value;
    }

    // The clock's time stamp text. The clock is read for every row as before; the text is made again
    // only when the second has changed, which is all the text shows.
    const QString& Now() {
        const int64_t ms = TKXClock::NowUnixMs();
        // Rounds down for times before 1970 too: -1 ms gives (-1 - 999) / 1000 = -1, where a plain
        // division would give 0 and merge the seconds on both sides of zero.
        const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        // The empty text marks the first call, when FNowSecond does not yet say anything.
        if (FNow.isEmpty() || second != FNowSecond) {
            FNow = NowUtcIso();
            FNowSecond = second;
        }
        return FNow;
    }

private:
    TKXStoreQuery& Statement(const QString& sql) {
        // A linear search is enough here: saving an entry uses a handful of different texts, and
        // comparing addresses costs next to nothing.
        for (auto& [text, query] : FStatements)
            if (text == &sql)
                return *query;
        FStatements.emplace_back(&sql, FStore.NewQuery(sql));
        return *FStatements.back().second;
    }

    TKXStore& FStore;
    // The queries are held by pointer, so the reference Statement returns stays valid when the
    // vector grows and moves its pairs.
    std::vector<std::pair<const QString*, std::unique_ptr<TKXStoreQuery>>> FStatements;
    // One list for the whole writer: fill it and run the statement before the next call of Values,
    // which empties it again.
    TKXParams FValues;
    QString FNow;
    int64_t FNowSecond = 0;
};

// ---- value rules ---------------------------------------------------------------------------------
// Each column is written by one rule and read back by the matching one. Nullable columns store NULL
// for the zero value (empty text, 0, no date, a zero amount) and read NULL back as that zero value,
// so a record saved and loaded again equals itself field by field.

TKXValue WriteText(const QString& v) {
    return v;
}
TKXValue WriteTextOrNull(const QString& v) {
    return v.isEmpty() ? TKXValue() : TKXValue(v);
}
// Takes even an int by reference, because MakeColumn expects the one form TKXValue (*)(const F&)
// whatever the field's type.
TKXValue WriteInt(const int& v) {
    return v;
}
TKXValue WriteIntOrNull(const int& v) {
    return v == 0 ? TKXValue() : TKXValue(v);
}
TKXValue WriteInt64OrNull(const int64_t& v) {
    return v == 0 ? TKXValue() : TKXValue(v);
}
TKXValue WriteReal(const double& v) {
    return v;
}
// A reading of 0 is therefore stored as NULL. LastCounterValue relies on that when it skips rows
// whose counter_value is NULL.
TKXValue WriteRealOrNull(const double& v) {
    return v == 0.0 ? TKXValue() : TKXValue(v);
}
// Keeps a zero amount as 0, for columns where zero is a value of its own, such as the amount of an
// entry that cost nothing.
TKXValue WriteAmount(const Currency& v) {
    return v;
}
TKXValue WriteAmountOrNull(const Currency& v) {
    return v.IsZero() ? TKXValue() : TKXValue(v);
}
// A NOT NULL date column holds "no date" as the text of day 0, 1899-12-30, which reads back as 0.
TKXValue WriteDate(const TDate& v) {
    return DateToIso(v);
}
// Negative day numbers become NULL as well, so a date on or before 1899-12-30 comes back as no
// date.
TKXValue WriteDateOrNull(const TDate& v) {
    return v <= 0 ? TKXValue() : TKXValue(DateToIso(v));
}
TKXValue WriteFlag(const bool& v) {
    return v;
}
// Stores the country's code instead of its ordinal, so the order of TKXCountry has no bearing on
// existing rows, unlike the enumerations that go through WriteEnum.
TKXValue WriteCountry(const TKXCountry& v) {
    return CountryCode(v);
}

// The reading rules fill a reference instead of returning a value, so that they share one form for
// MakeColumn and can be called directly, as FarmMoveFacts and FuelLinesOf do.
void ReadText(const TKXStoreQuery& q, int column, QString& v) {
    v = q.Str(column);
}
// The column yields 64 bits; whatever WriteInt stored came from an int and fits again.
void ReadInt(const TKXStoreQuery& q, int column, int& v) {
    v = static_cast<int>(q.Int(column));
}
void ReadInt64(const TKXStoreQuery& q, int column, int64_t& v) {
    v = q.Int(column);
}
void ReadReal(const TKXStoreQuery& q, int column, double& v) {
    v = q.Dbl(column);
}
void ReadAmount(const TKXStoreQuery& q, int column, Currency& v) {
    v = q.Money(column);
}
void ReadDate(const TKXStoreQuery& q, int column, TDate& v) {
    v = q.Date(column);
}
void ReadFlag(const TKXStoreQuery& q, int column, bool& v) {
    v = q.Bool(column);
}
void ReadCountry(const TKXStoreQuery& q, int column, TKXCountry& v) {
    v = CountryFromCode(q.Str(column));
}

// The last value of each stored enumeration, to keep unknown ordinals out of the enum fields.
constexpr TKXCounterKind LastValue(TKXCounterKind) {
    return ckNone;
}
constexpr TKXEntryKind LastValue(TKXEntryKind) {
    return ekEvent;
}
constexpr TKXIdentType LastValue(TKXIdentType) {
    return itHIN;
}
constexpr TKXEnergyUnit LastValue(TKXEnergyUnit) {
    return euKg;
}
constexpr TKXIntervalUnit LastValue(TKXIntervalUnit) {
    return iuYear;
}
constexpr TKXChargePlace LastValue(TKXChargePlace) {
    return cpPublicDC;
}
constexpr TKXFarmMoveKind LastValue(TKXFarmMoveKind) {
    return fmInventory;
}
constexpr TKXOwnerType LastValue(TKXOwnerType) {
    // otFarmMove has ordinal 5, so a stored 5 is accepted, while a stored 6 reads back as
    // otVehicle.
    return otFarmMove;
}

// The number itself goes into the row, so enumerators must keep their ordinals once databases
// exist: inserting one in the middle would change the meaning of stored rows.
template <class E>
TKXValue WriteEnum(const E& v) {
    return static_cast<int>(v);
}
// An ordinal this program does not know (a row written by a newer version, a damaged row) reads as
// the first value, like NULL: an enum variable must never hold a value outside its enumeration.
template <class E>
void ReadEnum(const TKXStoreQuery& q, int column, E& v) {
    // Compared as 64 bits before the cast; narrowing first could wrap a huge damaged number into
    // the valid range.
    const int64_t ordinal = q.Int(column);
    v = ordinal >= 0 && ordinal <= static_cast<int64_t>(LastValue(E{})) ? static_cast<E>(ordinal) : E{};
}

// ---- column lists --------------------------------------------------------------------------------

// One data column of a record (or entry part) class: its name and how its field is written and read.
template <class T>
struct TColumn {
    // Goes into the statement texts as it stands, so it has to be the column's exact name in the
    // table.
    QString Name;
    std::function<TKXValue(const T&)> Write;
    // The last argument is the column's position in the result set, not its index in the column
    // list; ColumnPositions works it out.
    std::function<void(T&, const TKXStoreQuery&, int)> Read;
};
template <class T>
using TColumns = std::vector<TColumn<T>>;

// F is deduced from the field and from both rules, so a rule that does not fit the field's type
// fails to compile. The lambdas hold the member pointer and the rule but no record, which lets one
// list serve all records of the class.
template <class T, class F>
TColumn<T> MakeColumn(const char* name, F T::*field, TKXValue (*write)(const F&),
                      void (*read)(const TKXStoreQuery&, int, F&)) {
    return {QString::fromLatin1(name), [field, write](const T& r) { return write(r.*field); },
            [field, read](T& r, const TKXStoreQuery& q, int column) { read(q, column, r.*field); }};
}

// The writing rules by name; reading follows the field's type.
template <class T>
TColumn<T> Text(const char* name, QString T::*field) {
    return MakeColumn(name, field, WriteText, ReadText);
}
template <class T>
TColumn<T> TextOrNull(const char* name, QString T::*field) {
    return MakeColumn(name, field, WriteTextOrNull, ReadText);
}
// Writes a 0 as 0, for columns where it is a real number, like the sort position of the first
// service item.
template <class T>
TColumn<T> Int(const char* name, int T::*field) {
    return MakeColumn(name, field, WriteInt, ReadInt);
}
template <class T>
TColumn<T> IntOrNull(const char* name, int T::*field) {
    return MakeColumn(name, field, WriteIntOrNull, ReadInt);
}
template <class T>
TColumn<T> Int64OrNull(const char* name, int64_t T::*field) {
    return MakeColumn(name, field, WriteInt64OrNull, ReadInt64);
}
// The enumeration needs a LastValue overload; without one ReadEnum does not compile for it.
template <class T, class E>
TColumn<T> Enum(const char* name, E T::*field) {
    return MakeColumn(name, field, WriteEnum<E>, ReadEnum<E>);
}
template <class T>
TColumn<T> Real(const char* name, double T::*field) {
    return MakeColumn(name, field, WriteReal, ReadReal);
}
template <class T>
TColumn<T> RealOrNull(const char* name, double T::*field) {
    return MakeColumn(name, field, WriteRealOrNull, ReadReal);
}
template <class T>
TColumn<T> Amount(const char* name, Currency T::*field) {
    return MakeColumn(name, field, WriteAmount, ReadAmount);
}
template <class T>
TColumn<T> AmountOrNull(const char* name, Currency T::*field) {
    return MakeColumn(name, field, WriteAmountOrNull, ReadAmount);
}
// For dates the record should always have. A missing one is stored as 1899-12-30 and therefore
// sorts before real dates.
template <class T>
TColumn<T> Date(const char* name, TDate T::*field) {
    return MakeColumn(name, field, WriteDate, ReadDate);
}
template <class T>
TColumn<T> DateOrNull(const char* name, TDate T::*field) {
    return MakeColumn(name, field, WriteDateOrNull, ReadDate);
}
template <class T>
TColumn<T> Flag(const char* name, bool T::*field) {
    return MakeColumn(name, field, WriteFlag, ReadFlag);
}
template <class T>
TColumn<T> Country(const char* name, TKXCountry T::*field) {
    return MakeColumn(name, field, WriteCountry, ReadCountry);
}

// TTable<T>: the table of a class and its data columns in their fixed order (without the base
// columns id, created_at, updated_at, deleted, which the shared routines add). The same list drives
// the INSERT, the UPDATE and reading, which looks every column up by name.
template <class T>
struct TTable;

// A field that is not listed here is neither saved nor loaded, without any error. The reverse is
// noticed: a listed column that the table lacks raises EKXStore from RequireColumn when a row is
// read.
template <>
struct TTable<TKXVehicle> {
    using V = TKXVehicle;
    static constexpr const char* Name = "vehicle";
    static TColumns<V> Columns() {
        return {
            Text("vehicle_type_id", &V::VehicleTypeId),
            Country("country", &V::Country),
            Text("name", &V::Name),
            TextOrNull("photo", &V::Photo),
            Enum("ident_type", &V::IdentType),
            TextOrNull("ident", &V::Ident),
            TextOrNull("plate", &V::Plate),
            TextOrNull("plate_type_id", &V::PlateTypeId),
            TextOrNull("make_id", &V::MakeId),
            TextOrNull("model_id", &V::ModelId),
            TextOrNull("make_text", &V::MakeText),
            TextOrNull("model_text", &V::ModelText),
            TextOrNull("variant", &V::VariantName),
            TextOrNull("trade_name", &V::TradeName),
            TextOrNull("hsn", &V::Hsn),
            TextOrNull("tsn", &V::Tsn),
            TextOrNull("type_approval", &V::TypeApproval),
            TextOrNull("eg_class", &V::EgClass),
            TextOrNull("body_type", &V::BodyType),
            TextOrNull("national_class", &V::NationalClass),
            IntOrNull("build_year", &V::BuildYear),
            IntOrNull("model_year", &V::ModelYear),
            DateOrNull("first_reg", &V::FirstReg),
            DateOrNull("reg_date", &V::RegDate),
            IntOrNull("season_from", &V::SeasonFrom),
            IntOrNull("season_to", &V::SeasonTo),
            TextOrNull("holder", &V::Holder),
            TextOrNull("owner", &V::Owner),
            TextOrNull("zb2_no", &V::Zb2No),
            TextOrNull("fuel_code", &V::FuelCode),
            IntOrNull("displacement_ccm", &V::DisplacementCcm),
            RealOrNull("power_kw", &V::PowerKw),
            IntOrNull("rated_rpm", &V::RatedRpm),
            RealOrNull("battery_kwh", &V::BatteryKwh),
            IntOrNull("mass_empty", &V::MassEmpty),
            IntOrNull("mass_total_tech", &V::MassTotalTech),
            IntOrNull("mass_total_nat", &V::MassTotalNat),
            IntOrNull("axles", &V::Axles),
            IntOrNull("driven_axles", &V::DrivenAxles),
            IntOrNull("tow_braked", &V::TowBraked),
            IntOrNull("tow_unbraked", &V::TowUnbraked),
            IntOrNull("support_load", &V::SupportLoad),
            IntOrNull("length_mm", &V::LengthMm),
            IntOrNull("width_mm", &V::WidthMm),
            IntOrNull("height_mm", &V::HeightMm),
            IntOrNull("seats", &V::Seats),
            IntOrNull("standing", &V::Standing),
            IntOrNull("vmax", &V::Vmax),
            TextOrNull("emission_class", &V::EmissionClass),
            IntOrNull("co2", &V::Co2),
            IntOrNull("noise_stand", &V::NoiseStand),
            IntOrNull("noise_drive", &V::NoiseDrive),
            TextOrNull("eco_badge", &V::EcoBadge),
            TextOrNull("tyres_front", &V::TyresFront),
            TextOrNull("tyres_rear", &V::TyresRear),
            DateOrNull("purchase_date", &V::PurchaseDate),
            AmountOrNull("purchase_price", &V::PurchasePrice),
            TextOrNull("seller", &V::Seller),
            RealOrNull("counter_at_purchase", &V::CounterAtPurchase),
            TextOrNull("financing", &V::Financing),
            AmountOrNull("residual_value", &V::ResidualValue),
            TextOrNull("insurer_id", &V::InsurerId),
            TextOrNull("insurance_no", &V::InsuranceNo),
            TextOrNull("insurance_tariff", &V::InsuranceTariff),
            TextOrNull("sf_class", &V::SfClass),
            AmountOrNull("deductible", &V::Deductible),
            DateOrNull("insurance_end", &V::InsuranceEnd),
            Flag("agri_diesel", &V::AgriDiesel),
            TextOrNull("farm", &V::Farm),
            TextOrNull("location", &V::Location),
            Text("currency", &V::CurrencyCode),
            TextOrNull("main_counter_id", &V::MainCounterId),
            Flag("archived", &V::Archived),
            TextOrNull("notes", &V::Notes),
            Int("sort", &V::Sort),
            Flag("rental_self", &V::RentalSelf),
            Flag("rental_long_term", &V::RentalLongTerm),
            Flag("at_replacement_plate", &V::AtReplacementPlate),
            Flag("ambulance", &V::Ambulance),
            DateOrNull("last_inspection", &V::LastInspection),
        };
    }
};

// start_value uses Real, so a counter that begins at 0 stores that 0 instead of NULL. is_main puts
// the main counter first in CountersOf.
template <>
struct TTable<TKXCounter> {
    using C = TKXCounter;
    static constexpr const char* Name = "counter";
    static TColumns<C> Columns() {
        return {
            Text("vehicle_id", &C::VehicleId),   Enum("kind", &C::Kind),
            TextOrNull("name", &C::Name),        Flag("is_main", &C::IsMain),
            Real("start_value", &C::StartValue),
        };
    }
};

// The column unit holds the ordinal of EnergyUnit. nr is the number that FuelPoints compares with
// the tank_nr of a fuel part.
template <>
struct TTable<TKXTank> {
    using T = TKXTank;
    static constexpr const char* Name = "tank";
    static TColumns<T> Columns() {
        return {
            Text("vehicle_id", &T::VehicleId),     Int("nr", &T::Nr),
            TextOrNull("energy_id", &T::EnergyId), Enum("unit", &T::EnergyUnit),
            RealOrNull("capacity", &T::Capacity),
        };
    }
};

// HasFuel, Fuel, HasTrip, Trip and ServiceItems are not columns of this table. WriteEntry saves
// them and LoadEntryDetails reads them, so an entry from LoadEntry or Entries has these fields at
// their defaults.
template <>
struct TTable<TKXEntry> {
    using E = TKXEntry;
    static constexpr const char* Name = "entry";
    static TColumns<E> Columns() {
        return {
            Text("vehicle_id", &E::VehicleId),
            Enum("kind", &E::Kind),
            Date("date", &E::Date),
            TextOrNull("time", &E::TimeText),
            TextOrNull("counter_id", &E::CounterId),
            RealOrNull("counter_value", &E::CounterValue),
            Flag("counter_reset", &E::CounterReset),
            RealOrNull("counter_old", &E::CounterOld),
            Amount("amount", &E::Amount),
            AmountOrNull("amount_net", &E::AmountNet),
            RealOrNull("vat_rate", &E::VatRate),
            TextOrNull("payment_id", &E::PaymentId),
            TextOrNull("category_id", &E::CategoryId),
            TextOrNull("contact_id", &E::ContactId),
            TextOrNull("title", &E::Title),
            TextOrNull("note", &E::Note),
            TextOrNull("series_id", &E::SeriesId),
        };
    }
};

// The two entry parts are keyed by their entry's id and carry no base columns.
template <>
struct TTable<TKXFuelPart> {
    using F = TKXFuelPart;
    static constexpr const char* Name = "entry_fuel";
    static TColumns<F> Columns() {
        // There is no column for HasFuel: the existence of the row says it. The owning entry's id
        // is not listed either, as InsertOrReplaceRow puts it in front of these values.
        return {
            Int("tank_nr", &F::TankNr),
            TextOrNull("energy_id", &F::EnergyId),
            Real("quantity", &F::Quantity),
            AmountOrNull("unit_price", &F::UnitPrice),
            Flag("full_tank", &F::FullTank),
            RealOrNull("level_after", &F::LevelAfter),
            Flag("missed_before", &F::MissedBefore),
            TextOrNull("station_id", &F::StationId),
            TextOrNull("station_name", &F::StationName),
            AmountOrNull("market_price", &F::MarketPrice),
            Enum("charge_place", &F::ChargePlace), // written also when it is cpNone
            RealOrNull("charge_loss_kwh", &F::ChargeLossKwh),
            RealOrNull("mix_ratio", &F::MixRatio),
            TextOrNull("farm_tank_id", &F::FarmTankId),
        };
    }
};

template <>
struct TTable<TKXTripPart> {
    using T = TKXTripPart;
    static constexpr const char* Name = "entry_trip";
    // As with the fuel part, the row's existence stands for HasTrip, so a trip whose fields are
    // all empty still comes back as a trip.
    static TColumns<T> Columns() {
        return {
            TextOrNull("start_at", &T::StartAt),
            TextOrNull("end_at", &T::EndAt),
            RealOrNull("counter_from", &T::CounterFrom),
            RealOrNull("counter_to", &T::CounterTo),
            TextOrNull("place_from", &T::PlaceFrom),
            TextOrNull("place_to", &T::PlaceTo),
            TextOrNull("purpose_id", &T::PurposeId),
            TextOrNull("purpose_text", &T::PurposeText),
            TextOrNull("driver", &T::Driver),
            RealOrNull("area_ha", &T::AreaHa),
            TextOrNull("client", &T::Client),
        };
    }
};

// entry_id and sort are overwritten by WriteEntry when the item is saved with its entry; a direct
// Save stores them as the caller left them.
template <>
struct TTable<TKXServiceItem> {
    using S = TKXServiceItem;
    static constexpr const char* Name = "entry_service_item";
    static TColumns<S> Columns() {
        return {
            Text("entry_id", &S::EntryId),
            TextOrNull("item_id", &S::ItemId),
            TextOrNull("part_text", &S::PartText),
            RealOrNull("quantity", &S::Quantity),
            AmountOrNull("price", &S::Price),
            RealOrNull("labor_h", &S::LaborH),
            Int("sort", &S::Sort),
        };
    }
};

// start_date goes through Date and end_date through DateOrNull: an open end is NULL, while a
// series without a start date holds 1899-12-30 and comes first in SeriesForVehicle.
template <>
struct TTable<TKXCostSeries> {
    using S = TKXCostSeries;
    static constexpr const char* Name = "cost_series";
    static TColumns<S> Columns() {
        return {
            Text("vehicle_id", &S::VehicleId),
            TextOrNull("category_id", &S::CategoryId),
            Text("title", &S::Title),
            Amount("amount", &S::Amount),
            RealOrNull("vat_rate", &S::VatRate),
            Date("start_date", &S::StartDate),
            DateOrNull("end_date", &S::EndDate),
            Int("interval_count", &S::IntervalCount),
            Enum("interval_unit", &S::IntervalUnit),
            DateOrNull("last_generated", &S::LastGenerated),
            TextOrNull("payment_id", &S::PaymentId),
            TextOrNull("contact_id", &S::ContactId),
            TextOrNull("note", &S::Note),
        };
    }
};

// Reminders tests done_at for NULL and replaces a NULL due_date when sorting. With the plain Date
// rule an open reminder would hold 1899-12-30 in done_at and be listed as done.
template <>
struct TTable<TKXReminder> {
    using R = TKXReminder;
    static constexpr const char* Name = "reminder";
    static TColumns<R> Columns() {
        return {
            Text("vehicle_id", &R::VehicleId),
            TextOrNull("template_id", &R::TemplateId),
            Text("title", &R::Title),
            DateOrNull("due_date", &R::DueDate), // no due date sorts last
            RealOrNull("due_counter", &R::DueCounter),
            IntOrNull("repeat_months", &R::RepeatMonths),
            RealOrNull("repeat_counter", &R::RepeatCounter),
            IntOrNull("warn_days", &R::WarnDays),
            RealOrNull("warn_counter", &R::WarnCounter),
            DateOrNull("done_at", &R::DoneAt), // NULL is what makes a reminder open
            TextOrNull("done_entry_id", &R::DoneEntryId),
            TextOrNull("notify_id", &R::NotifyId),
            TextOrNull("note", &R::Note),
        };
    }
};

template <>
struct TTable<TKXTireSet> {
    using S = TKXTireSet;
    static constexpr const char* Name = "tire_set";
    static TColumns<S> Columns() {
        return {
            Text("vehicle_id", &S::VehicleId),     TextOrNull("kind_id", &S::KindId),
            TextOrNull("maker", &S::Maker),        TextOrNull("model", &S::Model),
            TextOrNull("size", &S::Size),          TextOrNull("dot", &S::Dot),
            DateOrNull("bought_at", &S::BoughtAt), AmountOrNull("price", &S::Price),
            TextOrNull("storage", &S::Storage),    Flag("active", &S::Active),
            TextOrNull("note", &S::Note),
        };
    }
};

// kind is a plain number here, not an enumeration, so it is loaded unchanged whatever it is;
// ReadEnum's range check does not apply.
template <>
struct TTable<TKXTireEvent> {
    using E = TKXTireEvent;
    static constexpr const char* Name = "tire_event";
    static TColumns<E> Columns() {
        return {
            Text("tire_set_id", &E::TireSetId),
            TextOrNull("entry_id", &E::EntryId),
            Date("date", &E::Date),
            Int("kind", &E::Kind),
            RealOrNull("counter_value", &E::CounterValue),
            RealOrNull("tread_fl", &E::TreadFl),
            RealOrNull("tread_fr", &E::TreadFr),
            RealOrNull("tread_rl", &E::TreadRl),
            RealOrNull("tread_rr", &E::TreadRr),
            TextOrNull("note", &E::Note),
        };
    }
};

template <>
struct TTable<TKXFarmTank> {
    using T = TKXFarmTank;
    static constexpr const char* Name = "farm_tank";
    static TColumns<T> Columns() {
        return {
            Text("name", &T::Name),
            TextOrNull("energy_id", &T::EnergyId),
            RealOrNull("capacity", &T::Capacity),
            TextOrNull("location", &T::Location),
        };
    }
};

// FarmMoveFacts selects kind, date, quantity and vehicle_id by these names in its own text, and
// FarmMovesSql filters and sorts on others, so renaming a column means changing those texts too.
template <>
struct TTable<TKXFarmMove> {
    using M = TKXFarmMove;
    static constexpr const char* Name = "farm_tank_move";
    static TColumns<M> Columns() {
        return {
            Text("farm_tank_id", &M::FarmTankId),
            Date("date", &M::Date),
            Enum("kind", &M::Kind),
            Real("quantity", &M::Quantity),
            AmountOrNull("price", &M::Price),
            TextOrNull("delivery_note", &M::DeliveryNote),
            TextOrNull("vehicle_id", &M::VehicleId),
            TextOrNull("entry_id", &M::EntryId),
            TextOrNull("note", &M::Note),
        };
    }
};

template <>
struct TTable<TKXContact> {
    using C = TKXContact;
    static constexpr const char* Name = "contact";
    static TColumns<C> Columns() {
        return {
            TextOrNull("kind_id", &C::KindId), Text("name", &C::Name),
            TextOrNull("street", &C::Street),  TextOrNull("zip", &C::Zip),
            TextOrNull("city", &C::City),      TextOrNull("country", &C::Country), // free text here
            TextOrNull("phone", &C::Phone),    TextOrNull("email", &C::Email),
            TextOrNull("web", &C::Web),        TextOrNull("customer_no", &C::CustomerNo),
            TextOrNull("note", &C::Note),
        };
    }
};

// owner_id can point into different tables, depending on owner_type, so the two belong together in
// any lookup; Attachments filters on both.
template <>
struct TTable<TKXAttachment> {
    using A = TKXAttachment;
    static constexpr const char* Name = "attachment";
    static TColumns<A> Columns() {
        return {
            Enum("owner_type", &A::OwnerType),        Text("owner_id", &A::OwnerId),
            Text("file_name", &A::FileName),          TextOrNull("mime", &A::Mime),
            TextOrNull("doc_type_id", &A::DocTypeId), Int64OrNull("size", &A::Size),
            TextOrNull("title", &A::Title),
        };
    }
};

// ---- statement texts -----------------------------------------------------------------------------

// "first + 0, first + 1 ..." as ":p0, :p1 ..."
QString ParamList(int first, int count) {
    // ParamList(0, 3) gives ":p0, :p1, :p2"; a count of 0 gives an empty text.
    QStringList params;
    for (int i = 0; i < count; ++i)
        params << QStringLiteral(":p%1").arg(first + i);
    return params.join(QStringLiteral(", "));
}

// Lists the names in the order in which AppendValues adds the values. That shared order is what
// ties each name to its placeholder.
template <class T>
QString JoinColumns(const TColumns<T>& columns) {
    QStringList names;
    for (const auto& column : columns)
        names << column.Name;
    return names.join(QStringLiteral(", "));
}

// A table's mapping with the statements built from it once per process; only names from the
// mapping go into the texts, every value is bound.
template <class T>
struct TMapping {
    TColumns<T> Columns;
    // TWriter recognises a statement by the address of its text, so these strings must stay where
    // they are; MappingOf keeps the mapping in a static for that.
    QString SelectById, CountById, Insert, Update, SoftDelete, Replace;
};

// The placeholder numbers must match the order in which UpsertRow adds its values. For TKXCounter
// with its 5 columns, Insert runs from :p0 to :p8: id, the 5 columns, created_at, updated_at,
// deleted. Update has the columns in :p0 to :p4, then updated_at in :p5, deleted in :p6 and the id
// in :p7.
template <class T>
TMapping<T> BuildMapping() {
    const QString table = QString::fromLatin1(TTable<T>::Name);
    // Each class gets the full set of texts. The entry parts use Replace and the column list, the
    // records use the others; a text that does not suit a table does no harm, as it is never
    // prepared.
    TMapping<T> m{TTable<T>::Columns(), {}, {}, {}, {}, {}, {}};
    const int n = static_cast<int>(m.Columns.size());
    // Has no condition on deleted, so loading by id also returns a soft-deleted record, with its
    // Deleted flag set.
    m.SelectById = QStringLiteral("SELECT * FROM %1 WHERE id = :p0").arg(table);
    m.CountById = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = :p0").arg(table);
    m.Insert = QStringLiteral("INSERT INTO %1 (id, %2, created_at, updated_at, deleted) VALUES (%3)")
                   .arg(table, JoinColumns(m.Columns), ParamList(0, n + 4));
    QString sets;
    // Each piece ends in a comma, which the fixed updated_at in the text below follows, so none is
    // left over.
    for (int i = 0; i < n; ++i)
        sets += QStringLiteral("%1 = :p%2, ").arg(m.Columns[i].Name).arg(i);
    // created_at is not among the columns set: a row keeps the stamp of its first save even when
    // the record carries another.
    m.Update = QStringLiteral("UPDATE %1 SET %2updated_at = :p%3, deleted = :p%4 WHERE id = :p%5")
                   .arg(table, sets)
                   .arg(n)
                   .arg(n + 1)
                   .arg(n + 2);
    m.SoftDelete = QStringLiteral("UPDATE %1 SET deleted = 1, updated_at = :p0 WHERE id = :p1").arg(table);
    // Takes the entry's id as :p0 and the columns from :p1 on. A fuel part with its 14 columns
    // ends at :p14.
    m.Replace = QStringLiteral("INSERT OR REPLACE INTO %1 (entry_id, %2) VALUES (%3)")
                    .arg(table, JoinColumns(m.Columns), ParamList(0, n + 1));
    return m;
}

template <class T>
const TMapping<T>& MappingOf() {
    // Built on first use, and by one thread alone, as the language guarantees for a local static.
    // The reference stays valid until the program ends.
    static const TMapping<T> mapping = BuildMapping<T>();
    return mapping;
}

// ---- reading -------------------------------------------------------------------------------------

int RequireColumn(const TKXStoreQuery& q, const QString& name) {
    // Stops with the column's name when the result lacks it, instead of leaving a field silently
    // at its default.
    const int index = q.FieldIndex(name);
    if (index < 0)
        throw EKXStore(QStringLiteral("Unbekannte Spalte: %1"), {name});
    return index;
}

// Where a class's columns stand in one result set, looked up by name once per result, not per row.
// A result read into records names each column once, mostly in the class's order ("SELECT *" gives the
// table's), so each column is first looked for right after the one before: a wide row then costs one
// comparison per column instead of a search through all of them.
template <class T>
std::vector<int> ColumnPositions(const TKXStoreQuery& q, const TColumns<T>& columns) {
    // Suppose a result begins id, vehicle_id, kind and is read as TKXCounter: vehicle_id is not at
    // 0, is searched for and found at 1; kind is then looked for at 2 and matches at once.
    std::vector<int> positions;
    positions.reserve(columns.size());
    const int count = q.FieldCount();
    int next = 0;
    for (const auto& column : columns) {
        const bool there = next < count && q.FieldName(next).compare(column.Name, Qt::CaseInsensitive) == 0;
        const int at = there ? next : RequireColumn(q, column.Name);
        positions.push_back(at);
        // Also after a search the next guess is the column behind the one found, so one foreign
        // column in between costs a single search.
        next = at + 1;
    }
    return positions;
}

// positions must come from ColumnPositions with the same list: entry i of one belongs to entry i
// of the other.
template <class T>
void ReadColumns(const TKXStoreQuery& q, const TColumns<T>& columns, const std::vector<int>& positions,
                 T& record) {
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].Read(record, q, positions[i]);
}

// BasePositions fills this by order, so the members here and the lookups there have to stay in the
// same sequence.
struct TBasePositions {
    int Id, CreatedAt, UpdatedAt, Deleted;
};

TBasePositions BasePositions(const TKXStoreQuery& q) {
    return {RequireColumn(q, QStringLiteral("id")), RequireColumn(q, QStringLiteral("created_at")),
            RequireColumn(q, QStringLiteral("updated_at")), RequireColumn(q, QStringLiteral("deleted"))};
}

// These four are stored by fixed rules outside the column lists, since each record class inherits
// them from TKXBase.
void ReadBaseColumns(const TKXStoreQuery& q, const TBasePositions& at, TKXBase& record) {
    record.Id = q.Str(at.Id);
    record.CreatedAt = q.Str(at.CreatedAt);
    record.UpdatedAt = q.Str(at.UpdatedAt);
    record.Deleted = q.Bool(at.Deleted);
}

// Runs sql and turns each row into a record. The result must hold the four base columns and each
// mapped column, in any order; further columns are ignored. A query with a shorter column list
// needs its own reading loop, as in FarmMoveFacts.
template <class T>
std::vector<T> QueryRows(TKXStore& store, const QString& sql, const TKXParams& params = {}) {
    TKXStoreLock lock(store);
    auto query = OpenQuery(store, sql, params);
    std::vector<T> rows;
    // Returns before any column is looked up, so a missing column shows up as an error only when
    // there is a row to read.
    if (query->Eof())
        return rows;
    const auto& mapping = MappingOf<T>();
    const TBasePositions base = BasePositions(*query);
    const std::vector<int> positions = ColumnPositions(*query, mapping.Columns);
    for (; !query->Eof(); query->Next()) {
        // The record is created in place with its defaults and then filled, which saves a copy per
        // row.
        T& row = rows.emplace_back();
        ReadBaseColumns(*query, base, row);
        ReadColumns(*query, mapping.Columns, positions, row);
    }
    return rows;
}

// nullopt means that no row has this id. A soft-deleted row counts as found, so callers who want
// live records must look at Deleted.
template <class T>
std::optional<T> LoadRow(TKXStore& store, const QString& id) {
    std::vector<T> rows = QueryRows<T>(store, MappingOf<T>().SelectById, {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Reads the part row of an entry into part; false (part untouched) when the entry has none.
template <class P>
bool ReadPart(TKXStore& store, const QString& entryId, P& part) {
    // Takes no lock of its own; LoadEntryDetails holds it around both parts and the items.
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE entry_id = :p0").arg(TTable<P>::Name);
    auto query = OpenQuery(store, sql, {entryId});
    if (query->Eof())
        return false;
    const auto& mapping = MappingOf<P>();
    // The result also has entry_id, which no part lists; ColumnPositions passes over it.
    ReadColumns(*query, mapping.Columns, ColumnPositions(*query, mapping.Columns), part);
    return true;
}

void LoadEntryDetails(TKXStore& store, TKXEntry& entry) {
    TKXStoreLock lock(store); // the three reads see one state of the database
    // The flag comes from whether a part row exists. When it is false, the part keeps what it held
    // before, so callers must check the flag first.
    entry.HasFuel = ReadPart(store, entry.Id, entry.Fuel);
    entry.HasTrip = ReadPart(store, entry.Id, entry.Trip);
    // Leaves out the items that WriteEntry has retired. The stamps show whole seconds, so items
    // with the same sort saved together are kept in order by rowid.
    entry.ServiceItems = QueryRows<TKXServiceItem>(
        store,
        QStringLiteral("SELECT * FROM entry_service_item WHERE entry_id = :p0 AND deleted = 0 "
                       "ORDER BY sort, created_at, rowid"),
        {entry.Id});
}

// ---- writing -------------------------------------------------------------------------------------

template <class T>
void AppendValues(const TColumns<T>& columns, const T& record, TKXParams& values) {
    // The row's values and the few around them at once: growing the list value by value moved every
    // value already in it several times per row.
    values.reserve(values.size() + columns.size() + 4);
    // Adds the values in list order behind whatever is already there, so the caller decides which
    // placeholder the first column gets.
    for (const auto& column : columns)
        values.push_back(column.Write(record));
}

// Insert or update by id under the store lock. All stamps of one call are the same text.
template <class T>
void UpsertRow(TWriter& writer, T& record) {
    // An empty Id gets a new one and is inserted. A given Id is looked up: a row that exists is
    // updated, and when there is none the record is inserted under that Id.
    const TMapping<T>& m = MappingOf<T>();
    // Held from the lookup to the write, so no other user of the lock can add or change the row in
    // between.
    TKXStoreLock lock(writer.Store());
    const QString now = writer.Now();
    // A soft-deleted row still exists: saving the record updates (and may revive) it.
    const bool exists = !record.Id.isEmpty() && writer.ScalarInt(m.CountById, {record.Id}, 0) > 0;
    // Set before the write. If the write fails, the record keeps this Id; saving it again finds no
    // row and inserts it under the same Id.
    if (record.Id.isEmpty())
        record.Id = NewId();
    TKXParams& values = writer.Values();
    if (exists) {
        AppendValues(m.Columns, record, values);
        // In the order of Update's last placeholders: updated_at, deleted, id. record.Deleted is
        // written as it stands, so a record loaded as deleted stays deleted unless the caller
        // clears the flag.
        values.insert(values.end(), {now, record.Deleted, record.Id});
        writer.Exec(m.Update, values);
    } else {
        // A stamp that is already there is kept, so a record brought in from elsewhere does not
        // lose its creation time.
        if (record.CreatedAt.isEmpty())
            record.CreatedAt = now;
        values.push_back(record.Id);
        AppendValues(m.Columns, record, values);
        values.insert(values.end(), {record.CreatedAt, now, record.Deleted});
        writer.Exec(m.Insert, values);
    }
    // Assigned last: when the statement throws, the record still shows its previous stamp.
    record.UpdatedAt = now;
}

// For a single record. It needs no transaction, as just one statement writes, and UpsertRow holds
// the lock around lookup and write.
template <class T>
void Upsert(TKXStore& store, T& record) {
    TWriter writer(store);
    UpsertRow(writer, record);
}

// Marks the row and stamps it. An id that does not exist changes nothing and raises no error here,
// and rows that refer to the record are left as they are.
template <class T>
void SoftDeleteRow(TKXStore& store, const QString& id) {
    store.Exec(MappingOf<T>().SoftDelete, {NowUtcIso(), id});
}

// Writes the whole part row: one that exists for this entry is replaced in full, never merged, so
// the part must be complete.
template <class P>
void InsertOrReplaceRow(TWriter& writer, const QString& entryId, const P& part) {
    const TMapping<P>& m = MappingOf<P>();
    TKXParams& values = writer.Values();
    values.push_back(entryId);
    AppendValues(m.Columns, part, values);
    writer.Exec(m.Replace, values);
}

// The clean-up statements of an entry saved again.
const QString KDeleteFuel = QStringLiteral("DELETE FROM entry_fuel WHERE entry_id = :p0");
// Constants of the file and not literals at the call, because TWriter needs a text whose address
// stays the same from entry to entry.
const QString KDeleteTrip = QStringLiteral("DELETE FROM entry_trip WHERE entry_id = :p0");
// Marks all items of the entry at once; WriteEntry then clears the mark row by row for those still
// in the list.
const QString KRetireItems =
    QStringLiteral("UPDATE entry_service_item SET deleted = 1, updated_at = :p0 WHERE entry_id = :p1");

// The statements of one entry save, inside the caller's transaction.
void WriteEntry(TWriter& writer, TKXEntry& entry) {
    // A brand-new id can have no part or item rows yet, so the clean-up statements are skipped for it.
    const bool brandNew = entry.Id.isEmpty();
    // Must come first, since the parts and items need the entry's Id. It also fills an empty Id,
    // which is why brandNew was read before it.
    UpsertRow(writer, entry);
    // HasFuel alone decides. With the flag off a stored fuel row is deleted, even if entry.Fuel
    // holds values; saving an entry loaded without its details would therefore drop its parts and
    // retire its items.
    if (entry.HasFuel)
        InsertOrReplaceRow(writer, entry.Id, entry.Fuel);
    else if (!brandNew)
        writer.Exec(KDeleteFuel, {entry.Id});
    if (entry.HasTrip)
        InsertOrReplaceRow(writer, entry.Id, entry.Trip);
    else if (!brandNew)
        writer.Exec(KDeleteTrip, {entry.Id});
    // Items no longer in the list keep their rows, marked deleted; the listed ones are revived below.
    if (!brandNew)
        writer.Exec(KRetireItems, {writer.Now(), entry.Id});
    // Runs after the items were retired; the other way round they would all end up deleted. With
    // items A, B, C stored and B taken out of the list, all three are first marked, then A is
    // saved with sort 0 and C with sort 1, and B's row stays marked.
    for (size_t i = 0; i < entry.ServiceItems.size(); ++i) {
        TKXServiceItem& item = entry.ServiceItems[i];
        // Ties the item to this entry whatever it held before, so an item with another entry's
        // EntryId is moved here.
        item.EntryId = entry.Id;
        item.Sort = static_cast<int>(i);
        item.Deleted = false;
        UpsertRow(writer, item);
    }
}

// " AND <condition> :pN" with the next placeholder number, and its value.
void AddCondition(QString& sql, TKXParams& params, const QString& condition, const TKXValue& value) {
    // The next free number is the count of values so far: with one value present, "date >="
    // becomes " AND date >= :p1". Text and value are added together, so they cannot drift apart.
    // sql must already have its WHERE.
    sql += QStringLiteral(" AND %1 :p%2").arg(condition).arg(params.size());
    params.push_back(value);
}

// Both ends are included, and a bound of 0 or less leaves its side open. Comparing texts works
// because ISO dates sort as text in calendar order.
void AddDateRange(QString& sql, TKXParams& params, TDate from, TDate to) {
    if (from > 0)
        AddCondition(sql, params, QStringLiteral("date >="), DateToIso(from));
    if (to > 0)
        AddCondition(sql, params, QStringLiteral("date <="), DateToIso(to));
}

// The query of TKXRepo::FarmMoves with the given columns, so that its lean form lists the same
// movements in the same order.
QString FarmMovesSql(const QString& columns, const QString& farmTankId, TDate from, TDate to,
                     TKXParams& params) {
    QString sql = QStringLiteral("SELECT %1 FROM farm_tank_move WHERE deleted = 0").arg(columns);
    // An empty id means the movements of all farm tanks.
    if (!farmTankId.isEmpty())
        AddCondition(sql, params, QStringLiteral("farm_tank_id ="), farmTankId);
    AddDateRange(sql, params, from, to);
    // A stock-take states the level at the start of its day, before that day's movements.
    sql += QStringLiteral(" ORDER BY date, CASE kind WHEN %1 THEN 0 ELSE 1 END, created_at, rowid")
               .arg(static_cast<int>(fmInventory));
    return sql;
}

// The kinds as a list of ordinals; they are the program's own numbers, never outside input.
QString KindList(TKXEntryKinds kinds) {
    // Walks the ordinals from ekFuel to ekEvent, so a kind outside that span would never be
    // listed. An empty set gives an empty text, which callers must not put into an IN list.
    QStringList ordinals;
    for (int kind = ekFuel; kind <= ekEvent; ++kind)
        if (kinds.Contains(static_cast<TKXEntryKind>(kind)))
            ordinals << QString::number(kind);
    return ordinals.join(QStringLiteral(", "));
}

} // namespace

// ---- record reads by statement (core/RowQuery.h) -------------------------------------------------

template <class T>
std::vector<T> QueryRecords(TKXStore& store, const QString& sql, const TKXParams& params) {
    // Gives other sources access to QueryRows, whose demands on the columns of sql hold here as
    // well.
    return QueryRows<T>(store, sql, params);
}

// The template's body is in this source alone, so each record class needs its instantiation here;
// using another class compiles elsewhere but fails to link. The entry parts are absent because
// they have no base columns.
template std::vector<TKXVehicle> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXCounter> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXTank> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXEntry> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXServiceItem> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXCostSeries> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXReminder> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXTireSet> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXTireEvent> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXFarmTank> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXFarmMove> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXContact> QueryRecords(TKXStore&, const QString&, const TKXParams&);
template std::vector<TKXAttachment> QueryRecords(TKXStore&, const QString&, const TKXParams&);

// ---- per-class operations ------------------------------------------------------------------------

std::optional<TKXVehicle> TKXRepo::LoadVehicle(const QString& id) {
    // This and the following blocks repeat one pattern per class: load by id, also when deleted;
    // save by inserting or updating; delete by marking the row.
    return LoadRow<TKXVehicle>(FStore, id);
}
void TKXRepo::Save(TKXVehicle& vehicle) {
    Upsert(FStore, vehicle);
}
// Counters, tanks and entries of the vehicle are not touched. They can still be read with its id.
void TKXRepo::DeleteVehicle(const QString& id) {
    SoftDeleteRow<TKXVehicle>(FStore, id);
}

std::optional<TKXCounter> TKXRepo::LoadCounter(const QString& id) {
    return LoadRow<TKXCounter>(FStore, id);
}
void TKXRepo::Save(TKXCounter& counter) {
    Upsert(FStore, counter);
}
void TKXRepo::DeleteCounter(const QString& id) {
    SoftDeleteRow<TKXCounter>(FStore, id);
}

std::optional<TKXTank> TKXRepo::LoadTank(const QString& id) {
    return LoadRow<TKXTank>(FStore, id);
}
void TKXRepo::Save(TKXTank& tank) {
    Upsert(FStore, tank);
}
void TKXRepo::DeleteTank(const QString& id) {
    SoftDeleteRow<TKXTank>(FStore, id);
}

std::optional<TKXEntry> TKXRepo::LoadEntry(const QString& id) {
    // Reads the entry row alone; EntryWithDetails adds fuel, trip and service items.
    return LoadRow<TKXEntry>(FStore, id);
}
// The part and item rows stay as they are. FuelPoints and FuelLinesOf check the entry's own
// deleted flag, so the fuel of a deleted entry drops out there.
void TKXRepo::DeleteEntry(const QString& id) {
    SoftDeleteRow<TKXEntry>(FStore, id);
}

std::optional<TKXServiceItem> TKXRepo::LoadServiceItem(const QString& id) {
    return LoadRow<TKXServiceItem>(FStore, id);
}
// Saves the item alone, with its EntryId, Sort and Deleted as given. A later save of its entry
// retires it unless the entry's list contains it.
void TKXRepo::Save(TKXServiceItem& item) {
    Upsert(FStore, item);
}
void TKXRepo::DeleteServiceItem(const QString& id) {
    SoftDeleteRow<TKXServiceItem>(FStore, id);
}

std::optional<TKXCostSeries> TKXRepo::LoadCostSeries(const QString& id) {
    return LoadRow<TKXCostSeries>(FStore, id);
}
void TKXRepo::Save(TKXCostSeries& series) {
    Upsert(FStore, series);
}
void TKXRepo::DeleteCostSeries(const QString& id) {
    SoftDeleteRow<TKXCostSeries>(FStore, id);
}

std::optional<TKXReminder> TKXRepo::LoadReminder(const QString& id) {
    return LoadRow<TKXReminder>(FStore, id);
}
void TKXRepo::Save(TKXReminder& reminder) {
    Upsert(FStore, reminder);
}
void TKXRepo::DeleteReminder(const QString& id) {
    SoftDeleteRow<TKXReminder>(FStore, id);
}

std::optional<TKXTireSet> TKXRepo::LoadTireSet(const QString& id) {
    return LoadRow<TKXTireSet>(FStore, id);
}
void TKXRepo::Save(TKXTireSet& set) {
    Upsert(FStore, set);
}
// The set's events are not marked; TireEvents still lists them for this id.
void TKXRepo::DeleteTireSet(const QString& id) {
    SoftDeleteRow<TKXTireSet>(FStore, id);
}

std::optional<TKXTireEvent> TKXRepo::LoadTireEvent(const QString& id) {
    return LoadRow<TKXTireEvent>(FStore, id);
}
void TKXRepo::Save(TKXTireEvent& event) {
    Upsert(FStore, event);
}
void TKXRepo::DeleteTireEvent(const QString& id) {
    SoftDeleteRow<TKXTireEvent>(FStore, id);
}

std::optional<TKXFarmTank> TKXRepo::LoadFarmTank(const QString& id) {
    return LoadRow<TKXFarmTank>(FStore, id);
}
void TKXRepo::Save(TKXFarmTank& tank) {
    Upsert(FStore, tank);
}
// Its movements stay unmarked and still appear in FarmMoves, whether asked for this tank or for
// all.
void TKXRepo::DeleteFarmTank(const QString& id) {
    SoftDeleteRow<TKXFarmTank>(FStore, id);
}

std::optional<TKXFarmMove> TKXRepo::LoadFarmMove(const QString& id) {
    return LoadRow<TKXFarmMove>(FStore, id);
}
void TKXRepo::Save(TKXFarmMove& move) {
    Upsert(FStore, move);
}
void TKXRepo::DeleteFarmMove(const QString& id) {
    SoftDeleteRow<TKXFarmMove>(FStore, id);
}

std::optional<TKXContact> TKXRepo::LoadContact(const QString& id) {
    return LoadRow<TKXContact>(FStore, id);
}
void TKXRepo::Save(TKXContact& contact) {
    Upsert(FStore, contact);
}
// Other records may keep this id. LoadContact still finds the row, so the name remains available
// to them.
void TKXRepo::DeleteContact(const QString& id) {
    SoftDeleteRow<TKXContact>(FStore, id);
}

std::optional<TKXAttachment> TKXRepo::LoadAttachment(const QString& id) {
    return LoadRow<TKXAttachment>(FStore, id);
}
void TKXRepo::Save(TKXAttachment& attachment) {
    Upsert(FStore, attachment);
}
// Marks the database row; the stored file that FileName refers to is not touched here.
void TKXRepo::DeleteAttachment(const QString& id) {
    SoftDeleteRow<TKXAttachment>(FStore, id);
}

// ---- vehicles, counters and tanks ----------------------------------------------------------------

std::vector<TKXVehicle> TKXRepo::Vehicles(bool includeArchived) {
    QString sql = QStringLiteral("SELECT * FROM vehicle WHERE deleted = 0");
    if (!includeArchived)
        sql += QStringLiteral(" AND archived = 0");
    // The user's order first, then the name without regard to case, which in SQLite's NOCASE
    // covers the letters A to Z and not umlauts.
    sql += QStringLiteral(" ORDER BY sort, name COLLATE NOCASE");
    return QueryRows<TKXVehicle>(FStore, sql);
}

// The main counter comes first, then the others by age. rowid decides between counters created
// within the same second.
std::vector<TKXCounter> TKXRepo::CountersOf(const QString& vehicleId) {
    return QueryRows<TKXCounter>(
        FStore,
        QStringLiteral("SELECT * FROM counter WHERE vehicle_id = :p0 AND deleted = 0 "
                       "ORDER BY is_main DESC, created_at, rowid"),
        {vehicleId});
}

std::vector<TKXTank> TKXRepo::TanksOf(const QString& vehicleId) {
    return QueryRows<TKXTank>(
        FStore,
        QStringLiteral("SELECT * FROM tank WHERE vehicle_id = :p0 AND deleted = 0 ORDER BY nr, created_at"),
        {vehicleId});
}

// ---- entries -------------------------------------------------------------------------------------

std::vector<TKXEntry> TKXRepo::Entries(const QString& vehicleId, TDate from, TDate to, TKXEntryKinds kinds) {
    // An empty vehicleId means all vehicles. The entries come without fuel, trip and service
    // items.
    QString sql = QStringLiteral("SELECT * FROM entry WHERE deleted = 0");
    TKXParams params;
    if (!vehicleId.isEmpty())
        AddCondition(sql, params, QStringLiteral("vehicle_id ="), vehicleId);
    AddDateRange(sql, params, from, to);
    // An empty set stands for all kinds. The check is needed: SQLite accepts an empty IN list,
    // which matches no row.
    if (!kinds.IsEmpty())
        sql += QStringLiteral(" AND kind IN (%1)").arg(KindList(kinds));
    // Newest first. An entry without a time counts as '' and so follows the timed entries of its
    // day; the id at the end makes the order the same on each call.
    sql += QStringLiteral(" ORDER BY date DESC, COALESCE(time, '') DESC, created_at DESC, id DESC");
    return QueryRows<TKXEntry>(FStore, sql, params);
}

std::vector<TKXEntry> TKXRepo::NewestEntries(const QString& vehicleId, int count) {
    // Stops here because SQLite takes a negative LIMIT as no limit at all, which would return each
    // entry of the vehicle.
    if (count <= 0)
        return {};
    // Sorts exactly like Entries, so for one vehicle this gives the first rows of that list; a
    // change to one order belongs in the other too.
    return QueryRows<TKXEntry>(
        FStore,
        QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND vehicle_id = :p0 ORDER BY date "
                       "DESC, COALESCE(time, '') DESC, created_at DESC, id DESC LIMIT :p1"),
        {vehicleId, count});
}

std::optional<TKXEntry> TKXRepo::EntryWithDetails(const QString& id) {
    // Gives nullopt when no row has the id; a deleted entry is returned with its details.
    std::optional<TKXEntry> entry = LoadEntry(id);
    if (entry)
        LoadEntryDetails(FStore, *entry);
    return entry;
}

void TKXRepo::SaveEntry(TKXEntry& entry) {
    SaveEntries(std::span<TKXEntry>(&entry, 1));
}

// One transaction for the whole batch, so the entries are stored together or not at all. The
// records themselves are not reset on a failure: those already processed keep the Ids and stamps
// they were given.
void TKXRepo::SaveEntries(std::span<TKXEntry> entries) {
    TKXStoreLock lock(FStore);
    // Shared by the whole batch and created outside the transaction's function, so the statements
    // prepared for the first entry serve the rest. It is destroyed before the lock is released.
    TWriter writer(FStore);
    RunInTransaction(FStore, [&] {
        for (TKXEntry& entry : entries)
            WriteEntry(writer, entry);
    });
}

// Each entry has its own transaction: if the third of five fails, the first two stay saved, and
// the error ends the loop before the last two.
void TKXRepo::SaveEntriesEach(std::span<TKXEntry> entries) {
    TKXStoreLock lock(FStore);
    TWriter writer(FStore);
    for (TKXEntry& entry : entries)
        RunInTransaction(FStore, [&] { WriteEntry(writer, entry); });
}

void TKXRepo::SaveEntryInTransaction(TKXEntry& entry) {
    SaveEntriesInTransaction(std::span<TKXEntry>(&entry, 1));
}

// Differs from SaveEntries in the transaction alone: it can take part in one that is already open,
// so a caller can combine entries with other writes.
void TKXRepo::SaveEntriesInTransaction(std::span<TKXEntry> entries) {
    TKXStoreLock lock(FStore);
    TWriter writer(FStore);
    JoinOrRunInTransaction(FStore, [&] {
        for (TKXEntry& entry : entries)
            WriteEntry(writer, entry);
    });
}

TKXEntry TKXRepo::CopyEntryAsNew(const TKXEntry& source) {
    // Copies everything, the service items included; links such as SeriesId, ContactId and
    // CategoryId are kept.
    TKXEntry copy = source;
    const auto forget = [](TKXBase& record) {
        // The empty Id makes WriteEntry treat the record as new, and the empty CreatedAt lets
        // UpsertRow stamp it afresh.
        record.Id.clear();
        record.CreatedAt.clear();
        record.UpdatedAt.clear();
        record.Deleted = false;
    };
    forget(copy);
    for (TKXServiceItem& item : copy.ServiceItems) {
        // The items must lose their Ids too: with them, saving the copy would update the
        // original's item rows and move them to the new entry.
        forget(item);
        item.EntryId.clear();
    }
    return copy;
}

double TKXRepo::LastCounterValue(const QString& vehicleId, const QString& counterId) {
    // Turns the request into the counter that is meant; the same scope then serves the condition,
    // the bound value and the start value below.
    const TKXCounterScope scope = CounterScopeOf(FStore, vehicleId, counterId);
    // Takes the latest reading, not the highest: after a change of counter, 12 entered today wins
    // over 99,000 entered yesterday. Among readings with the same date and time the highest comes
    // first. The default -1 says that there is no reading.
    const double latest = ScalarReal(
        FStore,
        QStringLiteral("SELECT counter_value FROM entry WHERE vehicle_id = :p0 AND deleted = 0 "
                       "AND counter_value IS NOT NULL AND ") +
            CounterCondition(scope, QStringLiteral("counter_id"), QStringLiteral(":p1")) +
            QStringLiteral(
                " ORDER BY date DESC, COALESCE(time, '') DESC, counter_value DESC, created_at DESC "
                "LIMIT 1"),
        {vehicleId, scope.CounterId}, -1);
    // Without a reading the counter's start value stands in.
    return latest >= 0 ? latest : CounterStartValue(scope.CounterId);
}

// Gives 0 for a counter that is missing or deleted, the same as for one that starts at 0.
double TKXRepo::CounterStartValue(const QString& counterId) {
    return ScalarReal(FStore,
                      QStringLiteral("SELECT start_value FROM counter WHERE id = :p0 AND deleted = 0"),
                      {counterId}, 0);
}

std::vector<TKXFuelPoint> TKXRepo::FuelPoints(const QString& vehicleId, int tankNr) {
    // Covers finding the counter and reading the refuels, so both see the same state.
    TKXStoreLock lock(FStore);
    // A refuel read on another counter than the main one would set the main counter's readings against
    // hours: the consumption rule gets only the main counter's refuels.
    const TKXCounterScope scope = CounterScopeOf(FStore, vehicleId, QString());
    // FuelPointSelectList names the columns that ReadFuelPointColumns reads further down; the two
    // must be changed together.
    QString sql = QStringLiteral("SELECT %1 FROM entry e JOIN entry_fuel f ON f.entry_id = e.id "
                                 "WHERE e.vehicle_id = :p0 AND e.deleted = 0 AND e.kind = %2 AND %3")
                      .arg(FuelPointSelectList())
                      .arg(static_cast<int>(ekFuel))
                      .arg(CounterCondition(scope, QStringLiteral("e.counter_id"), QStringLiteral(":p1")));
    TKXParams params{vehicleId, scope.CounterId};
    // A tank number of 0 or less means all tanks. The fixed text already uses :p0 and :p1, hence
    // :p2.
    if (tankNr > 0) {
        sql += QStringLiteral(" AND f.tank_nr = :p2");
        params.push_back(tankNr);
    }
    // Oldest first. Two refuels on one day go by counter reading before time, so a missing or
    // wrong time does not make the counter run backwards within the day.
    sql += QStringLiteral(" ORDER BY e.date, COALESCE(e.counter_value, 0), COALESCE(e.time, ''), "
                          "e.created_at, e.id");
    std::vector<TKXFuelPoint> points;
    for (auto query = OpenQuery(FStore, sql, params); !query->Eof(); query->Next())
        ReadFuelPointColumns(*query, points.emplace_back());
    return points;
}

// ---- cost series, reminders, tyres, farm tank, contacts and attachments -------------------------

std::vector<TKXReminder> TKXRepo::Reminders(const QString& vehicleId) {
    // Open reminders come before done ones, each group by due date. A reminder without a date
    // sorts as 9999-12-31, behind all that have one.
    const QString order = QStringLiteral(" ORDER BY CASE WHEN done_at IS NULL THEN 0 ELSE 1 END, "
                                         "COALESCE(due_date, '9999-12-31'), title COLLATE NOCASE");
    // An empty id lists the reminders of all vehicles, in the same order.
    if (vehicleId.isEmpty())
        return QueryRows<TKXReminder>(FStore,
                                      QStringLiteral("SELECT * FROM reminder WHERE deleted = 0") + order);
    return QueryRows<TKXReminder>(
        FStore, QStringLiteral("SELECT * FROM reminder WHERE deleted = 0 AND vehicle_id = :p0") + order,
        {vehicleId});
}

std::vector<TKXCostSeries> TKXRepo::SeriesForVehicle(const QString& vehicleId) {
    return QueryRows<TKXCostSeries>(
        FStore,
        QStringLiteral("SELECT * FROM cost_series WHERE vehicle_id = :p0 AND deleted = 0 "
                       "ORDER BY start_date, title COLLATE NOCASE"),
        {vehicleId});
}

// The mounted set comes first, then the most recently bought. SQLite treats NULL as the smallest
// value, so sets without a purchase date end up last in this descending order.
std::vector<TKXTireSet> TKXRepo::TireSets(const QString& vehicleId) {
    return QueryRows<TKXTireSet>(
        FStore,
        QStringLiteral("SELECT * FROM tire_set WHERE vehicle_id = :p0 AND deleted = 0 "
                       "ORDER BY active DESC, bought_at DESC, created_at"),
        {vehicleId});
}

std::vector<TKXTireEvent> TKXRepo::TireEvents(const QString& tireSetId) {
    return QueryRows<TKXTireEvent>(
        FStore,
        QStringLiteral("SELECT * FROM tire_event WHERE tire_set_id = :p0 AND deleted = 0 "
                       "ORDER BY date DESC, created_at DESC"),
        {tireSetId});
}

std::vector<TKXContact> TKXRepo::Contacts() {
    return QueryRows<TKXContact>(
        FStore, QStringLiteral("SELECT * FROM contact WHERE deleted = 0 ORDER BY name COLLATE NOCASE"));
}

// Needs both values, as the id alone does not tell which kind of record it belongs to. The oldest
// attachment comes first.
std::vector<TKXAttachment> TKXRepo::Attachments(TKXOwnerType ownerType, const QString& ownerId) {
    return QueryRows<TKXAttachment>(
        FStore,
        QStringLiteral("SELECT * FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 "
                       "AND deleted = 0 ORDER BY created_at, rowid"),
        {static_cast<int>(ownerType), ownerId});
}

std::vector<TKXFarmTank> TKXRepo::FarmTanks() {
    return QueryRows<TKXFarmTank>(
        FStore, QStringLiteral("SELECT * FROM farm_tank WHERE deleted = 0 ORDER BY name COLLATE NOCASE"));
}

std::vector<TKXFarmMove> TKXRepo::FarmMoves(const QString& farmTankId, TDate from, TDate to) {
    TKXParams params;
    // Fills params while it builds the text, so the values arrive in the order of their
    // placeholders.
    const QString sql = FarmMovesSql(QStringLiteral("*"), farmTankId, from, to, params);
    return QueryRows<TKXFarmMove>(FStore, sql, params);
}

std::vector<TKXFarmMove> TKXRepo::NewestFarmMoves(const QString& farmTankId, int limit) {
    // FarmMovesSql's order with every term reversed.
    const QString sql =
        QStringLiteral(
            "SELECT * FROM farm_tank_move WHERE deleted = 0 AND farm_tank_id = :p0 ORDER BY date DESC, "
            "CASE kind WHEN %1 THEN 0 ELSE 1 END DESC, created_at DESC, rowid DESC LIMIT :p1")
            .arg(static_cast<int>(fmInventory));
    // The limit is held at 0 or above, since SQLite reads a negative LIMIT as no limit; 0 gives an
    // empty list. A day's stock-take comes after that day's other movements here.
    return QueryRows<TKXFarmMove>(FStore, sql, {farmTankId, std::max(0, limit)});
}

// Uses the same filter as NewestFarmMoves, so it tells how many rows that list could have in
// total.
int TKXRepo::FarmMoveCount(const QString& farmTankId) {
    return static_cast<int>(FStore.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM farm_tank_move WHERE deleted = 0 AND farm_tank_id = :p0"),
        {farmTankId}, 0));
}

std::vector<TKXFarmMoveFact> TKXRepo::FarmMoveFacts(const QString& farmTankId, TDate from, TDate to) {
    TKXParams params;
    // The column order here is the order of the enumeration below, which reads by position; both
    // must change together.
    const QString sql =
        FarmMovesSql(QStringLiteral("kind, date, quantity, vehicle_id"), farmTankId, from, to, params);
    enum { cKind, cDate, cQuantity, cVehicle };
    std::vector<TKXFarmMoveFact> facts;
    TKXStoreLock lock(FStore);
    for (auto query = OpenQuery(FStore, sql, params); !query->Eof(); query->Next()) {
        // Read by the record columns' own rules, so a fact holds what the record would.
        TKXFarmMoveFact& fact = facts.emplace_back();
        ReadEnum(*query, cKind, fact.Kind);
        ReadDate(*query, cDate, fact.Date);
        ReadReal(*query, cQuantity, fact.Quantity);
        ReadText(*query, cVehicle, fact.VehicleId);
    }
    return facts;
}

std::vector<TKXFuelLine> TKXRepo::FuelLinesOf(const QString& vehicleId) {
    // Takes any live entry with a fuel row, whatever its kind or counter, unlike FuelPoints. There
    // is no ORDER BY, so callers must not rely on the sequence.
    static const QString sql = QStringLiteral(
        "SELECT f.entry_id, f.energy_id, f.quantity, f.station_name, f.tank_nr, f.full_tank, f.level_after, "
        "f.missed_before FROM entry_fuel f JOIN entry e ON e.id = f.entry_id WHERE e.vehicle_id = :p0 AND "
        "e.deleted = 0");
    // Positions of the columns selected above, in the same order; a column added in the middle of
    // the text needs its name at the same place here.
    enum { cEntry, cEnergy, cQuantity, cStation, cTank, cFull, cLevel, cMissed };
    std::vector<TKXFuelLine> lines;
    TKXStoreLock lock(FStore);
    for (auto query = OpenQuery(FStore, sql, {vehicleId}); !query->Eof(); query->Next()) {
        TKXFuelLine& line = lines.emplace_back();
        ReadText(*query, cEntry, line.EntryId);
        ReadText(*query, cEnergy, line.EnergyId);
        ReadReal(*query, cQuantity, line.Quantity);
        ReadText(*query, cStation, line.StationName);
        line.TankNr = int(query->Int(cTank));
        line.FullTank = query->Bool(cFull);
        ReadReal(*query, cLevel, line.LevelAfter);
        line.MissedBefore = query->Bool(cMissed);
    }
    return lines;
}

QString TKXRepo::CatalogItemDefaults(const QString& idOrKey) {
    TKXStoreLock lock(FStore);
    // Accepts either the item's id or its system_key, so the same value is bound twice. LIMIT 1
    // ends the search at the first match.
    auto query = OpenQuery(
        FStore,
        QStringLiteral("SELECT defaults FROM catalog_item WHERE id = :p0 OR system_key = :p1 LIMIT 1"),
        {idOrKey, idOrKey});
    // An unknown item gives an empty text rather than an error.
    return query->Eof() ? QString() : query->Str(0);
}

// Unlike LoadVehicle this leaves out deleted vehicles; an archived one still counts as existing.
bool TKXRepo::LiveVehicleExists(const QString& id) {
    return ScalarReal(FStore, QStringLiteral("SELECT COUNT(*) FROM vehicle WHERE id = :p0 AND deleted = 0"),
                      {id}, 0) > 0;
}

} // namespace kx
