// The report files: names and their transliteration, the reports folder, the one write that replaces
// a file only when complete and keeps it private, and the short texts the reports share.
#include "reports/Reports.h"

#include "tests/reports/ReportFixture.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace kx {
namespace {

using namespace kx::test;

TEST(ReportFiles, SafeReportNameKeepsSpellsOutAndJoins) {
    // Umlauts and ß are spelled out, while a run of other characters becomes one hyphen: " ("
    // gives "-". Such runs vanish at the ends, so "Škoda" loses its first letter. Slashes turn
    // into hyphens, so a name cannot lead to another folder. Hyphens already in the name stay, a
    // dot at the end goes, and a name with nothing left becomes "Bericht".
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"Fahrzeugakte", "Fahrzeugakte"},
        {"Traktor Fendt 724 Vario (Hof)", "Traktor-Fendt-724-Vario-Hof"},
        {"Agri diesel statement", "Agri-diesel-statement"},
        {"Übergröße!", "Uebergroesse"},
        {"Mähwerk", "Maehwerk"},
        {"Škoda", "koda"},
        {"–", "Bericht"},
        {"★", "Bericht"},
        {"a--b", "a--b"},
        {"Golf 7.", "Golf-7"},
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"", "Bericht"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(SafeReportName(QString::fromUtf8(row.in)), QString::fromUtf8(row.out));
    }
}

// Only the leading word follows the language. The vehicle name and the ISO date are the same in
// both, and the agricultural statement has the year it covers before the day it was made.
TEST(ReportFiles, FileNamesFollowTheLanguage) {
    const TDate day = EncodeDate(2025, 3, 14);
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(VehicleReportFileName(QStringLiteral("Traktor 1"), day),
              "Fahrzeugakte_Traktor-1_2025-03-14.pdf");
    // A name without a usable character still gives a complete file name, through the fallback of
    // SafeReportName.
    EXPECT_EQ(VehicleReportFileName(QStringLiteral("★"), day), "Fahrzeugakte_Bericht_2025-03-14.pdf");
    EXPECT_EQ(AgriReportFileName(2024, day), "Agrardiesel-Nachweis_2024_2025-03-14.pdf");
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(VehicleReportFileName(QStringLiteral("Traktor 1"), day),
              "Vehicle-file_Traktor-1_2025-03-14.pdf");
    EXPECT_EQ(AgriReportFileName(2024, day), "Agri-diesel-statement_2024_2025-03-14.pdf");
    // The language outlives the test, so it is set back for those that run after it.
    SetLanguage(QStringLiteral("de"));
}

TEST(ReportFiles, SharedTexts) {
    SetLanguage(QStringLiteral("de"));
    // The blank and the null string are left out together with their separators, so no "A ·  · B"
    // appears.
    EXPECT_EQ(JoinNonBlank({QStringLiteral("A"), QStringLiteral(" "), QString(), QStringLiteral("B")}),
              "A · B");
    EXPECT_EQ(JoinNonBlank({}), "");
    // Rates show at least two decimals and at most five: 0.2 is filled up to "0,20", and
    // 0.153428571 is rounded to "0,15343".
    EXPECT_EQ(RateText(0.2148), "0,2148");
    EXPECT_EQ(RateText(0.12888), "0,12888");
    EXPECT_EQ(RateText(0.2), "0,20");
    EXPECT_EQ(RateText(0.153428571), "0,15343");
    // 110.5 kW divided by 0.7355 is 150.2, shown as whole PS. A power of zero counts as not given
    // and yields an empty text.
    EXPECT_EQ(PowerText(110.5), "110,5 kW · 150 PS");
    EXPECT_EQ(PowerText(0), "");
    EXPECT_EQ(TextBeforeDash(QStringLiteral("T1 – Zugmaschine (radgetrieben)")), "T1");
    EXPECT_EQ(TextBeforeDash(QStringLiteral("M1")), "M1");
    // The year comes from the date passed in, and KNoDate at both ends leaves the log without
    // bounds.
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(EncodeDate(2025, 3, 14));
    EXPECT_EQ(options.Year, 2025);
    EXPECT_EQ(options.Today, EncodeDate(2025, 3, 14));
    EXPECT_EQ(options.LogFrom, KNoDate);
    EXPECT_EQ(options.LogTo, KNoDate);
    EXPECT_TRUE(options.IncludePhoto);
    EXPECT_TRUE(options.LogoFile.isEmpty());
}

class ReportWrite : public TReportTest {};

TEST_F(ReportWrite, ReplacesTheEarlierFileAndKeepsItPrivate) {
    const QString dir = ReportsDir();
    // The folder is already there when ReportsDir returns, so callers can write into it without
    // creating it.
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(QFileInfo(dir).fileName(), "Berichte");
    const QString path = dir + QStringLiteral("/a.pdf");
    WriteReportFile(path, [](QIODevice& out) { out.write("first"); });
    WriteReportFile(path, [](QIODevice& out) { out.write("second"); });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask keeps only the permission bits. Just the owner may read and write the file and,
    // below, enter the folder; the replaced file must not fall back to wider rights.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.pdf")});
}

TEST_F(ReportWrite, AFailingRunLeavesNoFileAndTheEarlierOneUnchanged) {
    const QString path = ReportsDir() + QStringLiteral("/a.pdf");
    // No earlier file exists at this point, so a failure must not leave even an empty one under
    // the name.
    EXPECT_THROW(WriteReportFile(path, [](QIODevice&) { throw EKXReport(QStringLiteral("kaputt")); }),
                 EKXReport);
    EXPECT_FALSE(QFileInfo::exists(path));
    WriteReportFile(path, [](QIODevice& out) { out.write("earlier"); });
    EXPECT_THROW(WriteReportFile(path,
                                 [](QIODevice& out) {
                                     // Bytes have already been written when the error comes. They
                                     // must not reach the file under its final name.
                                     out.write("half");
                                     throw EKXReport(QStringLiteral("kaputt"));
                                 }),
                 EKXReport);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier");
    EXPECT_EQ(QDir(ReportsDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.pdf")});
}

TEST_F(ReportWrite, AFullDiskRaisesTheReportErrorAndKeepsTheEarlierFile) {
    const QString path = ReportsDir() + QStringLiteral("/a.pdf");
    WriteReportFile(path, [](QIODevice& out) { out.write("earlier"); });
    try {
        // Set after the earlier file was written and gone again before the handler runs, since
        // leaving the try block destroys it.
        const TFileSizeLimit limit(4096);
        // The callback ignores the result of write, so WriteReportFile has to notice by itself
        // that 64 KiB did not fit into 4096 bytes.
        WriteReportFile(path, [](QIODevice& out) { out.write(QByteArray(64 * 1024, 'x')); });
        ADD_FAILURE() << "no error";
    } catch (const EKXReport& e) {
        // Only the start is compared, because the reason given after the colon depends on the
        // system.
        EXPECT_TRUE(UserMessageOf(e).startsWith("Die PDF-Datei konnte nicht geschrieben werden: "));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier");
    EXPECT_EQ(QDir(ReportsDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.pdf")});
}

TEST_F(ReportWrite, SecondExportOfTheDayReplacesTheFirst) {
    const TKXVehicle v = AddVehicle(QStringLiteral("Traktor 1"));
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(Today());
    const QString first = CreateVehicleReportFile(Repo(), Catalog(), v.Id, options);
    EXPECT_EQ(first, ReportsDir() + QStringLiteral("/Fahrzeugakte_Traktor-1_2025-03-14.pdf"));
    // Added between the two exports, so the entry count found at the end can only come from the
    // second one.
    AddRefuel(v.Id, EncodeDate(2025, 3, 1), 40, 70, 1000);
    const QString second = CreateVehicleReportFile(Repo(), Catalog(), v.Id, options);
    EXPECT_EQ(second, first);
    EXPECT_EQ(QDir(ReportsDir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(AllText(file.readAll()).contains("1 Einträge"));
}

// A name of 300 characters is cut so that the file and the safe save's temporary file beside it fit
// the file system; the second file of the day replaces the first under the same name.
TEST_F(ReportWrite, LongVehicleNameIsWrittenTwiceOnTheSameDay) {
    const TKXVehicle v = AddVehicle(QString(300, u'L'));
    const TKXVehicleReportOptions options = TKXVehicleReportOptions::Defaults(Today());
    const QString first = CreateVehicleReportFile(Repo(), Catalog(), v.Id, options);
    const QString second = CreateVehicleReportFile(Repo(), Catalog(), v.Id, options);
    EXPECT_EQ(second, first);
    const QString file = QFileInfo(second).fileName();
    // The fixed parts take 13 and 15 bytes, so the full 300 letters would make 328. The limit of
    // 240 leaves room for at most 212, and at least 150 must survive.
    EXPECT_TRUE(file.startsWith(QStringLiteral("Fahrzeugakte_") + QString(150, u'L'))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("_2025-03-14.pdf"))) << file.toStdString();
    EXPECT_LE(file.toUtf8().size(), 240);
    EXPECT_EQ(QDir(ReportsDir()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    QFile pdf(second);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    ExpectQpdfCheck(bytes);
    // The cut applies to the file name. Inside the document a run of 40 letters is enough, so the
    // check does not depend on how the long name is laid out.
    EXPECT_TRUE(AllText(bytes).contains(QString(40, u'L')));
}

TEST_F(ReportWrite, MissingOrDeletedVehicleWritesNothing) {
    TKXVehicle v = AddVehicle(QStringLiteral("Weg"));
    Repo().DeleteVehicle(v.Id);
    // An id that never existed and one that was deleted must give the same message. The local copy
    // of the vehicle still holds its id after the deletion.
    for (const QString& id : {QStringLiteral("unknown"), v.Id}) {
        SCOPED_TRACE(id.toStdString());
        try {
            CreateVehicleReportFile(Repo(), Catalog(), id, TKXVehicleReportOptions::Defaults(Today()));
            ADD_FAILURE() << "no error";
        } catch (const EKXReport& e) {
            EXPECT_EQ(UserMessageOf(e), "Fahrzeug nicht gefunden");
        }
    }
    EXPECT_TRUE(QDir(ReportsDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace kx
