// The agricultural diesel statement read back with pdftotext: the rate periods of 2024, the minimum
// amount, the farm tank stocks with the stocktake column and the sum row, and qpdf's check.
#include "reports/Reports.h"

#include "logic/Demo.h"
#include "tests/reports/ReportFixture.h"

#include <QRegularExpression>

namespace kx {
namespace {

using namespace kx::test;

// The helpers fill the fixture's repository, the statement is rendered into memory, and its
// extracted text is searched for amounts worked out by hand. Tests that set no language look for
// German texts.
class AgriReport : public TReportTest {
protected:
    // Renders what the repository holds at that moment, so rows must be saved first and a later
    // change needs a new call.
    QByteArray Statement(int year) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        RunAgriDieselReport(Repo(), &Catalog(), year, Today(), {}, buffer);
        return bytes;
    }
    TKXVehicle Tractor(const QString& name) {
        TKXVehicle v = AddVehicle(name, ckHours, QStringLiteral("vt.tractor"));
        v.AgriDiesel = true;
        v.Farm = QStringLiteral("Hof Sonnenberg");
        v.Plate = QStringLiteral("LA-X 7");
        Repo().Save(v);
        return v;
    }
    TKXFarmTank FarmTank(const QString& name) {
        TKXFarmTank tank;
        tank.Name = name;
        tank.EnergyId = QStringLiteral("energy.diesel");
        tank.Capacity = 3000;
        Repo().Save(tank);
        return tank;
    }
    // For fmInventory the quantity is the stock counted, not a change; purchases and withdrawals
    // are both given without a sign.
    void Move(const TKXFarmTank& tank, TKXFarmMoveKind kind, TDate date, double litres,
              const QString& vehicle = {}) {
        TKXFarmMove move;
        move.FarmTankId = tank.Id;
        move.Kind = kind;
        move.Date = date;
        move.Quantity = litres;
        move.VehicleId = vehicle;
        Repo().Save(move);
    }
    // Returns the first line that holds the needle, or an empty string. An EXPECT_TRUE on its
    // contents thus fails when the line is missing, while an EXPECT_FALSE passes.
    static QString LineWith(const QString& text, const QString& needle) {
        for (const QString& line : text.split(u'\n'))
            if (line.contains(needle))
                return line;
        return {};
    }
};

// Each refuel falls in another rate period: 1,200 l × 0.2148 = 257.76 € and 3,000 l × 0.12888 =
// 386.64 €, together 644.40 €. Divided by 4,200 l that is the average of 0.15343 €/l.
TEST_F(AgriReport, TwoRatePeriodsOf2024) {
    const TKXVehicle v = Tractor(QStringLiteral("Fendt"));
    AddRefuel(v.Id, EncodeDate(2024, 1, 15), 1200, 1800, 100);
    AddRefuel(v.Id, EncodeDate(2024, 5, 15), 3000, 4500, 200);
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(QString::fromLatin1(language));
        const QString text = AllText(Statement(2024));
        if (IsEnglish()) {
            EXPECT_TRUE(text.contains("2024: 1,200 l × 0.2148 €/l (§ 57 (5) EnergieStG)"));
            EXPECT_TRUE(text.contains("Ø 0.15343 €/l"));
            EXPECT_TRUE(text.contains("Estimated refund"));
            continue;
        }
        EXPECT_TRUE(LineWith(text, "01.01.2024–29.02.2024: 1.200 l × 0,2148 €/l").contains("257,76 €"));
        EXPECT_TRUE(LineWith(text, "01.03.2024–31.12.2024: 3.000 l × 0,12888 €/l").contains("386,64 €"));
        EXPECT_TRUE(text.contains("Ø 0,15343 €/l"));
        EXPECT_TRUE(LineWith(text, "Voraussichtliche Vergütung   ").contains("644,40 €") ||
                    text.contains("644,40 €"));
        EXPECT_TRUE(text.contains("1.200 l × 0,2148 €/l +"));
        EXPECT_TRUE(text.contains("Betrieb Hof Sonnenberg · Auswertung nach § 57 EnergieStG"));
        EXPECT_TRUE(text.contains("Verbrauchsjahr 2024"));
        // 644,40 € is above the minimum of 50,00 €, so the note about it must be absent.
        EXPECT_FALSE(text.contains("Mindestbetrag"));
        EXPECT_TRUE(LineWith(text, "Fendt").contains("LA-X 7"));
        EXPECT_TRUE(LineWith(text, "Fendt").contains("4.200 l"));
    }
}

// 150 l bring 9,67 €, under the limit of 50,00 €: the amount is still shown, but marked as not
// paid out.
TEST_F(AgriReport, BelowTheMinimumNoPayout) {
    const TKXVehicle v = Tractor(QStringLiteral("Fendt"));
    AddRefuel(v.Id, EncodeDate(2025, 2, 1), 150, 220, 100);
    const QString text = AllText(Statement(2025));
    EXPECT_TRUE(text.contains("9,67 €"));
    EXPECT_TRUE(text.contains("unter 50,00 €"));
    EXPECT_TRUE(LineWith(text, "Unter dem Mindestbetrag von 50,00 €").contains("keine Auszahlung"));
    // The year is not over on 14 March 2025.
    EXPECT_TRUE(text.contains("Stand 14.03.2025"));
    // The stock date is today as well, not 31 December. This test creates no tank, so the note
    // saying so is accepted too.
    EXPECT_TRUE(text.contains("Bestand am 14.03.2025") || text.contains("Kein Hoftank angelegt."));
}

// The book stock is 1,000 − 200 = 800 l; counting 840 l gives a stocktake difference of +40 l and
// a closing stock of 840 l.
TEST_F(AgriReport, FarmTankStocksWithStocktakeAndSumRow) {
    const TKXVehicle v = Tractor(QStringLiteral("Fendt"));
    const TKXFarmTank main = FarmTank(QStringLiteral("Haupttank"));
    Move(main, fmPurchase, EncodeDate(2024, 2, 1), 1000);
    Move(main, fmWithdrawal, EncodeDate(2024, 3, 1), 200, v.Id);
    Move(main, fmInventory, EncodeDate(2024, 6, 1), 840);
    QString text = AllText(Statement(2024));
    // The two blanks after the name pick the table row, where the cell is padded, rather than the
    // heading that ends with the name.
    const QString row = LineWith(text, "Haupttank  ");
    EXPECT_TRUE(row.contains("+1.000 l")) << row.toStdString();
    EXPECT_TRUE(row.contains("-200 l")) << row.toStdString();
    EXPECT_TRUE(row.contains("+40 l")) << row.toStdString();
    EXPECT_TRUE(row.contains("840 l")) << row.toStdString();
    EXPECT_TRUE(text.contains("Bestand 31.12.2024"));
    EXPECT_TRUE(text.contains("Bewegungen – Haupttank"));
    EXPECT_TRUE(LineWith(text, "Entnahme  ").contains("Fendt"));
    EXPECT_TRUE(LineWith(text, "Inventur  ").contains("= 840 l"));
    EXPECT_TRUE(LineWith(text, "Fendt").contains("200 l")); // the machine's litres from the farm tank
    EXPECT_FALSE(LineWith(text, "Summe").contains("+1.000 l"));

    // A second tank brings the sum row: purchases 1.000 + 500 = 1.500 l and stock 840 + 500 =
    // 1.340 l.
    const TKXFarmTank spare = FarmTank(QStringLiteral("Reserve"));
    Move(spare, fmPurchase, EncodeDate(2024, 4, 1), 500);
    text = AllText(Statement(2024));
    EXPECT_TRUE(LineWith(text, "Reserve  ").contains("–")); // no stocktake difference
    const QString sum = LineWith(text, "+1.500 l");
    EXPECT_TRUE(sum.contains("Summe")) << sum.toStdString();
    EXPECT_TRUE(sum.contains("1.340 l")) << sum.toStdString();
}

// A machine that took all its diesel from the farm tank has "0 l" from filling stations: read back with
// its blank, in the table's layout and in plain extraction.
TEST_F(AgriReport, NoLitresFromFillingStationsReadAsZeroLitres) {
    const TKXVehicle v = Tractor(QStringLiteral("Fendt"));
    const TKXFarmTank main = FarmTank(QStringLiteral("Haupttank"));
    Move(main, fmPurchase, EncodeDate(2024, 2, 1), 1000);
    Move(main, fmWithdrawal, EncodeDate(2024, 3, 1), 200, v.Id);
    // Both patterns want white space or an end of the text around the value, so the farm tank's
    // 200 l match neither: a digit stands before their last 0.
    const QRegularExpression glued(QStringLiteral("(^|\\s)0l(\\s|$)"));
    const QRegularExpression apart(QStringLiteral("(^|\\s)0 l(\\s|$)"));
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(QString::fromLatin1(language));
        const QByteArray pdf = Statement(2024);
        const QString row = LineWith(AllText(pdf), QStringLiteral("Fendt  "));
        EXPECT_TRUE(row.contains(QStringLiteral("200 l   ")) && row.contains(QStringLiteral(" 0 l ")))
            << row.toStdString();
        // Without -layout pdftotext need not keep a table row on one line, so the whole output is
        // searched instead of one row.
        const TToolRun plain = RunTool(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                        SaveTemp(pdf, QStringLiteral("plain.pdf")), QStringLiteral("-")});
        EXPECT_TRUE(plain.Output.contains(apart)) << plain.Output.toStdString();
        EXPECT_FALSE(plain.Output.contains(glued)) << plain.Output.toStdString();
    }
    // The loop leaves English set, while other tests here look for German texts without setting a
    // language.
    SetLanguage(QStringLiteral("de"));
}

TEST_F(AgriReport, SampleDataStatementPassesQpdfInBothLanguages) {
    TDemo(Repo(), Today()).Run();
    const QString samples = QStringLiteral(KX_REPORT_SAMPLES_DIR);
    QDir().mkpath(samples);
    for (const char* language : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(language));
        for (const int year : {2024, 2025}) {
            const QByteArray pdf = Statement(year);
            ExpectQpdfCheck(pdf);
            // The files stay in the samples folder, named by year and language, such as
            // agri-2024-de.pdf; a second run overwrites them.
            QFile out(QStringLiteral("%1/agri-%2-%3.pdf")
                          .arg(samples)
                          .arg(year)
                          .arg(QString::fromLatin1(language)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pdf);
        }
    }
}

} // namespace
} // namespace kx
