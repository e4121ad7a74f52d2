#pragma once
// KX.Demo: the sample data set a new user can try the program with (four vehicles with about two
// years of history, a farm tank and four contacts), its sample tyre sets, and its removal, which
// touches nothing but what the sample runs recorded.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kx {

class TKXApp;

// The writer of one sample data set. It writes through the repository and the record rules as a
// user would, relative to the day of creation and with a random generator of fixed seed, so one day
// always gives the same values. It records every vehicle, the farm tank ("farm:" id) and every
// contact ("contact:" id) in Ids. References the repository; lives for one Run, which must run inside
// a transaction of the store (CreateDemoData opens it); main thread. Store and repository errors
// (EKXStore, EKXDatabase) pass to the caller.
class TDemo {
public:
    TDemo(TKXRepo& repo, TDateTime today);

    // Writes the whole set: car, farm tank, tractor, motorcycle, trailer, their tyre sets, the
    // contacts and their links. Call once.
    void Run();

    // The recorded items, in the order written.
    const QStringList& Ids() const { return FIds; }
    // Refuels and cost entries written (reminders, tyres and deliveries do not count).
    int Count() const { return FCount; }

private:
    struct TRefuel {
        QString VehicleId;
        Currency UnitPrice;
        Currency MarketPrice;
        QString Energy;
        QString Station;
        TDate Date = KNoDate;
        double Counter = 0;
        double Quantity = 0;
        QString FarmTankId;
    };
    struct TItemPrice {
        const char* Item;
        double Price;
    };
    struct TCost {
        TKXEntryKind Kind = ekCost;
        QString Category;
        QString Title;
        TDate Date = KNoDate;
        double Counter = 0; // 0: no reading
        double Amount = 0;
        std::vector<TItemPrice> Items = {};
    };
    struct TReminderSpec {
        QString TemplateKey;
        QString Title;
        int RepeatMonths = 0;
        int WarnDays = 0;
        TDate DueDate = KNoDate;
        double DueCounter = 0;
    };

    // One draw of the generator: 0 <= r < 1.
    double Draw();
    // base varied by up to percent in either direction, with one draw.
    double Vary(double base, double percent);
    TDate MonthsBack(int months) const;
    // Appends an item to FIds.
    void Record(const QString& item);

    QString AddVehicle(TKXVehicle& vehicle, TKXCounterKind counterKind, double startValue,
                       const QString& energy, double tankCapacity);
    // The refuel as a new entry of the vehicle being built.
    TKXEntry RefuelEntry(const TRefuel& refuel) const;
    // Saves a vehicle's refuels, in their order, in one repository call; then the farm tank withdrawal
    // rule writes the withdrawal of each that came from a farm tank, in the same order.
    void AddRefuels(std::vector<TKXEntry>& refuels);
    void AddCost(const QString& vehicleId, const TCost& cost);
    void AddReminder(const QString& vehicleId, const TReminderSpec& spec);
    // The highest live reading of the vehicle up to date, as a whole number, plus addition.
    double CounterAt(const QString& vehicleId, TDate date, double addition);

    void AddCar();
    QString AddFarmTank();
    void AddTractor(const QString& farmTankId);
    void AddMotorcycle();
    void AddTrailer();
    void AddContactsAndLinks();
    QString AddContact(const char* kind, const char* name, const char* street, const char* zip,
                       const char* city, const char* phone, const char* customerNo);
    void LinkEntries(const QString& contactId, const QString& vehicleId, const QString& titlePattern);

    TKXRepo& FRepo;
    TDate FToday;
    uint32_t FSeed = 20261010;
    QStringList FIds;
    int FCount = 0;
    QString FCounterId; // main counter of the vehicle being built
    QString FCarId;     // the vehicles this run made, for the contact links
    QString FTractorId;
};

// Writes one sample data set for the day of today in one transaction, appends its ids to "demo_ids"
// and answers the number of refuels and cost entries written. Several creations accumulate in
// "demo_ids". Errors as TDemo; after an error nothing of the creation stays.
int CreateDemoData(TKXRepo& repo, TDateTime today);
// Soft-deletes everything recorded in "demo_ids" (with all the user added to sample vehicles; links
// of the user's entries and vehicles to sample contacts are cleared, titles kept), then deletes the
// setting. Without the setting nothing happens. Each statement stands by itself: a removal that
// fails part-way keeps the setting and can be run again. Store errors pass to the caller.
void RemoveDemoData(TKXRepo& repo);
// The sample data as the user adds it: CreateDemoData, then chAll on app; answers its count. On
// failure nothing is announced.
int AddSampleData(TKXApp& app, TDateTime now);
// The sample data as the user removes it: RemoveDemoData, then chAll on app. On failure nothing is
// announced and what was removed stays removed.
void RemoveSampleData(TKXApp& app);
// "demo_ids" exists and is not empty.
bool HasDemoData(TKXRepo& repo);

// Gives sample tyre sets and their history to candidate vehicles: the items of ids that do not start
// with "farm:", or without ids (nullptr) the first live vehicle of each of the types car, tractor,
// motorcycle and trailer. A candidate with a live tyre set, of another type or that is no vehicle is
// skipped. Answers the number of sets created. Events go through the tyre event rule, so the newest
// summer set ends up mounted. Store errors pass to the caller; what was written stays.
int SeedDemoTires(TKXRepo& repo, const QStringList* ids, TDateTime today);
// SeedDemoTires without ids.
int AddDemoTireSets(TKXRepo& repo, TDateTime today);

// The items of a comma-separated text: double-quoted items may hold commas and doubled quotes;
// empty items are dropped.
QStringList SplitCommaText(const QString& text);
// The items joined by commas, each with a blank, comma or double quote double-quoted.
QString JoinCommaText(const QStringList& items);

} // namespace kx
