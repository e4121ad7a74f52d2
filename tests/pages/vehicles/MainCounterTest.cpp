// Every place that names a vehicle's main counter takes the same one: the reading look-ups, the key
// figures and the reminders' kind, the entry editor's header, the data sheet, the vehicle list, the
// fleet, the import preview and the GPS portal import.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/CounterScope.h"
#include "core/Lang.h"
#include "logic/Fleet.h"
#include "logic/Insights.h"
#include "logic/VehicleInfo.h"
#include "online/TrakkorContent.h"
#include "pages/PageWork.h"
#include "pages/import/Import.h"
#include "pages/vehicles/VehiclesSheet.h"
#include "tests/pages/vehicles/VehiclesFixture.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Pressable.h"

#include <QFile>
#include <algorithm>

namespace kx::test {

namespace {

// A counter saved for the case's vehicle; the counters are saved in table order, so the first is the
// oldest.
struct TCounterSpec {
    TKXCounterKind Kind = ckKm;
    bool Flagged = false;
    bool Deleted = false;
    bool OfAnotherVehicle = false;
};

// The kinds are chosen so that every wrong pick shows: the main counter counts hours, every other
// counter km.
struct TMainCounterCase {
    const char* Name;
    std::vector<TCounterSpec> Counters;
    int Linked;   // the counter the vehicle's main counter link names; -1: none
    int Expected; // the main counter; -1: none
};

const TMainCounterCase KCases[] = {
    {"link to a deleted counter, a live one flagged", {{ckKm}, {ckKm, false, true}, {ckHours, true}}, 1, 2},
    {"the link over the flag", {{ckKm, true}, {ckHours}}, 1, 1},
    {"neither link nor flag: the oldest live counter", {{ckKm, false, true}, {ckHours}, {ckKm}}, -1, 1},
    {"a link to another vehicle's counter", {{ckHours, true}, {ckKm, false, false, true}}, 1, 0},
    {"no live counter", {{ckHours, true, true}}, 0, -1},
};

class MainCounterTest : public VehiclesPageTest {
protected:
    // The case's vehicle with its counters as the case says; ids holds the counters' ids in table order.
    QString SaveCase(const TMainCounterCase& c, int nr, std::vector<QString>& ids) {
        TKXVehicle vehicle;
        vehicle.Name = QStringLiteral("Fahrzeug %1").arg(nr);
        vehicle.VehicleTypeId = QStringLiteral("vt.tractor");
        Repo().Save(vehicle);
        for (const TCounterSpec& spec : c.Counters) {
            TKXCounter counter;
            counter.VehicleId = spec.OfAnotherVehicle ? AnotherVehicle() : vehicle.Id;
            counter.Kind = spec.Kind;
            counter.IsMain = spec.Flagged;
            Repo().Save(counter);
            if (spec.Deleted)
                Repo().DeleteCounter(counter.Id);
            ids.push_back(counter.Id);
        }
        if (c.Linked >= 0) {
            vehicle.MainCounterId = ids[size_t(c.Linked)];
            Repo().Save(vehicle);
        }
        return vehicle.Id;
    }

    // A vehicle that only lends its counter to a case.
    QString AnotherVehicle() {
        TKXVehicle other;
        other.Name = QStringLiteral("Anderes");
        other.VehicleTypeId = QStringLiteral("vt.car");
        Repo().Save(other);
        return other.Id;
    }

    // The counter reading of the one row of a file, as the import preview for the vehicle shows it.
    QString PreviewReading(const QString& vehicleId) {
        const QString path = FData.File(QStringLiteral("zaehler.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Datum;Zählerstand;Betrag\n1.3.2026;1234;50,00\n");
        file.close();
        auto& page = PageTest::Show<TKXImportPage>(ffDesktop, 1100, vehicleId);
        page.LoadFile(path);
        Settle(page);
        page.Next();
        Settle(page);
        page.Next();
        Settle(page);
        if (!page.PreviewRows())
            return QStringLiteral("no preview");
        page.PreviewRows()->MakeAll();
        const std::vector<TKXListRow*> rows = Visible<TKXListRow>();
        return rows.size() == 1 ? rows[0]->SubLabel()->Text() : QStringLiteral("no row");
    }

    void Settle(TKXImportPage& page) {
        for (int round = 0; round < 3; ++round) {
            ProcessQueued();
            EXPECT_TRUE(WaitFor([&page] { return !page.Busy(); }, 30000));
        }
        ProcessQueued();
    }
};

TEST_F(MainCounterTest, EveryPlaceTakesTheSameMainCounter) {
    const TDate today = TKXClock::Today();
    std::vector<QString> vehicles;
    std::vector<QString> expectedIds;
    int nr = 1;
    for (const TMainCounterCase& c : KCases) {
        std::vector<QString> ids;
        vehicles.push_back(SaveCase(c, nr++, ids));
        expectedIds.push_back(c.Expected >= 0 ? ids[size_t(c.Expected)] : QString());
    }
    const TKXFleet fleet = BuildFleet(Repo(), YearOf(today), false, today);
    Show(QStringLiteral("vehicles"), {}, ffDesktop, 1000, 2000); // every row made
    const QList<TKXListRow*> listRows = FPage->findChildren<TKXListRow*>();

    for (size_t i = 0; i < std::size(KCases); ++i) {
        const TMainCounterCase& c = KCases[i];
        SCOPED_TRACE(c.Name);
        const QString& vehicleId = vehicles[i];
        const QString& mainId = expectedIds[i];
        const TKXCounterKind kind = mainId.isEmpty() ? ckNone : ckHours;
        const TKXVehicle vehicle = *Repo().LoadVehicle(vehicleId);

        EXPECT_EQ(CounterScopeOf(TKXApp::Current().Store(), vehicleId, QString()).CounterId, mainId);
        QString counterId = QStringLiteral("stale");
        EXPECT_EQ(MainCounterOf(Repo(), &vehicle, counterId), kind);
        EXPECT_EQ(counterId, mainId);
        EXPECT_EQ(BuildInsights(Repo(), vehicleId, YearOf(today), today).CounterKind, kind);

        const TKXVehicleInfo info = LoadVehicleInfo(Repo(), vehicleId);
        EXPECT_EQ(info.MainCounterId, mainId);
        EXPECT_EQ(info.CounterKind, kind);

        const TKXSheetFacts facts = LoadSheetFacts(Repo(), TKXApp::Current().Catalog(), vehicle);
        EXPECT_EQ(facts.Main >= 0 ? facts.Counters[size_t(facts.Main)].Id : QString(), mainId);

        const auto fleetRow =
            std::find_if(fleet.Vehicles.begin(), fleet.Vehicles.end(),
                         [&](const TKXFleetVehicle& row) { return row.VehicleId == vehicleId; });
        ASSERT_NE(fleetRow, fleet.Vehicles.end());
        EXPECT_EQ(fleetRow->CounterKind, kind);

        const auto listRow = std::find_if(listRows.begin(), listRows.end(), [&](TKXListRow* row) {
            return row->TitleLabel()->Text() == vehicle.Name;
        });
        ASSERT_NE(listRow, listRows.end());
        EXPECT_EQ((*listRow)->ValueLabel()->Text(), kind == ckNone ? QString() : QStringLiteral("0 h"));

        const TGpsVehicleCounter gps = LoadVehicleCounter(TKXApp::Current().Store(), vehicleId);
        EXPECT_EQ(gps.CounterId, mainId);
        EXPECT_EQ(gps.Kind, kind);
    }
    // The import preview shows a reading in the main counter's kind, in km without a counter.
    for (size_t i = 0; i < std::size(KCases); ++i) {
        SCOPED_TRACE(KCases[i].Name);
        EXPECT_TRUE(PreviewReading(vehicles[i])
                        .startsWith(expectedIds[i].isEmpty() ? QStringLiteral("Zeile 2 · 1.234 km")
                                                             : QStringLiteral("Zeile 2 · 1.234 h")));
    }
    EXPECT_TRUE(WaitFor([] { return TKXPageWork::RunningCount() == 0; }, 30000));
}

} // namespace

} // namespace kx::test
