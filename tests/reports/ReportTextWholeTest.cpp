// Every text of the three reports is shown whole: the vehicle file, the fleet report and the
// agricultural diesel statement read back with pdftotext, in both languages and on a report date in
// every month, hold no ellipsis, since their data holds none; long values wrap instead of being cut.
#include "reports/FleetReport.h"
#include "reports/Reports.h"

#include "tests/reports/ReportFixture.h"

namespace kx {
namespace {

using namespace kx::test;

class ReportTextWhole : public TReportTest {
protected:
    // A tractor whose long catalog names, energy, deadline, machine data and farm tank fill every
    // column, with an entry, a farm tank movement and a deadline in every month of 2024 and 2025.
    void AddLongData() {
        TKXVehicle v = AddVehicle(QStringLiteral("Fendt 724 Vario Gen6 Profi Plus"), ckHours,
                                  QStringLiteral("vt.tractor"));
        v.EgClass = QStringLiteral("eg.t5");
        v.AgriDiesel = true;
        v.Farm = QStringLiteral("Hof Sonnenberg");
        v.Plate = QStringLiteral("LA-XY 1234");
        v.Ident = QStringLiteral("WVWZZZ1JZXW000001");
        Repo().Save(v);
        TKXTank second;
        second.VehicleId = v.Id;
        second.Nr = 2;
        second.EnergyId = QStringLiteral("energy.super_plus");
        second.Capacity = 120;
        Repo().Save(second);
        TKXFarmTank tank;
        tank.Name = QStringLiteral("Haupttank an der Maschinenhalle");
        tank.Location = QStringLiteral("Nordhof");
        tank.EnergyId = QStringLiteral("energy.diesel");
        tank.Capacity = 10000;
        Repo().Save(tank);
        for (int year : {2024, 2025})
            for (int month = 1; month <= 12; ++month) {
                const TDate date = EncodeDate(year, month, month == 2 ? 28 : 30);
                AddRefuel(v.Id, date, 697.5 + month, 1234.56, 100.0 * month + 1000.0 * (year - 2024));
                TKXFarmMove move;
                move.FarmTankId = tank.Id;
                move.Kind = month % 2 ? fmPurchase : fmWithdrawal;
                move.Date = date;
                move.Quantity = 8155.2;
                move.VehicleId = month % 2 ? QString() : v.Id;
                move.DeliveryNote = QStringLiteral("LS-2024-00017");
                Repo().Save(move);
            }
        for (int month = 1; month <= 12; ++month) {
            TKXReminder r;
            r.VehicleId = v.Id;
            r.TemplateId = QStringLiteral("dl.hu");
            r.DueDate = EncodeDate(2025, month, 28);
            Repo().Save(r);
        }
    }
    static void SaveSample(const QByteArray& pdf, const QString& name) {
        QDir().mkpath(QStringLiteral(KX_REPORT_SAMPLES_DIR));
        QFile out(QStringLiteral(KX_REPORT_SAMPLES_DIR "/") + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
    }
    QByteArray Report(int kind, TDate today) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (kind == 0)
            RunVehicleReport(Repo(), &Catalog(), Repo().Vehicles(true).front().Id,
                             TKXVehicleReportOptions::Defaults(today), buffer);
        else if (kind == 1)
            RunFleetReport(Repo(), &Catalog(), 2025, buffer, today);
        else
            RunAgriDieselReport(Repo(), &Catalog(), YearOf(today) - 1 + (kind == 3), today, {}, buffer);
        return bytes;
    }
};

TEST_F(ReportTextWhole, NoReportCutsItsTexts) {
    AddLongData();
    // The data has dates in every month; the running year's statement names its report date in a
    // column title, so it is made on a date in every month.
    struct Run {
        const char* name;
        int kind;
        int firstMonth, lastMonth;
    } runs[] = {{"vehicle file", 0, 5, 5},
                {"fleet report", 1, 5, 5},
                {"statement of the year before", 2, 5, 5},
                {"statement of the running year", 3, 1, 12}};
    for (const char* language : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(language));
        for (const Run& run : runs)
            for (int month = run.firstMonth; month <= run.lastMonth; ++month) {
                SCOPED_TRACE(std::string(language) + ", " + run.name + ", month " + std::to_string(month));
                const QByteArray pdf = Report(run.kind, EncodeDate(2025, month, 28));
                if (month == 5)
                    SaveSample(
                        pdf,
                        QStringLiteral("long-%1-%2.pdf").arg(run.kind).arg(QString::fromLatin1(language)));
                const QString text = AllText(pdf);
                ASSERT_FALSE(text.isEmpty());
                const qsizetype cut = text.indexOf(QChar(0x2026));
                EXPECT_LT(cut, 0) << text.mid(std::max<qsizetype>(0, cut - 60), 80).toStdString();
            }
    }
}

} // namespace
} // namespace kx
