// The sample tyre sets: a history of mounting, storage, disposal and tread measurements per type.
#include "logic/Demo.h"

#include "core/DemoRows.h"
#include "core/Store.h"
#include "logic/Tires.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kx {

namespace {

// The types that have a recipe. SeedVehicle picks the recipe by them and SeedDemoTires looks for
// one vehicle of each when it gets no ids, so a further type has to be added in both places.
const QString KCar = QStringLiteral("vt.car");
const QString KTractor = QStringLiteral("vt.tractor");
const QString KMotorcycle = QStringLiteral("vt.motorcycle");
const QString KTrailer = QStringLiteral("vt.trailer");

// Filled by position in the recipes, so the order of the fields matters. Storage and Note stand
// last with empty defaults because most sets leave them out.
struct TSetSpec {
    const char* Kind;
    const char* Maker;
    const char* Model;
    TDate BoughtAt;
    const char* Size;
    const char* Dot;
    double Price;
    const char* Storage = "";
    const char* Note = "";
};

// Writes the events of one vehicle's sets through the tyre event rule, which keeps the mounted set in step.
class TTireWriter {
public:
    // The last reading is taken once, before any event is written. All readings of a recipe are
    // offsets from this one value and do not shift as the history grows.
    TTireWriter(TKXRepo& repo, const QString& vehicleId, TDate today)
        : FRepo(repo), FVehicleId(vehicleId), FToday(today),
          FLast(repo.LastCounterValue(vehicleId, QString())) {}

    double Last() const { return FLast; }
    TDate MonthsBack(int months) const { return IncMonth(FToday, -months); }

    // Saves the set and answers its id, which the events need; a set therefore has to be added
    // before its first event.
    QString AddSet(const TSetSpec& spec) {
        TKXTireSet set;
        set.VehicleId = FVehicleId;
        set.KindId = QString::fromUtf8(spec.Kind);
        set.Maker = QString::fromUtf8(spec.Maker);
        set.Model = QString::fromUtf8(spec.Model);
        set.BoughtAt = spec.BoughtAt;
        set.Size = QString::fromUtf8(spec.Size);
        set.Dot = QString::fromUtf8(spec.Dot);
        set.Price = CurrencyFromDouble(2, spec.Price);
        set.Storage = QString::fromUtf8(spec.Storage);
        set.Note = QString::fromUtf8(spec.Note);
        FRepo.Save(set);
        return set.Id;
    }

    void AddEvent(const QString& setId, TKXTireEventKind kind, TDate date, double counter,
                  const TKXTread& tread, const QString& entryId = {}) {
        TKXTireEvent event;
        event.TireSetId = setId;
        event.EntryId = entryId;
        event.Kind = kind;
        event.Date = date;
        // Readings are whole and not negative. With a last reading of 20000, an offset of 52000
        // gives -32000 and is stored as 0, so the oldest events of a little-used vehicle can share
        // the reading 0.
        event.CounterValue = std::max(0.0, std::round(counter));
        SetEventTread(event, tread);
        SaveTireEvent(FRepo, event);
    }

private:
    TKXRepo& FRepo;
    QString FVehicleId;
    TDate FToday;
    double FLast;
};

using T = TKXTread;

// The newest tyre change entry of the car gives the day and reading of the latest change.
void FindTyreChange(TKXRepo& repo, const TTireWriter& writer, const QString& vehicleId, QString& entryId,
                    TDate& date, double& counter) {
    // Without a change entry the id stays empty and the estimates below hold: seven months back,
    // 9800 before the last reading.
    entryId = NewestTyreChangeEntryId(repo.Store(), vehicleId);
    date = writer.MonthsBack(7);
    counter = writer.Last() - 9800;
    const std::optional<TKXEntry> change = entryId.isEmpty() ? std::nullopt : repo.LoadEntry(entryId);
    if (!change)
        return;
    date = change->Date;
    // An entry without a reading supplies only its date; the estimated counter is kept.
    if (change->CounterValue > 0)
        counter = change->CounterValue;
}

// Three sets: an old summer set that is disposed of, then a winter and a newer summer set that
// alternate. The latest switch follows the car's own tyre change entry where there is one.
void SeedCar(TKXRepo& repo, const QString& vehicleId, TDate today) {
    TTireWriter w(repo, vehicleId, today);
    const double l = w.Last();
    QString changeEntry;
    TDate changeDate = KNoDate;
    double changeCounter = 0;
    FindTyreChange(repo, w, vehicleId, changeEntry, changeDate, changeCounter);

    const QString set1 = w.AddSet({"tt.summer", "Bridgestone", "Turanza T005", EncodeDate(2017, 6, 2),
                                   "205/55 R16 91V", "2117", 398.00});
    const QString set2 = w.AddSet(
        {"tt.winter", "Continental", "WinterContact TS 870", EncodeDate(2018, 10, 25), "205/55 R16 91H",
         "3818", 538.00, "Reifenhotel Autohaus Brenner, Regal C-17", "Alufelgen 16\", RDKS-Sensoren"});
    const QString set3 = w.AddSet(
        {"tt.summer", "Michelin", "Primacy 4+", EncodeDate(2022, 4, 20), "205/55 R16 91V", "1422", 476.00});

    // Events are written oldest first, since the tyre event rule updates the mounted set with each
    // of them. The last mounting is that of set3, which leaves it on the car.
    w.AddEvent(set1, tekMount, w.MonthsBack(54), l - 52000, T::Make(7.5, 7.5, 7.4, 7.5));
    w.AddEvent(set1, tekDisposal, w.MonthsBack(30), l - 33000, T::Make(1.9, 2.1, 1.7, 1.8));
    w.AddEvent(set2, tekMount, w.MonthsBack(24), l - 26000, T::Make(6.8, 6.8, 6.6, 6.7));
    w.AddEvent(set3, tekMount, w.MonthsBack(18), l - 21500, T::Make(7.9, 7.9, 7.8, 7.9));
    // Mounted without a measurement, hence the empty tread.
    w.AddEvent(set2, tekMount, w.MonthsBack(12), l - 15000, T());
    w.AddEvent(set3, tekStorage, w.MonthsBack(12), l - 15000, T::Make(5.6, 5.7, 5.2, 5.3));
    // Only this mounting is linked to the change entry; the storage of the winter set shares its
    // day and reading.
    w.AddEvent(set3, tekMount, changeDate, changeCounter, T::Make(4.6, 4.7, 4.1, 4.2), changeEntry);
    w.AddEvent(set2, tekStorage, changeDate, changeCounter, T::Make(5.1, 5.0, 4.6, 4.7));
    // Keeps the measurement from reading lower than the change. With a last reading of 60000 and a
    // change at 59200, 58500 is raised to 59200; with the estimated change at 50200, 58500 stands.
    w.AddEvent(set3, tekTread, w.MonthsBack(1), std::max(changeCounter, l - 1500),
               T::Make(3.4, 3.6, 2.8, 2.9));
}

void SeedTractor(TKXRepo& repo, const QString& vehicleId, TDate today) {
    TTireWriter w(repo, vehicleId, today);
    const QString set = w.AddSet({"tt.agri", "Trelleborg", "TM800 / TM900 HP", EncodeDate(2021, 3, 15),
                                  "600/70 R30 \u00b7 710/70 R42", "0921", 7840.00});
    // Depths are given as front pair, then rear pair, so the two axles start from different
    // values.
    w.AddEvent(set, tekMount, EncodeDate(2021, 3, 20), w.Last() - 2100, T::Make(44, 44, 62, 62));
    w.AddEvent(set, tekTread, w.MonthsBack(2), w.Last() - 60, T::Make(31, 32, 41, 40));
}

void SeedMotorcycle(TKXRepo& repo, const QString& vehicleId, TDate today) {
    TTireWriter w(repo, vehicleId, today);
    const QString set = w.AddSet({"tt.summer", "Michelin", "Road 6", EncodeDate(2023, 4, 3),
                                  "120/70 ZR17 \u00b7 180/55 ZR17", "0923", 329.00});
    // One front and one rear tyre: the right-hand depths stay unmeasured.
    w.AddEvent(set, tekMount, EncodeDate(2023, 4, 5), w.Last() - 9400, T::Make(3.9, 0, 6.2, 0));
    // The rear tyre wears faster: over 9100 on the counter it falls from 6.2 to 2.2, the front
    // only from 3.9 to 3.1.
    w.AddEvent(set, tekTread, w.MonthsBack(1), w.Last() - 300, T::Make(3.1, 0, 2.2, 0));
}

void SeedTrailer(TKXRepo& repo, const QString& vehicleId, TDate today) {
    TTireWriter w(repo, vehicleId, today);
    const QString set = w.AddSet(
        {"tt.summer", "Kenda", "KR16 Kargo", EncodeDate(2019, 5, 10), "195/50 R13C", "1119", 236.00});
    // Both trailer events pass 0 as the reading, whatever the last reading is.
    w.AddEvent(set, tekMount, EncodeDate(2019, 5, 12), 0, T::Make(7, 7, 0, 0)); // one axle
    w.AddEvent(set, tekTread, w.MonthsBack(3), 0, T::Make(4.6, 4.4, 0, 0));
}

// The sets the recipe of the type creates; 0 for a type without a recipe.
int SeedVehicle(TKXRepo& repo, const QString& vehicleId, TDate today) {
    // Two narrow reads: a whole vehicle row is wide, and nothing else of it is needed here.
    if (LiveTireSetCount(repo.Store(), vehicleId) > 0)
        return 0;
    const QString type = VehicleTypeOf(repo.Store(), vehicleId);
    // The answer 3 must match the number of sets SeedCar adds.
    if (type == KCar) {
        SeedCar(repo, vehicleId, today);
        return 3;
    }
    if (type == KTractor)
        SeedTractor(repo, vehicleId, today);
    else if (type == KMotorcycle)
        SeedMotorcycle(repo, vehicleId, today);
    else if (type == KTrailer)
        SeedTrailer(repo, vehicleId, today);
    else
        return 0;
    return 1;
}

} // namespace

// A null pointer and an empty list differ: null looks for vehicles by type, an empty list creates
// nothing.
int SeedDemoTires(TKXRepo& repo, const QStringList* ids, TDateTime today) {
    QStringList candidates;
    if (ids) {
        // Contact ids pass this filter and drop out in SeedVehicle, where no recipe fits them.
        for (const QString& id : *ids)
            if (!id.startsWith(QStringLiteral("farm:")))
                candidates << id;
    } else {
        // Only the first vehicle of a type is tried; if it already has a live set, no other of
        // that type takes its place.
        for (const QString& type : {KCar, KTractor, KMotorcycle, KTrailer}) {
            const QString id = FirstVehicleOfType(repo.Store(), type);
            if (!id.isEmpty())
                candidates << id;
        }
    }
    const TDate day = DateOf(today);
    int created = 0;
    // Four vehicles without sets give 3 + 1 + 1 + 1 = 6. An id listed twice counts once, because
    // its first pass leaves a live set behind.
    for (const QString& id : candidates)
        created += SeedVehicle(repo, id, day);
    return created;
}

int AddDemoTireSets(TKXRepo& repo, TDateTime today) {
    return SeedDemoTires(repo, nullptr, today);
}

} // namespace kx
