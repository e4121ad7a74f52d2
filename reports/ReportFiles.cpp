// The reports folder, the file names of the reports, the one write of a report file, and the short texts
// the reports share.
#include "catalog/VehicleRules.h"
#include "core/FileNames.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "reports/Reports.h"
#include "reports/Texts.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <cmath>

namespace kx {

namespace {

// The PDF writer registers the pair of this message.
const char* const KFileWriteFailed = "Die PDF-Datei konnte nicht geschrieben werden: %1";

[[noreturn]] void ThrowFileWriteError(const QString& detail) {
    throw EKXReport(QString::fromUtf8(KFileWriteFailed), {detail});
}

} // namespace

TKXVehicleReportOptions TKXVehicleReportOptions::Defaults(TDate today) {
    TKXVehicleReportOptions options;
    options.Today = today;
    options.Year = YearOf(today);
    options.IncludePhoto = true;
    return options;
}

QString ReportsDir() {
    const QString dir = QDir(TKXPaths::DataDir()).filePath(QStringLiteral("Berichte"));
    MakePrivatePath(dir);
    return dir;
}

QString SafeReportName(const QString& text) {
    return FileNamePart(text, nfAscii, QStringLiteral("Bericht"));
}

QString VehicleReportFileName(const QString& vehicleName, TDate date) {
    return UserFileName({.Head = SafeReportName(Tr("Fahrzeugakte")) + u'_',
                         .Text = vehicleName,
                         .Tail = u'_' + DateToIso(date) + QStringLiteral(".pdf"),
                         .Form = nfAscii,
                         .Fallback = QStringLiteral("Bericht")});
}

QString AgriReportFileName(int year, TDate date) {
    return SafeReportName(Tr("Agrardiesel-Nachweis")) + u'_' + QString::number(year) + u'_' +
           DateToIso(date) + QStringLiteral(".pdf");
}

void WriteReportFile(const QString& fileName, const std::function<void(QIODevice&)>& writer) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writer(buffer);
    }
    // The report is complete in memory; the temporary file in the target's folder replaces the target
    // only once every byte is on disk, so a full disk never destroys an earlier report. It is made
    // private before the first byte goes in: a report holds the same data as the database.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileWriteError(file.errorString());
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        ThrowFileWriteError(error);
    }
    if (!file.commit())
        ThrowFileWriteError(file.errorString());
}

QString JoinNonBlank(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

QString RateText(double value) {
    int n = 5;
    while (n > 2) {
        const double scaled = value * std::pow(10.0, n - 1);
        if (std::fabs(scaled - std::nearbyint(scaled)) > 0.0000001)
            break;
        --n;
    }
    return FormatDecimal(n, value);
}

QString PowerText(double kw) {
    if (kw <= 0)
        return {};
    const bool whole = std::fabs(kw - std::trunc(kw)) < 1e-9;
    return FormatDecimal(whole ? 0 : 1, kw) + QStringLiteral(" kW · ") +
           FormatDecimal(0, std::nearbyint(KwToPs(kw))) + u' ' + Tr("PS");
}

QString TextBeforeDash(const QString& text) {
    const qsizetype at = text.indexOf(QStringLiteral(" – "));
    return at < 0 ? text : text.left(at);
}

void RegisterReportFileTexts() {
    static const char* const pairs[] = {
        "Fahrzeugakte", "Vehicle file", "Agrardiesel-Nachweis", "Agri diesel statement", "PS", "hp",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
