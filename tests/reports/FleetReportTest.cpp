// The fleet report read back with pdftotext: file names, the chart's axis steps, the key-figure hints,
// the legend that wraps after four entries, the sections left out or showing their empty texts, and
// qpdf's check of the report of the sample data.
#include "reports/FleetReport.h"

#include "logic/Demo.h"
#include "tests/reports/ReportFixture.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kx {
namespace {

using namespace kx::test;

// Reports are rendered into memory and read back as text or words, so most tests here leave no
// file of their own behind.
class FleetReport : public TReportTest {
protected:
    // Each call renders afresh from the repository, so a test can add entries or switch the
    // language between two calls. The day of the report is the fixture's Today(), which keeps
    // dates and idle times stable.
    QByteArray Report(int year) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        RunFleetReport(Repo(), &Catalog(), year, buffer, Today());
        return bytes;
    }
    void Cost(const QString& vehicleId, TDate date, double amount) {
        TKXEntry e = MakeEntry(vehicleId, ekCost, date, amount, QStringLiteral("Steuer"));
        e.CategoryId = QStringLiteral("cost.tax");
        Repo().SaveEntry(e);
    }
    // Returns the first line that holds the needle, or an empty string. Callers use the empty
    // result to tell that a text appears nowhere in the report.
    static QString LineWith(const QString& text, const QString& needle) {
        for (const QString& line : text.split(u'\n'))
            if (line.contains(needle))
                return line;
        return {};
    }
};

TEST_F(FleetReport, FileNamesInBothLanguages) {
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(FleetReportFileName(2024, EncodeDate(2024, 3, 15)), "Fuhrpark-Bericht_2024_2024-03-15.pdf");
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(FleetReportFileName(2024, EncodeDate(2024, 3, 15)), "Fleet-report_2024_2024-03-15.pdf");
    // Still in English here. The first year in the name is the reported one, the date is the day
    // of creation, so a 2024 report made on 14 March 2025 carries both.
    const QString path = CreateFleetReportFile(Repo(), Catalog(), 2024, Today());
    EXPECT_EQ(path, ReportsDir() + QStringLiteral("/Fleet-report_2024_2025-03-14.pdf"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(FleetReport, ChartAxisSteps) {
    struct Row {
        double max, step;
        int steps;
    } rows[] = {{2340, 500, 5}, {90, 20, 5}, {45, 10, 5}, {81, 20, 5}, {100000, 20000, 5}, {3, 0.5, 6}};
    // The steps must reach the maximum: 2340 needs five of 500, ending at 2500, and 81 needs five
    // of 20, since four end at 80. A maximum that falls on a step gets no extra one: 100000 is
    // exactly five of 20000, and 3 is six of 0.5.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.max);
        const TKXChartAxis axis = FleetChartAxis(row.max);
        EXPECT_DOUBLE_EQ(axis.Step, row.step);
        EXPECT_EQ(axis.Steps, row.steps);
    }
}

TEST_F(FleetReport, EmptyYearShowsItsEmptyTextsAndLeavesSectionsOut) {
    QString text = AllText(Report(2024));
    for (const char* shown :
         {"FUHRPARK-BERICHT", "Fuhrpark 2024", "0 Fahrzeuge", "Kennzahlen 2024", "alles im grünen Bereich",
          "Kosten je Fahrzeug 2024", "Keine Fahrzeuge.", "Kosten je Monat 2024",
          "In diesem Jahr keine Kosten.", "Energie nach Art 2024", "Keine Tankungen oder Ladungen im Jahr.",
          "Fristen im Fuhrpark", "Keine offenen Fristen."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // These sections have no empty text; with nothing to show, their headings must be missing too.
    for (const char* left : {"Kosten je Fahrzeuggruppe", "Kosten je Einheit", "Ruhende Fahrzeuge",
                             "Aufteilung der Kosten", "ggü. Vorjahr"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(left))) << left;

    const TKXVehicle car = AddVehicle(QStringLiteral("Golf"));
    // The trailer has no counter and gets no entry, so it must appear in the group without a
    // counter at 0,00 € and among the idle vehicles. The tax cost belongs to the car alone.
    AddVehicle(QStringLiteral("Anhänger"), ckNone, QStringLiteral("vt.trailer"));
    Cost(car.Id, EncodeDate(2024, 3, 1), 100);
    text = AllText(Report(2024));
    EXPECT_TRUE(text.contains("2 Fahrzeuge"));
    EXPECT_TRUE(text.contains("Kosten je Fahrzeuggruppe 2024"));
    EXPECT_TRUE(text.contains("Fahrzeuge mit Kilometerzähler"));
    EXPECT_TRUE(text.contains("Ohne Zähler (nur Kosten): 1 Fahrzeug, 0,00 €"));
    EXPECT_TRUE(text.contains("Ruhende Fahrzeuge"));
    EXPECT_TRUE(text.contains("noch keine Einträge"));
    EXPECT_TRUE(LineWith(text, "Mär").contains("Apr")); // all twelve months are named under the chart
}

// The energy table's count column counts refuels; once charges are among its lines it heads "Anzahl".
TEST_F(FleetReport, EnergyCountColumnNamesChargesToo) {
    // One refuel and no charge at first, so the column must keep its narrower heading in both
    // languages.
    const TKXVehicle car = AddVehicle(QStringLiteral("Golf"));
    AddRefuel(car.Id, EncodeDate(2024, 3, 1), 40, 68, 10000);
    const struct {
        const char* lang;
        const char* refuels;
        const char* count;
    } rows[] = {{"de", "Tankungen", "Anzahl"}, {"en", "Refuels", "Count"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        EXPECT_FALSE(LineWith(AllText(Report(2024)), QString::fromLatin1(row.refuels)).isEmpty());
    }
    // A single charge in the same year is enough to change the heading. The old word is then
    // searched for in the whole report, so no other section may use it either.
    AddRefuel(car.Id, EncodeDate(2024, 3, 10), 22.5, 9, 10150, QStringLiteral("energy.ac"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        const QString text = AllText(Report(2024));
        EXPECT_FALSE(LineWith(text, QString::fromLatin1(row.count)).isEmpty()) << text.toStdString();
        EXPECT_TRUE(LineWith(text, QString::fromLatin1(row.refuels)).isEmpty()) << text.toStdString();
    }
    // The loop ends in English, and the language outlasts it.
    SetLanguage(QStringLiteral("de"));
}

// The total energy names the energy of each amount, in the names the energy table uses.
TEST_F(FleetReport, TotalEnergyNamesEachAmountsEnergy) {
    // Both amounts are in litres but of different energies. They must stay apart rather than be
    // added up to 927.8 l.
    const TKXVehicle diesel = AddVehicle(QStringLiteral("Passat"));
    AddRefuel(diesel.Id, EncodeDate(2024, 3, 1), 840.3, 1400, 10000);
    const TKXVehicle petrol = AddVehicle(QStringLiteral("Golf"));
    AddRefuel(petrol.Id, EncodeDate(2024, 3, 2), 87.5, 150, 5000, QStringLiteral("energy.e5"));
    const struct {
        const char* lang;
        const char* label;
        const char* amounts;
    } rows[] = {{"de", "Energie gesamt", "840,3 l Diesel · 87,5 l Benzin"},
                {"en", "Total energy", "840.3 l Diesel · 87.5 l Gasoline"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        const QString text = AllText(Report(2024));
        // Label and amounts are looked for separately, so they need not share a line in the
        // extracted text.
        EXPECT_FALSE(LineWith(text, QString::fromUtf8(row.label)).isEmpty()) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.amounts))) << text.toStdString();
    }
    SetLanguage(QStringLiteral("de"));
}

// The month chart's axis figures end on one edge, "0 €" with its wider blank among them.
TEST_F(FleetReport, MonthChartAxisFiguresEndOnOneEdge) {
    const TKXVehicle car = AddVehicle(QStringLiteral("Golf"));
    // By the axis steps tested above, 2340 gives figures from 0 to 2500 in steps of 500, six in
    // all.
    Cost(car.Id, EncodeDate(2024, 2, 1), 2340);
    const QByteArray pdf = Report(2024);
    const std::vector<TPdfWord> words = Words(pdf);
    // Gives the first word that matches exactly, or the end of the list. Both results are checked
    // before the loop walks from one to the other, which needs the heading to come first in word
    // order.
    const auto named = [&](const char* text) {
        return std::find_if(words.begin(), words.end(),
                            [&](const TPdfWord& w) { return w.Text == QString::fromUtf8(text); });
    };
    // The axis stands between the chart's heading and its month names, left of the plot.
    const auto heading = named("Monat"), january = named("Jan");
    ASSERT_NE(heading, words.end());
    ASSERT_NE(january, words.end());
    std::vector<double> ends;
    bool zero = false;
    for (auto w = heading; w != january; ++w) {
        // Each figure is followed by its euro sign as a separate word, whose right edge is the
        // edge to compare. Signs ending beyond 88 lie outside the axis column and are skipped.
        if (w->Text != QString::fromUtf8("€") || w->XMax > 42 + 46)
            continue;
        ends.push_back(w->XMax);
        // The word before the sign is its figure. There is always one, because the walk starts at
        // the heading, which is not a euro sign.
        zero = zero || std::prev(w)->Text == QStringLiteral("0");
    }
    EXPECT_TRUE(zero);
    ASSERT_GE(ends.size(), 5u);
    for (const double end : ends)
        EXPECT_NEAR(end, ends.front(), 0.05);
}

TEST_F(FleetReport, KeyFigureHintsAndTheLegendWrapsAfterFourGroups) {
    // One vehicle per type makes seven groups, more than one legend line of four can hold.
    const char* types[] = {"vt.car",     "vt.motorcycle", "vt.van", "vt.trailer",
                           "vt.tractor", "vt.forklift",   "vt.boat"};
    double amount = 100;
    for (const char* type : types) {
        const TKXVehicle v = AddVehicle(QString::fromLatin1(type), ckKm, QString::fromLatin1(type));
        Cost(v.Id, EncodeDate(2024, 2, 1), amount);
        // The costs of 2024 add up to 910 and those of 2025 to 1022.84, a rise of 12.4 %, shown as
        // +12 %.
        Cost(v.Id, EncodeDate(2025, 2, 1), amount * 1.124);
        amount += 10;
    }
    const QString text = AllText(Report(2025));
    EXPECT_TRUE(text.contains("+12 % ggü. Vorjahr"));
    EXPECT_TRUE(text.contains("Stand 14.03.2025"));
    QStringList legend;
    // Keeps lines with a separator and a euro amount; the page footer has separators too and is
    // dropped by its word for page.
    for (const QString& line : text.split(u'\n'))
        if (line.count(QStringLiteral(" · ")) >= 1 && line.contains(QStringLiteral(" €")) &&
            !line.contains("Seite"))
            legend << line;
    int entries = 0, lines = 0;
    for (const QString& line : legend) {
        // An entry is counted where a separator stands between a name and a digit, so separators
        // between plain words don't count.
        const int count = int(line.count(QRegularExpression(QStringLiteral("\\S · \\d"))));
        if (count == 0)
            continue;
        EXPECT_LE(count, 4) << line.toStdString();
        entries += count;
        ++lines;
    }
    // Seven groups at no more than four a line need at least two lines. The lower bounds leave
    // room for other lines of the same shape.
    EXPECT_GE(entries, 7);
    EXPECT_GE(lines, 2);
}

TEST_F(FleetReport, SampleDataReportPassesQpdfInBothLanguages) {
    TDemo(Repo(), Today()).Run();
    const QString samples = QStringLiteral(KX_REPORT_SAMPLES_DIR);
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(samples);
    for (const char* language : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(language));
        const QByteArray pdf = Report(2024);
        ExpectQpdfCheck(pdf);
        const QStringList pages = PageTexts(pdf);
        // The header check below starts at the second page, so with a single page it would test
        // nothing.
        ASSERT_GE(pages.size(), 2);
        // The first page is left out. On each later one the first line of text must be the running
        // title in the language just set.
        for (int p = 1; p < pages.size(); ++p)
            EXPECT_TRUE(pages[p]
                            .trimmed()
                            .section(u'\n', 0, 0)
                            .contains(IsEnglish() ? "Fleet report 2024" : "Fuhrpark-Bericht 2024"));
        // One sample per language is kept, such as fleet-2024-de.pdf, and a later run overwrites
        // it.
        QFile out(QStringLiteral("%1/fleet-2024-%2.pdf").arg(samples).arg(QString::fromLatin1(language)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
    }
}

} // namespace
} // namespace kx
