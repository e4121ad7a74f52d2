/*
 * Runs the repository against a real temporary database, from single saves and loads up to
 * filtered lists and sums. Tests write records through TKXRepo, then check the result through its
 * readers or by reading the stored columns with plain SQL. Stamps come from a fixed clock that
 * tests move by hand, so creation order and change times are exact. Many tests end by breaking a
 * save and checking that the rows, the transaction and the store's lock are back as they were.
 */
#include "core/Repo.h"

#include "core/Clock.h"
#include "core/EntryReads.h"
#include "core/FigureRows.h"
#include "core/Migrate.h"
#include "core/RowQuery.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>

using namespace kx;
using namespace std::chrono_literals;

// Readable failure output for texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Noon is the default time, so a clock set with only a date shows up as T12:00:00Z in the stamps.
QDateTime Utc(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// The order of the members matters, as they are built from top to bottom: Store refers into Db,
// and R works on Store. googletest makes a new fixture for each test, so no rows carry over from
// one to the next.
struct Repo : ::testing::Test {
    test::TFixedClock Clock{Utc(2025, 3, 7, 14, 5, 9)};
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    TKXRepo R{Store};

    Repo() { MigrateSchema(Store); }

    static void SetNow(const QDateTime& utc) { TKXClock::Fix(utc); }

    // quote() of one stored value: NULL, 0, 0.0, 'text' ...; the names are the test's own literals.
    QString Stored(const QString& table, const QString& column, const QString& id,
                   const QString& key = QStringLiteral("id")) {
        // SQL can bind values but not the names of tables and columns, hence arg() for the names
        // and :p0 for the id. The default "<no row>" keeps a missing row apart from a stored NULL,
        // which quote() returns as the text NULL.
        return Store.ScalarStr(
            QStringLiteral("SELECT quote(%1) FROM %2 WHERE %3 = :p0").arg(column, table, key), {id},
            QStringLiteral("<no row>"));
    }

    // Takes all that follows FROM: a table name, with or without a WHERE clause. The default of -1
    // cannot be mistaken for a real count, least of all for an expected 0.
    int64_t Count(const QString& sqlWhere, const TKXParams& params = {}) {
        return Store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + sqlWhere, params, -1);
    }

    // Every column of one row as quote() text, apart from the given ones.
    std::map<QString, QString> Row(const QString& table, const QString& key, const QString& id,
                                   const QStringList& skip) {
        std::map<QString, QString> row;
        // The column names come from the database itself, so a column added to the schema joins
        // the round trip comparisons without a change here. If load or save forgets it, those
        // tests can notice as soon as a record holds a value in it.
        auto columns = Store.NewQuery(QStringLiteral("SELECT name FROM pragma_table_info(:p0)"));
        columns->Bind(0, table);
        for (columns->Open(); !columns->Eof(); columns->Next()) {
            const QString column = columns->Str(0);
            if (!skip.contains(column))
                row[column] = Stored(table, column, id, key);
        }
        return row;
    }

    QString AddVehicle(const QString& name, int sort = 0, bool archived = false) {
        TKXVehicle v;
        v.VehicleTypeId = QStringLiteral("vt.car");
        v.Name = name;
        v.Sort = sort;
        v.Archived = archived;
        // Save writes the new id and the stamps into the record it is given; the id is all that
        // callers need.
        R.Save(v);
        return v.Id;
    }

    TKXEntry NewEntry(const QString& vehicleId, TKXEntryKind kind, TDate date, const QString& title) {
        TKXEntry e;
        e.VehicleId = vehicleId;
        e.Kind = kind;
        e.Date = date;
        e.Title = title;
        return e;
    }

    // Works on a copy, so the ids and stamps that the save assigns do not reach the caller's
    // object. Tests that go on using the entry or its items call SaveEntry themselves.
    QString AddEntry(TKXEntry e) {
        R.SaveEntry(e);
        return e.Id;
    }

    TKXEntry Refuel(const QString& vehicleId, TDate date, double counter, double quantity) {
        TKXEntry e = NewEntry(vehicleId, ekFuel, date, QString());
        e.CounterValue = counter;
        // HasFuel decides whether a fuel row is written at all. Without it the quantity set below
        // would be dropped.
        e.HasFuel = true;
        e.Fuel.Quantity = quantity;
        return e;
    }

    static TKXServiceItem Item(const QString& text) {
        TKXServiceItem item;
        item.PartText = text;
        return item;
    }
};

template <class T>
QStringList Titles(const std::vector<T>& records) {
    QStringList titles;
    for (const T& r : records)
        titles << r.Title;
    return titles;
}

template <class T>
QStringList Names(const std::vector<T>& records) {
    QStringList names;
    for (const T& r : records)
        names << r.Name;
    return names;
}

template <class F>
QString MessageOf(F&& call) {
    try {
        call();
    } catch (const EKXError& e) {
        return e.Message();
    }
    // Returned when nothing was thrown, so that a missing error fails the comparison with a
    // readable text. Exceptions of other types are not caught and fail the test by themselves.
    return QStringLiteral("<no error>");
}

bool LockIsFree(TKXStore& store) {
    // Another thread has to try the lock, because the calling one might be let into a lock it
    // still holds, and the check would prove nothing.
    auto other = std::async(std::launch::async, [&store] {
        store.Lock();
        store.Unlock();
    });
    return other.wait_for(5s) == std::future_status::ready;
}

// Makes every insert into the table fail, to break a save in the middle.
void FailInsertsInto(TKXStore& store, const QString& table) {
    // The trigger fires on inserts only; updates of existing rows still work. RAISE(ABORT) undoes
    // the failing statement but leaves the transaction open, so earlier statements vanish only if
    // the repository rolls back. The fixed name fail_ plus table lets a test drop the trigger
    // again.
    store.Exec(
        QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'kaputt'); END")
            .arg(table));
}

} // namespace

// ---- upsert --------------------------------------------------------------------------------------

TEST_F(Repo, SaveOfNewRecordGivesIdAndEqualStamps) {
    TKXContact c;
    c.Name = QStringLiteral("Werkstatt Huber");
    R.Save(c);

    // 36 characters is a UUID as text without braces: 32 digits and 4 hyphens.
    EXPECT_EQ(c.Id.size(), 36);
    EXPECT_EQ(c.CreatedAt, QStringLiteral("2025-03-07T14:05:09Z"));
    EXPECT_EQ(c.UpdatedAt, c.CreatedAt);
    EXPECT_EQ(Stored("contact", "created_at", c.Id), QStringLiteral("'2025-03-07T14:05:09Z'"));
    EXPECT_EQ(Stored("contact", "updated_at", c.Id), QStringLiteral("'2025-03-07T14:05:09Z'"));
    EXPECT_EQ(Stored("contact", "deleted", c.Id), QStringLiteral("0"));
}

TEST_F(Repo, SaveOfExistingRecordKeepsCreatedAtAndUpdatesTheRest) {
    TKXContact c;
    c.Name = QStringLiteral("Alt");
    R.Save(c);
    // The clock has to move, or a save that wrongly renewed created_at would store the same text
    // and go unnoticed.
    SetNow(Utc(2025, 4, 1, 8));
    c.Name = QStringLiteral("Neu");
    c.CreatedAt = QStringLiteral("2000-01-01T00:00:00Z"); // ignored on update
    R.Save(c);

    const auto loaded = R.LoadContact(c.Id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Name, QStringLiteral("Neu"));
    EXPECT_EQ(loaded->CreatedAt, QStringLiteral("2025-03-07T14:05:09Z"));
    EXPECT_EQ(loaded->UpdatedAt, QStringLiteral("2025-04-01T08:00:00Z"));
    // The save also writes the new stamp into the object, so it matches the row without a reload.
    EXPECT_EQ(c.UpdatedAt, loaded->UpdatedAt);
    EXPECT_EQ(Count("contact"), 1);
}

TEST_F(Repo, SaveOfUnknownIdInsertsWithTheGivenCreatedAt) {
    TKXContact c;
    // The row decides between insert and update, not whether the id is empty: this id is set but
    // not stored yet, so the record is inserted. A given creation time is then kept, while
    // updated_at is the time of the save.
    c.Id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    c.CreatedAt = QStringLiteral("2020-02-02T02:02:02Z");
    c.Name = QStringLiteral("Import");
    R.Save(c);

    EXPECT_EQ(c.Id, QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(Stored("contact", "created_at", c.Id), QStringLiteral("'2020-02-02T02:02:02Z'"));
    EXPECT_EQ(Stored("contact", "updated_at", c.Id), QStringLiteral("'2025-03-07T14:05:09Z'"));
}

TEST_F(Repo, SavingALoadedDeletedRecordKeepsItDeletedUntilRevived) {
    TKXContact c;
    c.Name = QStringLiteral("Gelöscht");
    R.Save(c);
    SetNow(Utc(2025, 3, 8));
    // Deleting only marks the row and renews updated_at. A load by id still finds the record with
    // Deleted set, while the list leaves it out.
    R.DeleteContact(c.Id);
    EXPECT_EQ(Stored("contact", "updated_at", c.Id), QStringLiteral("'2025-03-08T12:00:00Z'"));

    auto loaded = R.LoadContact(c.Id);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->Deleted);
    EXPECT_TRUE(R.Contacts().empty());

    loaded->Phone = QStringLiteral("0171 1234567");
    // Save stores the Deleted flag just as the object holds it. Editing a deleted record therefore
    // does not bring it back; the caller has to clear the flag first, as happens below.
    R.Save(*loaded);
    EXPECT_EQ(Stored("contact", "deleted", c.Id), QStringLiteral("1"));

    loaded->Deleted = false;
    R.Save(*loaded);
    EXPECT_EQ(Stored("contact", "deleted", c.Id), QStringLiteral("0"));
    EXPECT_EQ(R.Contacts().size(), 1u);
}

TEST_F(Repo, LoadAndDeleteOfUnknownIdsDoNothing) {
    EXPECT_FALSE(R.LoadVehicle(QStringLiteral("nope")));
    EXPECT_FALSE(R.EntryWithDetails(QStringLiteral("nope")));
    // Deleting an unknown id is no error, and it must not create a row either, which the count
    // below shows.
    EXPECT_NO_THROW(R.DeleteVehicle(QStringLiteral("nope")));
    EXPECT_EQ(Count("vehicle"), 0);
}

TEST_F(Repo, DeletingAVehicleLeavesItsRowsAlone) {
    const QString v = AddVehicle("Golf");
    TKXCounter counter;
    counter.VehicleId = v;
    counter.IsMain = true;
    R.Save(counter);
    TKXTank tank;
    tank.VehicleId = v;
    R.Save(tank);
    AddEntry(NewEntry(v, ekCost, EncodeDate(2025, 1, 1), "Steuer"));

    R.DeleteVehicle(v);

    // true adds the archived vehicles but never the deleted ones. Nothing cascades from the
    // vehicle: its counter, tank and entry stay live and can still be read by its id.
    EXPECT_TRUE(R.Vehicles(true).empty());
    EXPECT_EQ(R.CountersOf(v).size(), 1u);
    EXPECT_EQ(R.TanksOf(v).size(), 1u);
    EXPECT_EQ(R.Entries(v, 0, 0, {}).size(), 1u);
}

TEST_F(Repo, ReferenceToAMissingVehicleFailsAndLeavesTheLockFree) {
    TKXCounter counter;
    counter.VehicleId = QStringLiteral("no-such-vehicle");
    // The foreign key rejects the row. The id was already assigned before the write, while
    // UpdatedAt is still empty, so an empty stamp on the object shows that the save did not go
    // through.
    EXPECT_THROW(R.Save(counter), EKXDatabase);
    EXPECT_EQ(counter.Id.size(), 36); // kept, so a second save inserts under the same id
    EXPECT_TRUE(counter.UpdatedAt.isEmpty());
    EXPECT_TRUE(LockIsFree(Store));
    EXPECT_EQ(Count("counter"), 0);
}

// ---- column rules --------------------------------------------------------------------------------

// One zero record and one record with values of every class that shows a rule; the table below
// checks what each rule stores, and every record must come back from a load unchanged.
struct RepoRules : Repo {
    std::map<QString, QString> ZeroId, SampleId; // by table; the part tables by entry id

    // Vehicles are saved first, because the counters, tanks, entries and other rows refer to one
    // by foreign key. Zero records are saved as constructed, apart from such links and a few
    // flags, and show what an unset field is stored as.
    RepoRules() {
        TKXVehicle zeroVehicle;
        R.Save(zeroVehicle);
        ZeroId["vehicle"] = zeroVehicle.Id;

        TKXVehicle v;
        v.VehicleTypeId = QStringLiteral("vt.car");
        v.Country = cCH;
        v.Name = QStringLiteral("Golf 'GTI'");
        v.Plate = QStringLiteral("ZH 12345");
        v.IdentType = itHIN;
        v.BuildYear = 2019;
        v.PowerKw = 85.5;
        // 300000 units are 3,000,000,000 in ten-thousandths, more than 32 bits with a sign can
        // hold. A column bound as a 32-bit integer would show up in the rules table.
        v.PurchasePrice = Currency::Units(300000);
        v.FirstReg = EncodeDate(2019, 5, 14);
        v.Archived = true;
        v.Sort = 7;
        v.CurrencyCode = QStringLiteral("CHF");
        v.LastInspection = EncodeDate(2024, 6, 30);
        R.Save(v);
        SampleId["vehicle"] = v.Id;

        TKXCounter zeroCounter;
        zeroCounter.VehicleId = v.Id;
        R.Save(zeroCounter);
        ZeroId["counter"] = zeroCounter.Id;
        TKXCounter counter;
        counter.VehicleId = v.Id;
        counter.Kind = ckHours;
        counter.StartValue = 12345.6;
        R.Save(counter);
        SampleId["counter"] = counter.Id;

        TKXTank zeroTank;
        zeroTank.VehicleId = v.Id;
        R.Save(zeroTank);
        ZeroId["tank"] = zeroTank.Id;

        TKXEntry zeroEntry;
        zeroEntry.VehicleId = v.Id;
        zeroEntry.HasFuel = true;
        zeroEntry.Fuel = TKXFuelPart();
        // FullTank is true in a new fuel part, so it has to be cleared to get a stored 0. TankNr
        // keeps its default, which is why the zero column of the rules table expects 1 for it.
        zeroEntry.Fuel.FullTank = false;
        zeroEntry.HasTrip = true;
        zeroEntry.ServiceItems.push_back(TKXServiceItem());
        R.SaveEntry(zeroEntry);
        ZeroId["entry"] = ZeroId["entry_fuel"] = ZeroId["entry_trip"] = zeroEntry.Id;
        // The save gives the item its id inside the entry's own list, so it can be read from
        // there.
        ZeroId["entry_service_item"] = zeroEntry.ServiceItems[0].Id;

        TKXEntry e;
        e.VehicleId = v.Id;
        e.Kind = ekFuel;
        e.Date = EncodeDate(2025, 1, 2);
        e.CounterValue = 48211.5;
        e.Amount = Currency::Units(300000);
        e.HasFuel = true;
        e.Fuel.TankNr = 2;
        e.Fuel.Quantity = 41.37;
        e.Fuel.UnitPrice = Currency::FromRaw(17890);
        e.Fuel.LevelAfter = 100;
        e.Fuel.ChargePlace = cpPublicDC;
        e.HasTrip = true;
        e.Trip.PlaceFrom = QStringLiteral("München");
        e.Trip.AreaHa = 2.5;
        R.SaveEntry(e);
        SampleId["entry"] = SampleId["entry_fuel"] = SampleId["entry_trip"] = e.Id;

        TKXCostSeries zeroSeries;
        zeroSeries.VehicleId = v.Id;
        R.Save(zeroSeries);
        ZeroId["cost_series"] = zeroSeries.Id;

        TKXReminder zeroReminder;
        zeroReminder.VehicleId = v.Id;
        R.Save(zeroReminder);
        ZeroId["reminder"] = zeroReminder.Id;
        TKXReminder reminder;
        reminder.VehicleId = v.Id;
        reminder.Title = QStringLiteral("HU");
        reminder.RepeatMonths = 24;
        reminder.DoneAt = EncodeDate(2025, 2, 1);
        R.Save(reminder);
        SampleId["reminder"] = reminder.Id;

        TKXFarmTank farmTank;
        R.Save(farmTank);
        ZeroId["farm_tank"] = farmTank.Id;
        TKXFarmMove zeroMove;
        zeroMove.FarmTankId = farmTank.Id;
        R.Save(zeroMove);
        ZeroId["farm_tank_move"] = zeroMove.Id;

        TKXContact zeroContact;
        R.Save(zeroContact);
        ZeroId["contact"] = zeroContact.Id;

        TKXAttachment zeroAttachment;
        R.Save(zeroAttachment);
        ZeroId["attachment"] = zeroAttachment.Id;
        TKXAttachment attachment;
        attachment.OwnerType = otFarmMove;
        attachment.OwnerId = zeroMove.Id;
        attachment.FileName = QStringLiteral("beleg.pdf");
        // Above the 32-bit range, to show that the size goes through storage as a 64-bit number.
        attachment.Size = 5'000'000'000;
        R.Save(attachment);
        SampleId["attachment"] = attachment.Id;

        TKXTireSet zeroSet;
        zeroSet.VehicleId = v.Id;
        R.Save(zeroSet);
        ZeroId["tire_set"] = zeroSet.Id;
        TKXTireEvent zeroEvent;
        zeroEvent.TireSetId = zeroSet.Id;
        R.Save(zeroEvent);
        ZeroId["tire_event"] = zeroEvent.Id;
    }

    static QString KeyOf(const QString& table) {
        // The two part tables have no id column of their own; their rows are found by the entry
        // they belong to.
        return table == "entry_fuel" || table == "entry_trip" ? QStringLiteral("entry_id")
                                                              : QStringLiteral("id");
    }

    // Loads the record, saves it as a new one and expects the new row to equal the old one.
    template <class T>
    void ExpectRoundTrip(const QString& table, std::optional<T> (TKXRepo::*load)(const QString&),
                         const QString& id) {
        SCOPED_TRACE((table + " " + id).toStdString());
        std::optional<T> record = (R.*load)(id);
        ASSERT_TRUE(record);
        // An empty id makes the save insert a second row instead of updating the first, so old and
        // new can be compared side by side. Whatever the load lost is missing from the new row.
        record->Id.clear();
        R.Save(*record);
        const QStringList stamps{"id", "created_at", "updated_at"};
        EXPECT_EQ(Row(table, "id", record->Id, stamps), Row(table, "id", id, stamps));
    }

    void ExpectEntryRoundTrip(const QString& id) {
        SCOPED_TRACE(id.toStdString());
        const std::optional<TKXEntry> entry = R.EntryWithDetails(id);
        ASSERT_TRUE(entry);
        // CopyEntryAsNew is needed here, since clearing the entry's id alone would leave the item
        // ids in place, and the save would move the items away from the original entry.
        TKXEntry copy = TKXRepo::CopyEntryAsNew(*entry);
        R.SaveEntry(copy);
        const QStringList stamps{"id", "created_at", "updated_at"};
        EXPECT_EQ(Row("entry", "id", copy.Id, stamps), Row("entry", "id", id, stamps));
        for (const char* part : {"entry_fuel", "entry_trip"}) {
            // A part that exists on one side only differs as well, since its columns then read as
            // "<no row>".
            EXPECT_EQ(Row(part, "entry_id", copy.Id, {"entry_id"}), Row(part, "entry_id", id, {"entry_id"}));
        }
        const QStringList itemStamps{"id", "entry_id", "created_at", "updated_at"};
        // A fatal check, because the loop indexes both lists with the same i.
        ASSERT_EQ(copy.ServiceItems.size(), entry->ServiceItems.size());
        for (size_t i = 0; i < copy.ServiceItems.size(); ++i) {
            EXPECT_EQ(Row("entry_service_item", "id", copy.ServiceItems[i].Id, itemStamps),
                      Row("entry_service_item", "id", entry->ServiceItems[i].Id, itemStamps));
        }
    }
};

TEST_F(RepoRules, EachColumnRuleStoresWhatTheSchemaExpects) {
    struct Case {
        const char* rule;
        const char* table;
        const char* column;
        const char* zero;   // stored for the zero record
        const char* sample; // stored for the sample record, nullptr: not checked
    };
    // The expected texts are in quote() form, which tells the storage types apart: 0 is an
    // integer, 0.0 a real, '' an empty text and NULL no value. Amounts are raw ten-thousandths, so
    // 300000 units read 3000000000. A column that needs a date stores 1899-12-30 for none, while
    // an optional one stores NULL.
    const Case cases[] = {
        {"text", "vehicle", "name", "''", "'Golf ''GTI'''"},
        {"text", "vehicle", "currency", "'EUR'", "'CHF'"},
        {"text", "vehicle", "vehicle_type_id", "''", "'vt.car'"},
        {"text", "contact", "name", "''", nullptr},
        {"text or NULL", "contact", "street", "NULL", nullptr},
        {"text or NULL", "vehicle", "plate", "NULL", "'ZH 12345'"},
        {"text or NULL", "entry_trip", "place_from", "NULL", "'München'"},
        {"integer", "vehicle", "sort", "0", "7"},
        {"integer (enum)", "vehicle", "ident_type", "0", "3"},
        {"integer (enum)", "counter", "kind", "0", "2"},
        {"integer", "entry_fuel", "tank_nr", "1", "2"},
        {"integer or NULL", "vehicle", "build_year", "NULL", "2019"},
        {"integer or NULL", "reminder", "repeat_months", "NULL", "24"},
        {"integer or NULL (64-bit)", "attachment", "size", "NULL", "5000000000"},
        {"real", "counter", "start_value", "0.0", "12345.6"},
        {"real", "entry_fuel", "quantity", "0.0", "41.37"},
        {"real", "farm_tank_move", "quantity", "0.0", nullptr},
        {"real or NULL", "vehicle", "power_kw", "NULL", "85.5"},
        {"real or NULL", "tank", "capacity", "NULL", nullptr},
        {"real or NULL", "entry", "counter_value", "NULL", "48211.5"},
        {"real or NULL", "entry_fuel", "level_after", "NULL", "100.0"},
        {"real or NULL", "entry_trip", "area_ha", "NULL", "2.5"},
        {"amount", "entry", "amount", "0", "3000000000"},
        {"amount or NULL", "vehicle", "purchase_price", "NULL", "3000000000"},
        {"amount or NULL", "entry_fuel", "unit_price", "NULL", "17890"},
        {"amount or NULL", "farm_tank_move", "price", "NULL", nullptr},
        {"date", "entry", "date", "'1899-12-30'", "'2025-01-02'"},
        {"date", "cost_series", "start_date", "'1899-12-30'", nullptr},
        {"date", "tire_event", "date", "'1899-12-30'", nullptr},
        {"date or NULL", "vehicle", "first_reg", "NULL", "'2019-05-14'"},
        {"date or NULL", "vehicle", "last_inspection", "NULL", "'2024-06-30'"},
        {"date or NULL", "reminder", "done_at", "NULL", "'2025-02-01'"},
        {"flag", "vehicle", "archived", "0", "1"},
        {"flag", "entry_fuel", "full_tank", "0", "1"},
        {"country code", "vehicle", "country", "'DE'", "'CH'"},
        {"integer, also when 0", "entry_fuel", "charge_place", "0", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.table + "." + c.column);
        if (c.zero) {
            // A table without an id in the map gives an empty id and thus "<no row>", so a
            // mistyped table name in a case fails and is not skipped.
            EXPECT_EQ(Stored(c.table, c.column, ZeroId[c.table], KeyOf(c.table)), QString::fromUtf8(c.zero));
        }
        if (c.sample) {
            EXPECT_EQ(Stored(c.table, c.column, SampleId[c.table], KeyOf(c.table)),
                      QString::fromUtf8(c.sample));
        }
    }
    // The item was never given an entry id by the test; SaveEntry has to fill it in from the
    // entry, whose own id did not exist before the save.
    EXPECT_EQ(Stored("entry_service_item", "entry_id", ZeroId["entry_service_item"]),
              "'" + ZeroId["entry"] + "'");
}

TEST_F(RepoRules, EveryRecordComesBackFromALoadUnchanged) {
    ExpectRoundTrip("vehicle", &TKXRepo::LoadVehicle, ZeroId["vehicle"]);
    ExpectRoundTrip("counter", &TKXRepo::LoadCounter, ZeroId["counter"]);
    ExpectRoundTrip("tank", &TKXRepo::LoadTank, ZeroId["tank"]);
    ExpectRoundTrip("cost_series", &TKXRepo::LoadCostSeries, ZeroId["cost_series"]);
    ExpectRoundTrip("reminder", &TKXRepo::LoadReminder, ZeroId["reminder"]);
    ExpectRoundTrip("tire_set", &TKXRepo::LoadTireSet, ZeroId["tire_set"]);
    ExpectRoundTrip("tire_event", &TKXRepo::LoadTireEvent, ZeroId["tire_event"]);
    ExpectRoundTrip("farm_tank", &TKXRepo::LoadFarmTank, ZeroId["farm_tank"]);
    ExpectRoundTrip("farm_tank_move", &TKXRepo::LoadFarmMove, ZeroId["farm_tank_move"]);
    ExpectRoundTrip("contact", &TKXRepo::LoadContact, ZeroId["contact"]);
    ExpectRoundTrip("attachment", &TKXRepo::LoadAttachment, ZeroId["attachment"]);
    ExpectRoundTrip("vehicle", &TKXRepo::LoadVehicle, SampleId["vehicle"]);
    ExpectRoundTrip("counter", &TKXRepo::LoadCounter, SampleId["counter"]);
    ExpectRoundTrip("reminder", &TKXRepo::LoadReminder, SampleId["reminder"]);
    ExpectRoundTrip("attachment", &TKXRepo::LoadAttachment, SampleId["attachment"]);
    // Entries have their own check, because their parts and items lie in further tables that a
    // plain load and save would not carry along.
    ExpectEntryRoundTrip(ZeroId["entry"]);
    ExpectEntryRoundTrip(SampleId["entry"]);
    ExpectRoundTrip("entry_service_item", &TKXRepo::LoadServiceItem, ZeroId["entry_service_item"]);

    // Equal rows only prove that load and save agree with each other; both could mix up the same
    // two columns. So a few loaded fields are also compared with the values the constructor set.
    const auto vehicle = R.LoadVehicle(SampleId["vehicle"]);
    ASSERT_TRUE(vehicle);
    EXPECT_EQ(vehicle->Country, cCH);
    EXPECT_EQ(vehicle->FirstReg, EncodeDate(2019, 5, 14));
    EXPECT_EQ(vehicle->PurchasePrice, Currency::Units(300000));
    const auto zeroEntry = R.EntryWithDetails(ZeroId["entry"]);
    ASSERT_TRUE(zeroEntry);
    EXPECT_EQ(zeroEntry->Date, KNoDate); // 1899-12-30 in a NOT NULL column reads as no date
    // A missing level is NULL in the row and reads as 0 in the entry. FuelPoints reports the same
    // case as -1.
    EXPECT_EQ(zeroEntry->Fuel.LevelAfter, 0.0);
}

TEST_F(Repo, StoredCodesAndOrdinalsReadSafely) {
    const QString v = AddVehicle("Golf");
    struct Case {
        const char* name;
        const char* column;
        TKXValue stored;
        std::function<bool(const TKXVehicle&)> check;
    };
    // Unknown countries fall back to cDE, and ordinals outside the enumeration, on either side, to
    // itFIN. Dates need the full yyyy-mm-dd form and a day that exists, or they read as no date:
    // 2024-3-5 lacks its zeros and 2023 had no 29 February. Of a timestamp the date part counts.
    const Case cases[] = {
        {"country in lower case", "country", "ch", [](const TKXVehicle& x) { return x.Country == cCH; }},
        {"unknown country", "country", "FR", [](const TKXVehicle& x) { return x.Country == cDE; }},
        {"unknown ident type", "ident_type", 99, [](const TKXVehicle& x) { return x.IdentType == itFIN; }},
        {"negative ident type", "ident_type", -1, [](const TKXVehicle& x) { return x.IdentType == itFIN; }},
        {"short date text", "first_reg", "2024-3-5",
         [](const TKXVehicle& x) { return x.FirstReg == KNoDate; }},
        {"invalid date", "first_reg", "2023-02-29",
         [](const TKXVehicle& x) { return x.FirstReg == KNoDate; }},
        {"timestamp as date", "first_reg", "2024-03-15T10:00:00Z",
         [](const TKXVehicle& x) { return x.FirstReg == EncodeDate(2024, 3, 15); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value goes in by plain SQL, since Save could not produce such a row from a record.
        // Earlier cases are not undone, which does no harm because each check looks only at the
        // column its own case has just written.
        Store.Exec(QStringLiteral("UPDATE vehicle SET %1 = :p0 WHERE id = :p1").arg(c.column), {c.stored, v});
        const auto loaded = R.LoadVehicle(v);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(c.check(*loaded));
    }
}

TEST_F(Repo, QueryNeedsEveryColumnOnlyWhenThereIsARow) {
    // Columns are looked up when a row is read, so this query passes on the empty table although
    // it selects nothing but the id.
    EXPECT_TRUE(QueryRecords<TKXContact>(Store, "SELECT id FROM contact").empty());
    TKXContact c;
    R.Save(c);
    // The four selected columns are those all records share, so the first one missing is the
    // contact's own kind_id. The error is thrown in the middle of reading, and the lock must be
    // given back all the same.
    EXPECT_EQ(MessageOf([&] {
                  QueryRecords<TKXContact>(Store, "SELECT id, created_at, updated_at, deleted FROM contact");
              }),
              QStringLiteral("Unbekannte Spalte: kind_id"));
    EXPECT_TRUE(LockIsFree(Store));
}

TEST_F(Repo, OutsideTextIsBoundNeverPasted) {
    // Pasted into a statement, this text would close the literal, make the condition true and drop
    // the table. It is stored as a name and passed as an id to several readers, which must find
    // nothing, and the table must still exist at the end.
    const QString hostile = QStringLiteral("x' OR '1'='1'); DROP TABLE contact; --");
    TKXContact c;
    c.Name = hostile;
    R.Save(c);
    const QString v = AddVehicle(hostile);

    EXPECT_EQ(R.Contacts().at(0).Name, hostile);
    EXPECT_TRUE(R.Entries(hostile, 0, 0, {}).empty());
    EXPECT_TRUE(R.Reminders(hostile).empty());
    EXPECT_TRUE(R.FarmMoves(hostile, 0, 0).empty());
    EXPECT_EQ(R.LastCounterValue(hostile, hostile), 0.0);
    EXPECT_TRUE(R.FuelPoints(hostile, 1).empty());
    EXPECT_FALSE(R.LoadVehicle(hostile));
    EXPECT_EQ(R.LoadVehicle(v)->Name, hostile);
    EXPECT_TRUE(Store.TableExists("contact"));
}

// ---- entries -------------------------------------------------------------------------------------

TEST_F(Repo, SaveEntryWritesAndRemovesParts) {
    const QString v = AddVehicle("Golf");
    TKXEntry e = Refuel(v, EncodeDate(2025, 3, 1), 1000, 40);
    R.SaveEntry(e);
    EXPECT_EQ(Count("entry"), 1);
    EXPECT_EQ(Count("entry_fuel WHERE entry_id = :p0", {e.Id}), 1);
    EXPECT_EQ(Count("entry_trip"), 0);

    // A new part replaces the old one completely: the second save must store what this object
    // holds, with no values left over from the first. Adding the trip in the same save shows that
    // each part is handled by its own flag.
    e.Fuel = TKXFuelPart();
    e.Fuel.Quantity = 35;
    e.HasTrip = true;
    e.Trip.Driver = QStringLiteral("Anna");
    R.SaveEntry(e);
    auto loaded = R.EntryWithDetails(e.Id);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->HasFuel);
    EXPECT_EQ(loaded->Fuel.Quantity, 35.0);
    EXPECT_EQ(loaded->Fuel.LevelAfter, 0.0);
    EXPECT_TRUE(loaded->HasTrip);
    EXPECT_EQ(loaded->Trip.Driver, QStringLiteral("Anna"));

    // The objects still hold the quantity and the driver; only the flags say that the parts are
    // gone. Part rows are then really removed, unlike entries and items, which are only marked as
    // deleted.
    e.HasFuel = false;
    e.HasTrip = false;
    R.SaveEntry(e);
    loaded = R.EntryWithDetails(e.Id);
    EXPECT_FALSE(loaded->HasFuel);
    EXPECT_FALSE(loaded->HasTrip);
    EXPECT_EQ(Count("entry_fuel"), 0);
    EXPECT_EQ(Count("entry_trip"), 0);

    // LoadEntry and the lists carry no parts.
    EXPECT_FALSE(R.LoadEntry(e.Id)->HasFuel);
}

TEST_F(Repo, SaveEntryMarksRemovedItemsDeletedAndRenumbersTheRest) {
    const QString v = AddVehicle("Golf");
    TKXEntry e = NewEntry(v, ekService, EncodeDate(2025, 3, 1), "Inspektion");
    e.ServiceItems = {Item("Öl"), Item("Filter"), Item("Wischer")};
    R.SaveEntry(e);
    // The ids are noted now, because the erase and swap below change which item stands at which
    // index.
    const QString oil = e.ServiceItems[0].Id, filter = e.ServiceItems[1].Id, wiper = e.ServiceItems[2].Id;
    const QString filterCreated = e.ServiceItems[1].CreatedAt;

    SetNow(Utc(2025, 3, 9));
    // From Öl, Filter, Wischer the erase leaves Öl, Wischer, and the swap makes it Wischer, Öl.
    // The position in the list becomes the stored sort, so Wischer gets 0 and Öl 1.
    e.ServiceItems.erase(e.ServiceItems.begin() + 1);
    std::swap(e.ServiceItems[0], e.ServiceItems[1]);
    R.SaveEntry(e);

    EXPECT_EQ(Stored("entry_service_item", "deleted", filter), QStringLiteral("1"));
    EXPECT_EQ(Stored("entry_service_item", "updated_at", filter), QStringLiteral("'2025-03-09T12:00:00Z'"));
    // Marking an item deleted renews its updated_at, as checked above, but must not touch its
    // creation time.
    EXPECT_EQ(Stored("entry_service_item", "created_at", filter), "'" + filterCreated + "'");
    EXPECT_EQ(Stored("entry_service_item", "sort", wiper), QStringLiteral("0"));
    EXPECT_EQ(Stored("entry_service_item", "sort", oil), QStringLiteral("1"));
    const auto loaded = R.EntryWithDetails(e.Id);
    ASSERT_EQ(loaded->ServiceItems.size(), 2u);
    EXPECT_EQ(loaded->ServiceItems[0].Id, wiper);
    EXPECT_EQ(loaded->ServiceItems[1].Id, oil);
    EXPECT_FALSE(loaded->ServiceItems[1].Deleted);
    // All three rows are still there: the removed item is marked, and the two others were updated
    // in place under their ids.
    EXPECT_EQ(Count("entry_service_item"), 3);
}

TEST_F(Repo, SaveEntryIsAllOrNothing) {
    const QString v = AddVehicle("Golf");
    TKXEntry old = NewEntry(v, ekService, EncodeDate(2025, 3, 1), "Alt");
    old.ServiceItems = {Item("Öl")};
    R.SaveEntry(old);
    // The trigger is set only after the first entry is stored, as it would break that save too.
    FailInsertsInto(Store, "entry_service_item");

    // Fails on the last statement, after the old entry's item was taken over by id.
    TKXEntry fresh = Refuel(v, EncodeDate(2025, 3, 2), 1000, 40);
    fresh.HasTrip = true;
    // The order matters: the first item already has a row, so it is updated and passes the insert
    // trigger, and the second is new and fails. By then the entry, its fuel and trip and the moved
    // item have been written, so a rollback has much to undo.
    fresh.ServiceItems = {old.ServiceItems[0], Item("Neu")};
    EXPECT_EQ(MessageOf([&] { R.SaveEntry(fresh); }), QStringLiteral("Datenbankfehler: kaputt"));

    EXPECT_EQ(Count("entry"), 1);
    EXPECT_EQ(Count("entry_fuel"), 0);
    EXPECT_EQ(Count("entry_trip"), 0);
    // The item moved to the new entry is back with its old one, so the rollback covers updates as
    // well as inserts.
    EXPECT_EQ(Count("entry_service_item WHERE entry_id = :p0 AND deleted = 0", {old.Id}), 1);
    EXPECT_FALSE(Store.InTransaction());
    EXPECT_EQ(Store.TxHeld(), 0);
    EXPECT_TRUE(LockIsFree(Store));

    // The objects keep what the save gave them, so a second save writes under the same id.
    EXPECT_FALSE(fresh.Id.isEmpty());
    Store.Exec("DROP TRIGGER fail_entry_service_item");
    const QString id = fresh.Id;
    // The item of the old entry is left out this time, or the repeated save would take it over
    // after all.
    fresh.ServiceItems = {Item("Neu")};
    R.SaveEntry(fresh);
    EXPECT_EQ(fresh.Id, id);
    EXPECT_EQ(Count("entry_trip WHERE entry_id = :p0", {id}), 1);
}

TEST_F(Repo, SaveEntryTakesOverAnItemByIdButACopyDoesNot) {
    const QString v = AddVehicle("Golf");
    TKXEntry original = NewEntry(v, ekService, EncodeDate(2025, 3, 1), "Original");
    original.HasFuel = true;
    original.ServiceItems = {Item("Öl"), Item("Filter")};
    R.SaveEntry(original);

    // The copy has no ids for itself or its items and no creation time, so saving it inserts rows
    // of its own and the original keeps both items.
    TKXEntry copy = TKXRepo::CopyEntryAsNew(original);
    EXPECT_TRUE(copy.Id.isEmpty());
    EXPECT_TRUE(copy.CreatedAt.isEmpty());
    R.SaveEntry(copy);
    EXPECT_NE(copy.Id, original.Id);
    EXPECT_NE(copy.ServiceItems[0].Id, original.ServiceItems[0].Id);
    EXPECT_EQ(R.EntryWithDetails(original.Id)->ServiceItems.size(), 2u);
    const auto loadedCopy = R.EntryWithDetails(copy.Id);
    EXPECT_EQ(loadedCopy->ServiceItems.size(), 2u);
    EXPECT_TRUE(loadedCopy->HasFuel);
    EXPECT_EQ(loadedCopy->ServiceItems[1].PartText, QStringLiteral("Filter"));

    // A plain clone with only the entry's id cleared keeps the item ids and takes the rows over.
    auto clone = original.Clone();
    clone->Id.clear();
    R.SaveEntry(*clone);
    // An item row has a single entry_id, so taking it over leaves the original entry without
    // items.
    EXPECT_TRUE(R.EntryWithDetails(original.Id)->ServiceItems.empty());
    EXPECT_EQ(Stored("entry_service_item", "entry_id", original.ServiceItems[0].Id), "'" + clone->Id + "'");
}

TEST_F(Repo, SaveEntriesWritesAllInOneTransactionOrNone) {
    const QString v = AddVehicle("Golf");
    std::vector<TKXEntry> batch;
    for (int day = 1; day <= 3; ++day)
        batch.push_back(Refuel(v, EncodeDate(2025, 1, day), 1000.0 * day, 40));
    batch[1].ServiceItems = {Item("Öl")};
    R.SaveEntries(batch);
    EXPECT_EQ(Count("entry"), 3);
    EXPECT_EQ(Count("entry_fuel"), 3);
    EXPECT_EQ(Count("entry_service_item WHERE entry_id = :p0", {batch[1].Id}), 1);

    // The first entry is valid and the second breaks the foreign key. The counts must stay at 3,
    // which proves that the first one was rolled back together with the second.
    std::vector<TKXEntry> broken{Refuel(v, EncodeDate(2025, 2, 1), 4000, 40),
                                 Refuel(QStringLiteral("no-such-vehicle"), EncodeDate(2025, 2, 2), 5000, 40)};
    EXPECT_THROW(R.SaveEntries(broken), EKXDatabase);
    EXPECT_EQ(Count("entry"), 3);
    EXPECT_EQ(Count("entry_fuel"), 3);
    EXPECT_TRUE(LockIsFree(Store));
}

TEST_F(Repo, SaveEntryInTransactionJoinsTheCallersTransaction) {
    const QString v = AddVehicle("Golf");
    TKXEntry joined = Refuel(v, EncodeDate(2025, 3, 1), 1000, 40);
    // With a transaction already open, SaveEntryInTransaction writes into it and neither commits
    // nor rolls back. The caller's rollback below therefore removes the entry and its fuel part
    // together.
    Store.StartTransaction();
    R.SaveEntryInTransaction(joined);
    EXPECT_TRUE(Store.InTransaction()); // the commit stays with the caller
    Store.Rollback();
    EXPECT_EQ(Count("entry"), 0);
    EXPECT_EQ(Count("entry_fuel"), 0);

    TKXEntry alone = Refuel(v, EncodeDate(2025, 3, 2), 1100, 40);
    R.SaveEntryInTransaction(alone); // without one it runs in its own
    EXPECT_FALSE(Store.InTransaction());
    EXPECT_EQ(Count("entry_fuel"), 1);
    EXPECT_TRUE(LockIsFree(Store));
}

namespace {

// The same records saved into a database of their own, in one batch or one by one.
struct TBatchRun {
    test::TTempStore Db;
    TKXRepo R{Db.Store()};
    QString Vehicle;

    TBatchRun() {
        MigrateSchema(Db.Store());
        TKXVehicle v;
        // The id is fixed because Rows compares the vehicle_id of entries too; generated ids would
        // differ between the two databases.
        v.Id = QStringLiteral("v-1");
        v.VehicleTypeId = QStringLiteral("vt.car");
        v.Name = QStringLiteral("Golf");
        R.Save(v);
        Vehicle = v.Id;
    }

    static TKXEntry Entry(const QString& id, const QString& title, int day) {
        TKXEntry e;
        e.Id = id;
        e.VehicleId = QStringLiteral("v-1");
        e.Kind = ekFuel;
        e.Date = EncodeDate(2025, 1, day);
        e.Title = title;
        // The day also sets the reading and the quantity: day 4 gives 4000 and 44. Entries in this
        // test thus differ from each other, and a value stored with the wrong entry shows.
        e.CounterValue = 1000.0 * day;
        e.HasFuel = true;
        e.Fuel.Quantity = 40 + day;
        return e;
    }
    static TKXServiceItem Item(const QString& id, const QString& text) {
        TKXServiceItem item;
        item.Id = id;
        item.PartText = text;
        return item;
    }

    // What is stored before the save: an entry with two items, one that is deleted with its item
    // deleted too, and one with a trip.
    void Prepare() {
        TKXEntry kept = Entry(QStringLiteral("e-kept"), QStringLiteral("kept"), 1);
        kept.ServiceItems = {Item(QStringLiteral("i-1"), QStringLiteral("Öl")),
                             Item(QStringLiteral("i-2"), QStringLiteral("Filter"))};
        R.SaveEntry(kept);
        TKXEntry gone = Entry(QStringLiteral("e-gone"), QStringLiteral("gone"), 2);
        gone.ServiceItems = {Item(QStringLiteral("i-3"), QStringLiteral("Wischer"))};
        R.SaveEntry(gone);
        // The entry and its item are marked separately, so that saving the entry again has to
        // revive both.
        R.DeleteEntry(gone.Id);
        R.DeleteServiceItem(QStringLiteral("i-3"));
        TKXEntry trip = Entry(QStringLiteral("e-trip"), QStringLiteral("trip"), 3);
        trip.HasTrip = true;
        trip.Trip.PlaceFrom = QStringLiteral("Hof");
        R.SaveEntry(trip);
    }

    // New entries (with and without id, with items), the existing ones changed, deleted and revived.
    static std::vector<TKXEntry> Records() {
        // Entry leaves Deleted false and HasTrip false. Saving e-gone with such a record revives
        // it together with i-3, and e-trip loses its trip part, and its fuel part as well, while
        // being marked deleted.
        std::vector<TKXEntry> records;
        TKXEntry fresh = Entry(QString(), QStringLiteral("new"), 4);
        fresh.ServiceItems = {Item(QString(), QStringLiteral("Kerze"))};
        records.push_back(fresh);
        records.push_back(Entry(QStringLiteral("e-given"), QStringLiteral("new with id"), 5));
        TKXEntry kept = Entry(QStringLiteral("e-kept"), QStringLiteral("kept"), 1);
        kept.Fuel.Quantity = 12;
        kept.ServiceItems = {Item(QStringLiteral("i-2"), QStringLiteral("Filter neu"))}; // i-1 goes
        records.push_back(kept);
        TKXEntry revived = Entry(QStringLiteral("e-gone"), QStringLiteral("gone"), 2);
        revived.ServiceItems = {Item(QStringLiteral("i-3"), QStringLiteral("Wischer")),
                                Item(QString(), QStringLiteral("Birne"))};
        records.push_back(revived);
        TKXEntry trip = Entry(QStringLiteral("e-trip"), QStringLiteral("trip"), 3);
        trip.HasFuel = false;
        trip.Deleted = true;
        records.push_back(trip);
        return records;
    }

    // Every row of the entry tables without ids and stamps, keyed by entry title and item text.
    QStringList Rows() {
        // Generated ids differ between the two databases and would make equal contents look
        // different, so rows are named by title and text instead.
        const QStringList skip{QStringLiteral("id"), QStringLiteral("entry_id"), QStringLiteral("created_at"),
                               QStringLiteral("updated_at")};
        QStringList rows;
        for (const QString& table : {QStringLiteral("entry"), QStringLiteral("entry_fuel"),
                                     QStringLiteral("entry_trip"), QStringLiteral("entry_service_item")}) {
            QStringList values;
            auto columns = Db.Store().NewQuery(QStringLiteral("SELECT name FROM pragma_table_info(:p0)"));
            columns->Bind(0, table);
            for (columns->Open(); !columns->Eof(); columns->Next())
                if (!skip.contains(columns->Str(0)))
                    values << QStringLiteral("quote(t.%1)").arg(columns->Str(0));
            const bool isEntry = table == QStringLiteral("entry");
            // Builds one text per row, made of the table name, the entry's title and all compared
            // values. Parts and items have no title of the entry, so they join it in. ORDER BY 1
            // sorts by that whole text, so the result does not depend on the order in which the
            // rows were written.
            const QString sql =
                QStringLiteral("SELECT '%1: ' || %2 || ' | ' || %3 FROM %1 t %4 ORDER BY 1")
                    .arg(table, isEntry ? QStringLiteral("t.title") : QStringLiteral("e.title"),
                         values.join(QStringLiteral(" || ' ' || ")),
                         isEntry ? QString() : QStringLiteral("JOIN entry e ON e.id = t.entry_id"));
            auto query = Db.Store().NewQuery(sql);
            for (query->Open(); !query->Eof(); query->Next())
                rows << query->Str(0);
        }
        return rows;
    }
};

} // namespace

TEST(RepoBatch, SavingInOneBatchStoresWhatSavingOneByOneStores) {
    // Both runs share this fixed time, so the UpdatedAt stamps compared at the end are equal
    // whichever run saves first.
    test::TFixedClock clock{QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC)};
    TBatchRun batch, single;
    batch.Prepare();
    single.Prepare();
    // Each run gets records of its own, because saving writes ids and stamps into them.
    std::vector<TKXEntry> batchRecords = TBatchRun::Records();
    std::vector<TKXEntry> singleRecords = TBatchRun::Records();
    batch.R.SaveEntries(batchRecords);
    for (TKXEntry& e : singleRecords)
        single.R.SaveEntry(e);

    // Five item rows are expected: i-1, i-2 and i-3 from the preparation, and the new Kerze and
    // Birne. Without the dropped i-1 four are live, since i-3 was revived with its entry.
    const QStringList rows = batch.Rows();
    EXPECT_EQ(rows, single.Rows());
    EXPECT_EQ(rows.filter(QStringLiteral("entry_service_item: ")).size(), 5); // i-1 kept, marked deleted
    EXPECT_EQ(batch.Db.Store().ScalarInt(
                  QStringLiteral("SELECT COUNT(*) FROM entry_service_item WHERE deleted = 0"), {}, -1),
              4);
    for (size_t i = 0; i < batchRecords.size(); ++i) {
        EXPECT_FALSE(batchRecords[i].Id.isEmpty());
        EXPECT_EQ(batchRecords[i].UpdatedAt, singleRecords[i].UpdatedAt);
        EXPECT_EQ(batchRecords[i].ServiceItems.size(), singleRecords[i].ServiceItems.size());
    }
}

TEST_F(Repo, SaveEntryInsideAnOpenTransactionLeavesThatTransactionAlone) {
    const QString v = AddVehicle("Golf");
    Store.StartTransaction();
    AddVehicle("Zweiter");
    TKXEntry e = NewEntry(v, ekCost, EncodeDate(2025, 1, 1), "Steuer");
    // SaveEntry insists on a transaction of its own and throws when one is open;
    // SaveEntryInTransaction is the one that joins. The error must not end the outer transaction,
    // so the second vehicle can still be committed.
    EXPECT_THROW(R.SaveEntry(e), EKXDatabase);
    EXPECT_TRUE(Store.InTransaction());
    Store.Commit();
    EXPECT_EQ(Count("vehicle"), 2);
    EXPECT_TRUE(LockIsFree(Store));
}

TEST_F(Repo, EntriesFilterAndOrder) {
    const QString a = AddVehicle("A"), b = AddVehicle("B");
    const TDate d1 = EncodeDate(2025, 1, 10), d2 = EncodeDate(2025, 2, 20), d3 = EncodeDate(2025, 3, 30);
    AddEntry(NewEntry(a, ekFuel, d1, "a1"));
    // The entry created at 15:00 is saved before the one created at 14:00. Insertion order and
    // creation time thus disagree, and the expected list shows that creation time decides, the
    // newest first.
    SetNow(Utc(2025, 3, 7, 15));
    AddEntry(NewEntry(a, ekCost, d2, "a2 spät erfasst"));
    SetNow(Utc(2025, 3, 7, 14));
    AddEntry(NewEntry(a, ekService, d2, "a2 früh erfasst"));
    TKXEntry timed = NewEntry(a, ekCost, d2, "a2 08:15");
    timed.TimeText = QStringLiteral("08:15");
    AddEntry(timed);
    AddEntry(NewEntry(b, ekTrip, d3, "b3"));
    // The deleted entry must be missing from every list, while the entry of the deleted vehicle B
    // stays visible when no vehicle is given.
    R.DeleteEntry(AddEntry(NewEntry(a, ekCost, d2, "gelöscht")));
    R.DeleteVehicle(b);

    struct Case {
        const char* name;
        QString vehicle;
        TDate from, to;
        TKXEntryKinds kinds;
        QStringList expected;
    };
    // An empty vehicle id, a date of 0 and an empty kind set each mean no restriction, and both
    // date bounds include their own day. The order is by date, newest first, then entries with a
    // time before those without, then creation time.
    const Case cases[] = {
        {"no filter, also deleted vehicles",
         "",
         0,
         0,
         {},
         {"b3", "a2 08:15", "a2 spät erfasst", "a2 früh erfasst", "a1"}},
        {"vehicle", a, 0, 0, {}, {"a2 08:15", "a2 spät erfasst", "a2 früh erfasst", "a1"}},
        {"from", "", d2, 0, {}, {"b3", "a2 08:15", "a2 spät erfasst", "a2 früh erfasst"}},
        {"to", "", 0, d1, {}, {"a1"}},
        {"one day", a, d2, d2, {}, {"a2 08:15", "a2 spät erfasst", "a2 früh erfasst"}},
        {"kinds", "", 0, 0, {ekFuel, ekService}, {"a2 früh erfasst", "a1"}},
        {"all filters", a, d1, d3, {ekCost}, {"a2 08:15", "a2 spät erfasst"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = R.Entries(c.vehicle, c.from, c.to, c.kinds);
        EXPECT_EQ(Titles(entries), c.expected);
        for (const TKXEntry& e : entries)
            EXPECT_TRUE(e.ServiceItems.empty() && !e.HasFuel && !e.HasTrip);
    }
}

TEST_F(Repo, NewestEntriesAreTheHeadOfTheFullList) {
    const QString a = AddVehicle("A"), b = AddVehicle("B");
    const TDate d1 = EncodeDate(2025, 1, 10), d2 = EncodeDate(2025, 2, 20);
    AddEntry(NewEntry(a, ekFuel, d1, "a1"));
    SetNow(Utc(2025, 3, 7, 15));
    AddEntry(NewEntry(a, ekCost, d2, "a2 spät erfasst"));
    SetNow(Utc(2025, 3, 7, 14));
    AddEntry(NewEntry(a, ekService, d2, "a2 früh erfasst"));
    TKXEntry timed = NewEntry(a, ekCost, d1, "a1 08:15");
    timed.TimeText = QStringLiteral("08:15");
    AddEntry(timed);
    AddEntry(NewEntry(b, ekTrip, d2, "b2"));
    R.DeleteEntry(AddEntry(NewEntry(a, ekCost, d2, "gelöscht")));

    // The full list serves as the expected value, so both readers must agree on order and on what
    // to leave out. Four entries remain: the deleted one and the one of vehicle B do not count.
    const QStringList all = Titles(R.Entries(a, 0, 0, {}));
    ASSERT_EQ(all.size(), 4);
    // A count of 10 goes beyond the four entries and must simply return them all, as mid() does
    // with the full list.
    for (int count : {1, 2, 3, 4, 10}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Titles(R.NewestEntries(a, count)), all.mid(0, count));
    }
    EXPECT_TRUE(R.NewestEntries(a, 0).empty());
    // SQLite takes a negative LIMIT as no limit at all, so passing -3 on would return the whole
    // list instead of nothing.
    EXPECT_TRUE(R.NewestEntries(a, -3).empty());
    EXPECT_TRUE(R.NewestEntries("unknown", 5).empty());
}

TEST_F(Repo, FuelPointsListRefuelsOldestFirst) {
    const QString v = AddVehicle("Golf"), other = AddVehicle("Polo");
    const TDate d1 = EncodeDate(2025, 1, 1), d2 = EncodeDate(2025, 1, 2);
    // Each refuel has a different quantity, which serves as its name in the expected order further
    // down.
    TKXEntry laterSameDay = Refuel(v, d2, 1200, 30);
    laterSameDay.TimeText = QStringLiteral("18:00");
    laterSameDay.Fuel.EnergyId = QStringLiteral("energy.diesel");
    AddEntry(laterSameDay);
    AddEntry(Refuel(v, d2, 1200, 31)); // same reading, no time: first
    AddEntry(Refuel(v, d2, 0, 5));     // no reading sorts as 0
    TKXEntry tank2 = Refuel(v, d1, 1000, 50);
    tank2.Fuel.TankNr = 2;
    tank2.Fuel.LevelAfter = 80;
    tank2.Fuel.FullTank = false;
    tank2.Fuel.MissedBefore = true;
    AddEntry(tank2);
    // Three entries that must not appear as refuels: one of the fuel kind without a fuel part, one
    // with a fuel part but of the cost kind, and one that is deleted.
    TKXEntry noPart = Refuel(v, d1, 900, 0);
    noPart.HasFuel = false;
    AddEntry(noPart);
    TKXEntry costWithFuel = Refuel(v, d1, 950, 7);
    costWithFuel.Kind = ekCost;
    AddEntry(costWithFuel);
    R.DeleteEntry(AddEntry(Refuel(v, d1, 990, 9)));
    AddEntry(Refuel(other, d1, 10, 11));

    // A vehicle with a good share of all refuels reads every fuel part once, others look theirs up:
    // both give the same refuels.
    const auto check = [&](const char* way) {
        SCOPED_TRACE(way);
        // A tank number of 0 means all tanks. The same check runs twice, before and after the
        // other vehicle gets many refuels.
        const auto all = R.FuelPoints(v, 0);
        std::vector<double> quantities;
        for (const TKXFuelPoint& p : all)
            quantities.push_back(p.Quantity);
        // Refuels go by date, then reading, then time. The 50 is alone on the first day; on the
        // second, 5 has no reading and counts as 0, and 31 and 30 share 1200, where the one
        // without a time comes before 18:00.
        EXPECT_EQ(quantities, (std::vector<double>{50, 5, 31, 30}));
        EXPECT_EQ(all[0].Date, d1);
        EXPECT_EQ(all[0].Counter, 1000.0);
        EXPECT_EQ(all[0].LevelAfter, 80.0);
        EXPECT_FALSE(all[0].Full);
        EXPECT_TRUE(all[0].MissedBefore);
        EXPECT_EQ(all[1].Counter, 0.0);
        // No recorded level is reported as -1, so a real 0 stays distinguishable in the
        // calculations.
        EXPECT_EQ(all[1].LevelAfter, -1.0);
        EXPECT_TRUE(all[1].Full);

        const auto second = R.FuelPoints(v, 2);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Quantity, 50.0);
        // The vehicle has four refuels, one of them from tank 2, so three remain for tank 1.
        EXPECT_EQ(R.FuelPoints(v, 1).size(), 3u);

        // The logbook's one read of all refuels: the same points in the same order, with tank and energy.
        const std::vector<TKXRefuel> refuels = VehicleRefuels(R, v);
        ASSERT_EQ(refuels.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            const TKXFuelPoint& point = refuels[i].Point;
            EXPECT_EQ(point.Id, all[i].Id) << i;
            // std::tie compares all six fields in one expression; the id has its own check above,
            // so a wrong row and a wrong value fail separately.
            EXPECT_EQ(std::tie(point.Date, point.Counter, point.Quantity, point.Full, point.LevelAfter,
                               point.MissedBefore),
                      std::tie(all[i].Date, all[i].Counter, all[i].Quantity, all[i].Full, all[i].LevelAfter,
                               all[i].MissedBefore))
                << i;
            EXPECT_EQ(refuels[i].TankNr, i == 0 ? 2 : 1) << i;
            EXPECT_EQ(refuels[i].EnergyId, i == 3 ? QStringLiteral("energy.diesel") : QString()) << i;
        }

        // The logbook's sums by day and kind count the live entries of the selection only.
        for (const auto& [kinds, count] :
             {std::pair{TKXEntryKinds{}, 6}, std::pair{TKXEntryKinds{ekCost}, 1}}) {
            int counted = 0;
            for (const TKXEntryDaySum& day : EntryDaySums(R, v, kinds))
                counted += day.Count;
            EXPECT_EQ(counted, count);
        }
    };
    check("reading every fuel part");
    // Sixty refuels of the other vehicle change the proportions: Golf owns 6 of the 7 fuel rows
    // before, counting the deleted entry's, and 6 of 67 after. That makes the reader switch to its
    // other way, whose result must be the same.
    std::vector<TKXEntry> busy;
    for (int i = 0; i < 60; ++i)
        busy.push_back(Refuel(other, d1 + i, 100.0 + i, 20));
    R.SaveEntries(busy);
    check("looking up each fuel part");
    EXPECT_EQ(R.FuelPoints(other, 0).size(), 61u);
}

TEST_F(Repo, LastCounterValueTakesTheNewestReadingOrFallsBack) {
    const QString v = AddVehicle("Golf");
    const QString bare = AddVehicle("Ohne alles");
    const QString zeroOnly = AddVehicle("Nur Nullen");
    // The Golf has a main counter and a second one in hours. The vehicle with zero readings has a
    // single counter that is not flagged as main, and the bare one has none at all.
    TKXCounter main, hours, old;
    main.VehicleId = hours.VehicleId = v;
    main.IsMain = true;
    main.StartValue = 500;
    hours.Kind = ckHours;
    hours.StartValue = 7;
    R.Save(main);
    R.Save(hours);
    old.VehicleId = zeroOnly;
    old.StartValue = 321;
    R.Save(old);

    TKXEntry early = Refuel(v, EncodeDate(2025, 1, 1), 1000, 1);
    TKXEntry sameDayLow = Refuel(v, EncodeDate(2025, 2, 1), 1500, 1);
    TKXEntry sameDayHigh = Refuel(v, EncodeDate(2025, 2, 1), 1600, 1);
    TKXEntry hoursReading = Refuel(v, EncodeDate(2025, 3, 1), 42, 1);
    hoursReading.CounterId = hours.Id;
    TKXEntry deleted = Refuel(v, EncodeDate(2025, 4, 1), 9999, 1);
    for (TKXEntry* e : {&early, &sameDayLow, &sameDayHigh, &hoursReading, &deleted})
        R.SaveEntry(*e);
    R.DeleteEntry(deleted.Id);
    AddEntry(Refuel(zeroOnly, EncodeDate(2025, 1, 1), 0, 1)); // a reading of 0 is stored as none

    struct Case {
        const char* name;
        QString vehicle, counter;
        double expected;
    };
    // Without a counter id, or with the main counter's, the answer is 1600 from 1 February. The
    // later 42 belongs to the hours counter and the still later 9999 to a deleted entry. Zero
    // readings do not count, so that vehicle falls back to its counter's start value of 321.
    const Case cases[] = {
        {"no counter id: the main counter's", v, "", 1600},
        {"main counter counts entries without counter", v, main.Id, 1600},
        {"second counter only its own", v, hours.Id, 42},
        {"vehicle without entries and counters", bare, "", 0},
        {"only zero readings: the oldest counter's start", zeroOnly, "", 321},
        {"only zero readings, by counter id", zeroOnly, old.Id, 321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R.LastCounterValue(c.vehicle, c.counter), c.expected);
    }

    R.DeleteEntry(hoursReading.Id);
    EXPECT_EQ(R.LastCounterValue(v, hours.Id), 7.0); // no reading left: the counter's start value
    // A negative value is no usable reading either. This vehicle has no counter to fall back on,
    // so the answer stays 0.
    TKXEntry negative = Refuel(bare, EncodeDate(2025, 1, 1), -5, 1);
    R.SaveEntry(negative);
    EXPECT_EQ(R.LastCounterValue(bare, ""), 0.0);
}

// A truck counted in km with an hours counter: readings of one counter never answer for the other, and
// the vehicle's main counter id (not a counter's flag) says which counter entries without one belong to.
TEST_F(Repo, ReadingLookUpsKeepToTheirCounter) {
    TKXVehicle truck;
    truck.Name = QStringLiteral("Actros");
    // The vehicle is saved twice: the counters need its id before they can be stored, and its link
    // to the main counter needs the id of a stored counter.
    R.Save(truck);
    TKXCounter km, hours;
    km.VehicleId = hours.VehicleId = truck.Id;
    hours.Kind = ckHours;
    hours.IsMain = true; // a stale flag: the vehicle's own link decides
    hours.StartValue = 800;
    km.StartValue = 40000;
    R.Save(km);
    R.Save(hours);
    truck.MainCounterId = km.Id;
    R.Save(truck);

    const auto reading = [&](int day, double value, const QString& counterId) {
        TKXEntry e = NewEntry(truck.Id, ekCost, EncodeDate(2026, 12, day), QString());
        e.CounterValue = value;
        e.CounterId = counterId;
        return AddEntry(e);
    };
    // The kilometre readings fall on days 1 and 3, the hours on 2 and 4. The newest entry of the
    // truck is thus an hours reading, which must not be given as its kilometres.
    reading(1, 50000, QString()); // no counter: the main counter's
    reading(2, 1200, hours.Id);
    const QString km50800 = reading(3, 50800, km.Id);
    reading(4, 1230, hours.Id);

    EXPECT_EQ(R.LastCounterValue(truck.Id, QString()), 50800);
    EXPECT_EQ(R.LastCounterValue(truck.Id, km.Id), 50800);
    EXPECT_EQ(R.LastCounterValue(truck.Id, hours.Id), 1230);

    // strict leaves out the given day itself, and excluded leaves out one entry by id. A caller
    // can thus ask for the reading before an entry that is already stored.
    struct Case {
        const char* name;
        QString counter;
        int day;
        QString excluded;
        bool strict;
        double expected;
    };
    // On day 3, strict goes back to 50000 of day 1, and without it the 50800 of that same day
    // counts. Before the first reading of a counter its own start value is the answer: 40000 for
    // kilometres, 800 for hours.
    const Case cases[] = {
        {"main counter before the 3rd", "", 3, "", true, 50000},
        {"main counter up to the 3rd", km.Id, 3, "", false, 50800},
        {"main counter leaving out an entry", "", 9, km50800, false, 50000},
        {"main counter before any reading: its start", "", 1, "", true, 40000},
        {"hours counter before the 4th", hours.Id, 4, "", true, 1200},
        {"hours counter after all", hours.Id, 9, "", false, 1230},
        {"hours counter before any reading: its start", hours.Id, 2, "", true, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            R.CounterReadingBefore(truck.Id, c.counter, EncodeDate(2026, 12, c.day), c.excluded, c.strict),
            c.expected);
    }
    EXPECT_EQ(R.CounterReadingBefore(AddVehicle("Ohne Zähler"), "", EncodeDate(2026, 12, 1), "", true), 0);

    // A link to a deleted counter names none: the live counter flagged main takes its place.
    R.DeleteCounter(km.Id);
    // The flag on the hours counter, overruled by the vehicle's link until now, takes effect here,
    // so the 1230 of day 4 becomes the vehicle's reading.
    EXPECT_EQ(R.LastCounterValue(truck.Id, QString()), 1230);
}

// ---- lists ---------------------------------------------------------------------------------------

TEST_F(Repo, VehicleCounterAndTankListsFollowTheirOrders) {
    AddVehicle("Bus", 1);
    AddVehicle("anhänger", 1);
    AddVehicle("Zetor", 0);
    AddVehicle("Alt", 0, /*archived=*/true);
    R.DeleteVehicle(AddVehicle("Weg"));
    // The sort number comes first, then the name without regard to case: by plain character codes
    // "Bus" would stand before "anhänger". Archived vehicles join the same order when asked for,
    // deleted ones do not.
    EXPECT_EQ(Names(R.Vehicles(false)), (QStringList{"Zetor", "anhänger", "Bus"}));
    EXPECT_EQ(Names(R.Vehicles(true)), (QStringList{"Alt", "Zetor", "anhänger", "Bus"}));

    const QString v = AddVehicle("Golf");
    for (const char* name : {"zweiter", "Haupt", "dritter"}) {
        TKXCounter c;
        c.VehicleId = v;
        c.Name = name;
        c.IsMain = QString(name) == "Haupt";
        R.Save(c); // all in the same second: ties go by insertion order
    }
    EXPECT_EQ(Names(R.CountersOf(v)), (QStringList{"Haupt", "zweiter", "dritter"}));

    std::vector<int> numbers;
    // Saved in reverse, so the list can only be right if it is ordered by tank number and not by
    // insertion.
    for (int nr : {2, 1}) {
        TKXTank t;
        t.VehicleId = v;
        t.Nr = nr;
        R.Save(t);
    }
    for (const TKXTank& t : R.TanksOf(v))
        numbers.push_back(t.Nr);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
}

TEST_F(Repo, RemindersOpenFirstByDueDateThenTitle) {
    const QString v = AddVehicle("Golf"), w = AddVehicle("Polo");
    // Returns the record as saved, so a test can change it and save it again, or delete it by its
    // id.
    const auto add = [&](const QString& vehicle, const char* title, TDate due, TDate done) {
        TKXReminder r;
        r.VehicleId = vehicle;
        r.Title = title;
        r.DueDate = due;
        r.DoneAt = done;
        R.Save(r);
        return r;
    };
    const TDate jan = EncodeDate(2025, 1, 1), feb = EncodeDate(2025, 2, 1);
    add(v, "erledigt", jan, jan);
    add(v, "ohne Termin", 0, 0);
    add(v, "b Februar", feb, 0);
    add(v, "A Februar", feb, 0);
    TKXReminder reopened = add(v, "wieder offen", EncodeDate(2025, 12, 1), feb);
    add(w, "Polo HU", jan, 0);
    R.DeleteReminder(add(v, "gelöscht", jan, 0).Id);

    // A done date of 0 is stored as NULL, and that makes the reminder open again. It then takes
    // its place by due date among the open ones.
    reopened.DoneAt = 0;
    R.Save(reopened);
    EXPECT_EQ(Stored("reminder", "done_at", reopened.Id), QStringLiteral("NULL"));

    // "erledigt" has the earliest due date and still comes last, because done reminders follow all
    // open ones. Among the open ones, those without a due date come after those with one, though 0
    // would be the smallest value.
    EXPECT_EQ(Titles(R.Reminders(v)),
              (QStringList{"A Februar", "b Februar", "wieder offen", "ohne Termin", "erledigt"}));
    R.DeleteVehicle(w);
    // An empty vehicle id lists the reminders of all vehicles, and as the result shows, also those
    // of a deleted one.
    EXPECT_EQ(Titles(R.Reminders("")),
              (QStringList{"Polo HU", "A Februar", "b Februar", "wieder offen", "ohne Termin", "erledigt"}));
}

TEST_F(Repo, TyreSetsAndEventsFollowTheirOrders) {
    const QString v = AddVehicle("Golf");
    const auto addSet = [&](const char* maker, TDate bought, bool active) {
        TKXTireSet s;
        s.VehicleId = v;
        s.Maker = maker;
        s.BoughtAt = bought;
        s.Active = active;
        R.Save(s);
        return s.Id;
    };
    addSet("ohne Datum", 0, false);
    addSet("alt", EncodeDate(2019, 1, 1), false);
    addSet("neu", EncodeDate(2024, 1, 1), false);
    const QString mounted = addSet("montiert", EncodeDate(2015, 1, 1), true);
    QStringList makers;
    for (const TKXTireSet& s : R.TireSets(v))
        makers << s.Maker;
    // The mounted set leads although it is the oldest, then the others follow from the newest
    // purchase to the oldest, and the set without a date comes last.
    EXPECT_EQ(makers, (QStringList{"montiert", "neu", "alt", "ohne Datum"}));

    const auto addEvent = [&](const char* note, TDate date) {
        TKXTireEvent e;
        e.TireSetId = mounted;
        e.Note = note;
        e.Date = date;
        R.Save(e);
    };
    addEvent("früher Tag", EncodeDate(2024, 1, 1));
    addEvent("zuerst erfasst", EncodeDate(2024, 6, 1));
    // The next event falls on the same tyre date as the one before, so only its later creation
    // time can put it first.
    SetNow(Utc(2025, 3, 8));
    addEvent("später erfasst", EncodeDate(2024, 6, 1));
    QStringList notes;
    for (const TKXTireEvent& e : R.TireEvents(mounted))
        notes << e.Note;
    EXPECT_EQ(notes, (QStringList{"später erfasst", "zuerst erfasst", "früher Tag"}));
}

TEST_F(Repo, FarmMovesFilterAndPutStockTakesFirst) {
    TKXFarmTank north, south;
    north.Name = "Nord";
    south.Name = "süd";
    R.Save(north);
    R.Save(south);
    TKXFarmTank first;
    first.Name = "Altbestand";
    R.Save(first);
    // "Altbestand" was saved last and comes first: tanks are listed by name, not by creation.
    EXPECT_EQ(Names(R.FarmTanks()), (QStringList{"Altbestand", "Nord", "süd"}));

    const TDate d1 = EncodeDate(2025, 1, 1), d2 = EncodeDate(2025, 2, 1), d3 = EncodeDate(2025, 3, 1);
    const auto add = [&](const QString& tank, const char* note, TDate date, TKXFarmMoveKind kind) {
        TKXFarmMove m;
        m.FarmTankId = tank;
        m.Note = note;
        m.Date = date;
        m.Kind = kind;
        R.Save(m);
        return m.Id;
    };
    // All moves are created within the same second, so their creation stamps cannot explain the
    // order in the expected lists.
    add(north.Id, "Kauf", d1, fmPurchase);
    add(north.Id, "Entnahme", d2, fmWithdrawal);
    add(north.Id, "Inventur", d2, fmInventory); // created later, listed first on its day
    add(south.Id, "Süd", d3, fmPurchase);
    R.DeleteFarmMove(add(north.Id, "gelöscht", d2, fmPurchase));

    struct Case {
        const char* name;
        QString tank;
        TDate from, to;
        QStringList expected;
    };
    // Moves run from the oldest to the newest, the opposite of the entry lists, and on 1 February
    // the stock take stands before the withdrawal. An empty tank id or a date of 0 sets no limit,
    // and both bounds include their day.
    const Case cases[] = {
        {"all", "", 0, 0, {"Kauf", "Inventur", "Entnahme", "Süd"}},
        {"one tank", north.Id, 0, 0, {"Kauf", "Inventur", "Entnahme"}},
        {"tank and from", north.Id, d2, 0, {"Inventur", "Entnahme"}},
        {"from only", "", d2, 0, {"Inventur", "Entnahme", "Süd"}},
        {"bounds inclusive", "", d1, d2, {"Kauf", "Inventur", "Entnahme"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList notes;
        for (const TKXFarmMove& m : R.FarmMoves(c.tank, c.from, c.to))
            notes << m.Note;
        EXPECT_EQ(notes, c.expected);
    }
}

TEST_F(Repo, ContactsSeriesAndAttachmentsFollowTheirOrders) {
    for (const char* name : {"Zoll", "autohaus", "Bäcker"}) {
        TKXContact c;
        c.Name = name;
        R.Save(c);
    }
    EXPECT_EQ(Names(R.Contacts()), (QStringList{"autohaus", "Bäcker", "Zoll"}));

    const QString v = AddVehicle("Golf");
    for (const auto& [title, start] :
         {std::pair{"Versicherung", EncodeDate(2025, 1, 1)}, std::pair{"steuer", EncodeDate(2024, 1, 1)},
          std::pair{"Leasing", EncodeDate(2025, 1, 1)}}) {
        TKXCostSeries s;
        s.VehicleId = v;
        s.Title = title;
        s.StartDate = start;
        R.Save(s);
    }
    // The series with the earliest start comes first, and the two that start on the same day go by
    // title.
    EXPECT_EQ(Titles(R.SeriesForVehicle(v)), (QStringList{"steuer", "Leasing", "Versicherung"}));

    const auto attach = [&](TKXOwnerType type, const QString& owner, const char* title) {
        TKXAttachment a;
        a.OwnerType = type;
        a.OwnerId = owner;
        a.FileName = QStringLiteral("x.pdf");
        a.Title = title;
        R.Save(a);
    };
    // Type and id together name the owner: the vehicle attachment with the same id "e1" must not
    // appear among those of the entry. No entry "e1" exists, so saving an attachment does not
    // require its owner to be stored.
    attach(otEntry, "e1", "zweite");
    attach(otVehicle, "e1", "anderer Besitzer");
    attach(otEntry, "e1", "dritte");
    attach(otEntry, "e2", "andere Id");
    // "zweite" before "dritte" is the order of saving; by title it would be the other way round.
    EXPECT_EQ(Titles(R.Attachments(otEntry, "e1")), (QStringList{"zweite", "dritte"}));
}

TEST_F(Repo, NamedReadersAnswerTheShellAndThePages) {
    const QString car = AddVehicle("Golf", 3);
    const QString old = AddVehicle("Käfer", 7, true);
    EXPECT_EQ(R.VehicleName(car), "Golf");
    EXPECT_EQ(R.VehicleName("no-such-id"), "");
    EXPECT_EQ(R.VehicleCount(false), 1);
    // The flag chooses between the two groups and does not add one to the other: with one active
    // and one archived vehicle, including both would give 2.
    EXPECT_EQ(R.VehicleCount(true), 1);
    // One more than the highest sort number in use, and archived vehicles count: 7 on the archived
    // one gives 8, where the active one alone would give 4.
    EXPECT_EQ(R.NextVehicleSort(), 8);

    TKXCounter counter;
    counter.VehicleId = car;
    counter.Kind = ckHours;
    R.Save(counter);
    TKXVehicle golf = *R.LoadVehicle(car);
    // MainCountersOfVehicles answers for vehicles with such a link. The other vehicle has none, so
    // a single counter comes back.
    golf.MainCounterId = counter.Id;
    R.Save(golf);
    const std::vector<TKXCounter> mains = R.MainCountersOfVehicles();
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(mains[0].Kind, ckHours);

    // The reading has a fraction on purpose: the totals below report it as 1000, with the .7
    // dropped.
    TKXEntry first = Refuel(car, EncodeDate(2025, 3, 1), 1000.7, 40);
    first.Amount = Currency::Units(60);
    AddEntry(first);
    TKXEntry second = Refuel(car, EncodeDate(2025, 3, 9), 1500, 30);
    second.Amount = Currency::Units(45);
    const QString secondId = AddEntry(second);
    // This entry would change each of the figures below, with its amount of 1000, its reading of
    // 10 and its late date. Since it is deleted, the sum stays 60 + 45 = 105 and the lowest
    // reading 1000.
    TKXEntry gone = NewEntry(car, ekCost, EncodeDate(2025, 3, 20), "gelöscht");
    gone.Amount = Currency::Units(1000);
    gone.CounterValue = 10;
    R.DeleteEntry(AddEntry(gone));
    EXPECT_EQ(R.EntryCount(car), 2);
    const TKXEntryTotals totals = EntryTotalsOf(Db.Store(), car);
    EXPECT_EQ(totals.Amount, Currency::Units(105));
    EXPECT_EQ(totals.LowestReading, 1000);
    EXPECT_EQ(R.NewestEntryId(car, ekFuel), secondId);
    EXPECT_EQ(R.NewestEntryId(car, ekTrip), "");

    // The earliest date is neither first nor last in this list, and the reminder without a date
    // must not win as the smallest value.
    for (TDate due : {EncodeDate(2025, 9, 1), EncodeDate(2025, 6, 1), KNoDate}) {
        TKXReminder reminder;
        reminder.VehicleId = car;
        reminder.DueDate = due;
        R.Save(reminder);
    }
    TKXReminder done;
    done.VehicleId = old;
    done.DueDate = EncodeDate(2025, 1, 1);
    done.DoneAt = EncodeDate(2025, 1, 2);
    R.Save(done);
    // The other vehicle is missing from the map altogether, because its single reminder is done.
    EXPECT_EQ(R.NextDueDates(), (std::map<QString, TDate>{{car, EncodeDate(2025, 6, 1)}}));

    EXPECT_EQ(R.FirstAttachmentId(otEntry, secondId), "");
    QStringList attachments;
    for (const char* name : {"b.jpg", "a.jpg"}) {
        // The number of attachments saved so far serves as the second, so b.jpg is created at :00
        // and a.jpg at :01.
        SetNow(Utc(2025, 3, 7, 14, 5, attachments.size()));
        TKXAttachment attachment;
        attachment.OwnerType = otEntry;
        attachment.OwnerId = secondId;
        attachment.FileName = name;
        R.Save(attachment);
        attachments << attachment.Id;
    }
    // The oldest attachment is taken, b.jpg, although a.jpg would be first by name. The same id
    // under another owner type finds nothing and gives an empty text.
    EXPECT_EQ(R.FirstAttachmentId(otEntry, secondId), attachments[0]);
    EXPECT_EQ(R.FirstAttachmentId(otVehicle, secondId), "");
}
