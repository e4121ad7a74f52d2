#pragma once
// A data folder with a migrated store and the built-in catalog for the report tests, builders of the
// records a report reads, and the PDF tools that read the reports back.

#include "catalog/Catalog.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Paths.h"
#include "core/Repo.h"
#include "reports/Reports.h"
#include "tests/reports/PdfTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <vector>

namespace kx::test {

class TReportTest : public ::testing::Test {
protected:
    TReportTest()
        : FClock(QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC)), FRepo(FDb.Store()),
          FCatalog(FDb.Store()) {
        TKXPaths::SetRootForTests(FDb.Dir().File(QStringLiteral("data")));
        MigrateSchema(FDb.Store());
        FCatalog.SyncSystemCatalog(true);
        SetLanguage(QStringLiteral("de"));
    }
    ~TReportTest() override {
        SetLanguage(QStringLiteral("de"));
        TKXPaths::SetRootForTests({});
    }

    TKXRepo& Repo() { return FRepo; }
    TKXCatalog& Catalog() { return FCatalog; }
    static TDate Today() { return EncodeDate(2025, 3, 14); }
    QString Temp(const QString& name) const { return FDb.Dir().File(name); }

    // A vehicle with a main counter of counterKind (none for ckNone) and a diesel tank 1.
    TKXVehicle AddVehicle(const QString& name, TKXCounterKind counterKind = ckKm,
                          const QString& type = QStringLiteral("vt.car")) {
        TKXVehicle v;
        v.Name = name;
        v.VehicleTypeId = type;
        FRepo.Save(v);
        if (counterKind != ckNone) {
            TKXCounter c;
            c.VehicleId = v.Id;
            c.Kind = counterKind;
            c.IsMain = true;
            FRepo.Save(c);
        }
        TKXTank t;
        t.VehicleId = v.Id;
        t.EnergyId = QStringLiteral("energy.diesel");
        FRepo.Save(t);
        return v;
    }
    TKXEntry MakeEntry(const QString& vehicleId, TKXEntryKind kind, TDate date, double amount,
                       const QString& title = {}) {
        TKXEntry e;
        e.VehicleId = vehicleId;
        e.Kind = kind;
        e.Date = date;
        e.Amount = CurrencyFromDouble(2, amount);
        e.Title = title;
        if (kind == ekCost)
            e.CategoryId = QStringLiteral("cost.other");
        return e;
    }
    TKXEntry AddRefuel(const QString& vehicleId, TDate date, double litres, double amount, double counter,
                       const QString& energy = QStringLiteral("energy.diesel"), int tankNr = 1) {
        TKXEntry e = MakeEntry(vehicleId, ekFuel, date, amount);
        e.CounterValue = counter;
        e.HasFuel = true;
        e.Fuel.TankNr = tankNr;
        e.Fuel.EnergyId = energy;
        e.Fuel.Quantity = litres;
        e.Fuel.FullTank = true;
        FRepo.SaveEntry(e);
        return e;
    }
    // An electric car (one battery in kWh) with charges of 40 and 45 kWh in January 2025 and a refuel of
    // 5 l diesel stored against its battery by mistake on the 30th.
    TKXVehicle AddElectricCarWithADieselRefuel() {
        const TKXVehicle v = AddVehicle(QStringLiteral("Stromer"));
        std::vector<TKXTank> tanks = FRepo.TanksOf(v.Id);
        EXPECT_EQ(tanks.size(), 1u);
        tanks.at(0).EnergyId = QStringLiteral("energy.ac");
        tanks.at(0).EnergyUnit = euKWh;
        FRepo.Save(tanks.at(0));
        AddRefuel(v.Id, EncodeDate(2025, 1, 10), 40, 12, 1000, QStringLiteral("energy.ac"));
        AddRefuel(v.Id, EncodeDate(2025, 1, 20), 45, 14, 1200, QStringLiteral("energy.ac"));
        AddRefuel(v.Id, EncodeDate(2025, 1, 30), 5, 9, 1300);
        return v;
    }

    // The vehicle file of a vehicle as PDF bytes.
    QByteArray VehicleFile(const QString& vehicleId, TKXVehicleReportOptions options = {}) {
        if (options.Today == KNoDate)
            options = TKXVehicleReportOptions::Defaults(Today());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        RunVehicleReport(FRepo, &FCatalog, vehicleId, options, buffer);
        return bytes;
    }

    // Saves bytes into the test folder and answers the path.
    QString SaveTemp(const QByteArray& bytes, const QString& name = QStringLiteral("report.pdf")) const {
        QFile file(Temp(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The text of each page in reading order (pdftotext -layout); the pages split at form feeds.
    QStringList PageTexts(const QByteArray& pdf) const {
        const QString path = SaveTemp(pdf, QStringLiteral("text.pdf"));
        const TToolRun run =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                  QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        QStringList pages = run.Output.split(QChar(u'\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    QString AllText(const QByteArray& pdf) const { return PageTexts(pdf).join(u'\n'); }

    // One word as pdftotext -bbox places it: points from the top left corner of its page (0-based).
    struct TPdfWord {
        int Page = 0;
        QString Text;
        double XMin = 0, YMin = 0, XMax = 0;
    };
    std::vector<TPdfWord> Words(const QByteArray& pdf) const {
        const QString path = SaveTemp(pdf, QStringLiteral("words.pdf"));
        const TToolRun run =
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        const QRegularExpression word(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        std::vector<TPdfWord> words;
        const QStringList pages = run.Output.split(QStringLiteral("<page "));
        for (qsizetype p = 1; p < pages.size(); ++p)
            for (auto it = word.globalMatch(pages[p]); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                words.push_back({int(p - 1), m.captured(4), m.captured(1).toDouble(),
                                 m.captured(2).toDouble(), m.captured(3).toDouble()});
            }
        return words;
    }

    void ExpectQpdfCheck(const QByteArray& pdf) const {
        const TToolRun run = RunTool(QStringLiteral("qpdf"),
                                     {QStringLiteral("--check"), SaveTemp(pdf, QStringLiteral("check.pdf"))});
        EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    }

private:
    TFixedClock FClock;
    TTempStore FDb;
    TKXRepo FRepo;
    TKXCatalog FCatalog;
};

} // namespace kx::test
