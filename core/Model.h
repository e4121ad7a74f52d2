#pragma once
// In-memory form of every stored record: plain data holders that know nothing of the database.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Types.h"

#include <QString>
#include <memory>
#include <type_traits>
#include <vector>

namespace kx {

// Kind of record an attachment belongs to (stored as its ordinal).
enum TKXOwnerType : int { otVehicle, otEntry, otReminder, otTireSet, otContact, otFarmMove };

// Root of the stored records. Records are values: copying one copies every field, the service
// items of an entry included. Assign and Clone keep the Id; a copy to be saved as a new record
// gets its Id cleared by the caller (see TKXRepo for entries). Any thread, one at a time.
class TKXBase {
public:
    TKXBase() = default;
    // Declared because the destructor is: without them a record would copy where it could move (a
    // growing list of entries would copy every entry it holds).
    TKXBase(const TKXBase&) = default;
    TKXBase(TKXBase&&) noexcept = default;
    TKXBase& operator=(const TKXBase&) = default;
    TKXBase& operator=(TKXBase&&) noexcept = default;
    virtual ~TKXBase() = default;
    // Copies every field of source into this record. Raises EKXError
    // "Assign: unpassende Quellklasse" when source is not of this record's class (or derived from it).
    virtual void Assign(const TKXBase& source) = 0;

    QString Id;        // empty until the first save
    QString CreatedAt; // UTC timestamp text
    QString UpdatedAt;
    bool Deleted = false;

protected:
    [[noreturn]] static void RaiseWrongSource();
};

// Gives each record class its Assign and a Clone with its own result type.
template <class T>
class TKXRecord : public TKXBase {
public:
    void Assign(const TKXBase& source) override {
        const auto* typed = dynamic_cast<const T*>(&source);
        if (!typed)
            RaiseWrongSource();
        static_cast<T&>(*this) = *typed;
    }
    std::unique_ptr<T> Clone() const { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// A vehicle or machine. Registration fields follow the EU registration certificate (codes in brackets).
class TKXVehicle : public TKXRecord<TKXVehicle> {
public:
    QString VehicleTypeId; // vehicle-type catalog item
    TKXCountry Country = cDE;
    QString Name;
    QString Photo;
    TKXIdentType IdentType = itFIN;
    QString Ident;
    QString Plate;
    QString PlateTypeId;
    QString MakeId, ModelId;
    QString MakeText, ModelText;
    QString VariantName;  // D.2
    QString TradeName;    // D.3
    QString Hsn, Tsn;     // 2.1, 2.2
    QString TypeApproval; // K
    QString EgClass;      // J, catalog item
    QString BodyType;     // 4, catalog item
    QString NationalClass;
    int BuildYear = 0, ModelYear = 0;
    TDate FirstReg = KNoDate;         // B
    TDate RegDate = KNoDate;          // I
    int SeasonFrom = 0, SeasonTo = 0; // months 1..12 of a season plate
    QString Holder, Owner;            // C.1
    QString Zb2No;
    QString FuelCode;
    int DisplacementCcm = 0; // P.1
    double PowerKw = 0;      // P.2
    int RatedRpm = 0;        // P.4
    double BatteryKwh = 0;
    int MassEmpty = 0;     // G, kg
    int MassTotalTech = 0; // F.1, kg
    int MassTotalNat = 0;  // F.2, kg
    int Axles = 0, DrivenAxles = 0;
    int TowBraked = 0, TowUnbraked = 0; // O.1, O.2, kg
    int SupportLoad = 0;
    int LengthMm = 0, WidthMm = 0, HeightMm = 0;
    int Seats = 0, Standing = 0;
    int Vmax = 0;          // km/h
    QString EmissionClass; // V.9, catalog item
    int Co2 = 0;           // g/km
    int NoiseStand = 0, NoiseDrive = 0;
    QString EcoBadge;
    QString TyresFront, TyresRear;
    TDate PurchaseDate = KNoDate;
    Currency PurchasePrice;
    QString Seller;
    double CounterAtPurchase = 0;
    QString Financing;
    Currency ResidualValue;
    QString InsurerId; // a contact id
    QString InsuranceNo, InsuranceTariff;
    QString SfClass;
    Currency Deductible;
    TDate InsuranceEnd = KNoDate;
    bool AgriDiesel = false;
    QString Farm, Location;
    QString CurrencyCode = QStringLiteral("EUR");
    QString MainCounterId;
    bool Archived = false;
    QString Notes;
    int Sort = 0;
    bool RentalSelf = false;
    bool RentalLongTerm = false;
    bool AtReplacementPlate = false;
    bool Ambulance = false;
    TDate LastInspection = KNoDate;
};

class TKXCounter : public TKXRecord<TKXCounter> {
public:
    QString VehicleId;
    TKXCounterKind Kind = ckKm;
    QString Name;
    bool IsMain = false;
    double StartValue = 0;
};

class TKXTank : public TKXRecord<TKXTank> {
public:
    QString VehicleId;
    int Nr = 1;
    QString EnergyId;
    TKXEnergyUnit EnergyUnit = euLiter;
    double Capacity = 0; // in the energy unit
};

class TKXServiceItem : public TKXRecord<TKXServiceItem> {
public:
    QString EntryId;
    QString ItemId; // service-item catalog item
    QString PartText;
    double Quantity = 0;
    Currency Price;
    double LaborH = 0;
    int Sort = 0; // position in the entry
};

// The fuel part of an entry (table entry_fuel).
struct TKXFuelPart {
    int TankNr = 1;
    QString EnergyId;
    double Quantity = 0; // in the tank's energy unit
    Currency UnitPrice;
    bool FullTank = true;
    double LevelAfter = 0; // percent of the capacity after the refuel; 0 = not given
    bool MissedBefore = false;
    QString StationId, StationName;
    Currency MarketPrice;
    TKXChargePlace ChargePlace = cpNone;
    double ChargeLossKwh = 0;
    double MixRatio = 0;
    QString FarmTankId;
};

// The trip part of an entry (table entry_trip).
struct TKXTripPart {
    QString StartAt, EndAt;
    double CounterFrom = 0, CounterTo = 0;
    QString PlaceFrom, PlaceTo;
    QString PurposeId;
    QString PurposeText;
    QString Driver;
    double AreaHa = 0;
    QString Client;
};

class TKXEntry : public TKXRecord<TKXEntry> {
public:
    QString VehicleId;
    TKXEntryKind Kind = ekCost;
    TDate Date = KNoDate;
    QString TimeText;
    QString CounterId; // empty = the main counter
    double CounterValue = 0;
    bool CounterReset = false;
    double CounterOld = 0;
    Currency Amount; // gross
    Currency AmountNet;
    double VatRate = 0; // percent
    QString PaymentId;
    QString CategoryId;
    QString ContactId;
    QString Title, Note;
    QString SeriesId;
    bool HasFuel = false;
    TKXFuelPart Fuel;
    bool HasTrip = false;
    TKXTripPart Trip;
    std::vector<TKXServiceItem> ServiceItems; // owned, in position order
};
// Lists of entries grow by moving them.
static_assert(std::is_nothrow_move_constructible_v<TKXEntry>);

class TKXCostSeries : public TKXRecord<TKXCostSeries> {
public:
    QString VehicleId, CategoryId, Title;
    Currency Amount;
    double VatRate = 0;
    TDate StartDate = KNoDate;
    TDate EndDate = KNoDate; // 0 = open end
    int IntervalCount = 1;
    TKXIntervalUnit IntervalUnit = iuYear;
    TDate LastGenerated = KNoDate; // due date of the last booked entry
    QString PaymentId, ContactId, Note;
};

class TKXReminder : public TKXRecord<TKXReminder> {
public:
    QString VehicleId;
    QString TemplateId; // deadline template
    QString Title;
    TDate DueDate = KNoDate;
    double DueCounter = 0;
    int RepeatMonths = 0;
    double RepeatCounter = 0;
    int WarnDays = 0;
    double WarnCounter = 0;
    TDate DoneAt = KNoDate;
    QString DoneEntryId;
    QString NotifyId;
    QString Note;
};

class TKXTireSet : public TKXRecord<TKXTireSet> {
public:
    QString VehicleId, KindId, Maker, Model, Size, Dot;
    TDate BoughtAt = KNoDate;
    Currency Price;
    QString Storage;
    bool Active = false; // mounted now
    QString Note;
};

class TKXTireEvent : public TKXRecord<TKXTireEvent> {
public:
    QString TireSetId, EntryId;
    TDate Date = KNoDate;
    int Kind = 0;
    double CounterValue = 0;
    double TreadFl = 0, TreadFr = 0, TreadRl = 0, TreadRr = 0; // mm
    QString Note;
};

class TKXFarmTank : public TKXRecord<TKXFarmTank> {
public:
    QString Name, EnergyId;
    double Capacity = 0;
    QString Location;
};

class TKXFarmMove : public TKXRecord<TKXFarmMove> {
public:
    QString FarmTankId;
    TDate Date = KNoDate;
    TKXFarmMoveKind Kind = fmPurchase;
    double Quantity = 0;
    Currency Price;
    QString DeliveryNote;
    QString VehicleId, EntryId; // of a withdrawal
    QString Note;
};

class TKXContact : public TKXRecord<TKXContact> {
public:
    QString KindId, Name, Street, Zip, City, Country, Phone, Email, Web, CustomerNo, Note;
};

class TKXAttachment : public TKXRecord<TKXAttachment> {
public:
    TKXOwnerType OwnerType = otVehicle;
    QString OwnerId;
    QString FileName; // name of the stored file
    QString Mime;
    QString DocTypeId;
    int64_t Size = 0; // bytes
    QString Title;
};

} // namespace kx
