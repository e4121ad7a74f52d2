// The PDF 1.4 file writer and the page footer.
#include "reports/Pdf.h"

#include "core/Lang.h"
#include "core/Paths.h"
#include "reports/PdfShared.h"
#include "reports/Texts.h"

#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

namespace kx {

namespace {
// The German text is also the key of its translation, so throwing and registering share this
// constant. ReportFiles.cpp throws a copy of it and relies on the registration here, so both must
// change together.
const char* const KWriteFailed = "Die PDF-Datei konnte nicht geschrieben werden: %1";
} // namespace

void RegisterPdfWriterTexts() {
    RegisterErrorTexts({KWriteFailed, "The PDF file could not be written: %1"});
}

namespace {

[[noreturn]] void ThrowWriteError(const QString& detail) {
    throw EKXReport(QString::fromUtf8(KWriteFailed), {detail});
}

// Sequential output that counts its bytes from where the file starts, so offsets stay right in a device
// that already holds data. Text is gathered in a buffer; image data goes to the device as it is.
class TPdfOutput {
public:
    explicit TPdfOutput(QIODevice& device) : FDevice(device) { FBuffer.reserve(KFlushSize); }

    // Bytes still in the buffer count too: 65536 written and 100 waiting give 65636. The
    // cross-reference offsets rest on this.
    qint64 Position() const { return FWritten + qint64(FBuffer.size()); }

    TPdfOutput& operator<<(std::string_view text) {
        FBuffer.append(text);
        if (FBuffer.size() >= KFlushSize)
            Flush();
        return *this;
    }
    TPdfOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }
    // Callers cast counts to qint64, because a plain int would be ambiguous between this overload
    // and the one for char.
    TPdfOutput& operator<<(qint64 number) { return *this << std::string_view(std::to_string(number)); }

    void Bytes(const QByteArray& data) {
        // Text gathered earlier has to reach the device first, or image data would land ahead of
        // its own dictionary.
        Flush();
        Put(data.constData(), data.size());
    }

    void Flush() {
        Put(FBuffer.data(), qint64(FBuffer.size()));
        FBuffer.clear();
    }

private:
    static constexpr std::size_t KFlushSize = 1 << 16;

    void Put(const char* data, qint64 size) {
        if (size == 0)
            return;
        if (FDevice.write(data, size) != size)
            ThrowWriteError(FDevice.errorString());
        FWritten += size;
    }

    QIODevice& FDevice;
    std::string FBuffer;
    qint64 FWritten = 0;
};

// Fills the two "%d" of a page number format in order; "%%" is a percent sign. Any other text, other
// "%" sequences included, stays as it is, so a translated format can never misread its arguments.
QString FormatPageNumber(const QString& format, int page, int count) {
    QString out;
    const int values[2] = {page, count};
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            // For page 2 of 5, "Seite %d von %d" becomes "Seite 2 von 5". Once both values are
            // used, a further "%d" is copied as text, which also keeps the index inside values.
            if (format[i + 1] == u'd' && next < 2) {
                out += QString::number(values[next++]);
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// A literal string for printable ASCII, else UTF-16BE hex with a byte order mark.
std::string InfoString(const QString& s) {
    const bool printable = std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
    if (printable)
        return TKXPdf::PdfString(s);
    std::string out = "<FEFF";
    static const char KHex[] = "0123456789ABCDEF";
    // Each UTF-16 unit gives four hex digits, highest first: "Ü" (U+00DC) becomes <FEFF00DC>. A
    // character beyond U+FFFF comes out as its two surrogates.
    for (const QChar c : s)
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(KHex[(c.unicode() >> shift) & 0xF]);
    out.push_back('>');
    return out;
}

} // namespace

void TKXPdf::DrawFooter(int page, int count) {
    constexpr float KSize = 7.5f;
    const float right = KPageWidth - FMarginRight;
    // The text baseline lies 22 points inside the bottom margin, and the rule 10 points above it.
    const float y = KPageHeight - FMarginBottom + 22;
    Line(FMarginLeft, y - 10, right, y - 10, 0.5f, FFooterLineColor);
    float pw = 0;
    if (!FFooterPageFormat.isEmpty()) {
        const QString number = FormatPageNumber(FFooterPageFormat, page, count);
        Text(right, y, number, KSize, false, FFooterColor, paRight);
        // At least 50 points are reserved, so the brand does not shift between pages while the
        // number stays narrower than that.
        pw = std::max(TextWidth(number, KSize, false), 50.0f);
    }
    float bw = 0;
    if (!FFooterBrand.isEmpty()) {
        Text(pw > 0 ? right - pw - 16 : right, y, FFooterBrand, KSize, false, FFooterBrandColor, paRight);
        bw = TextWidth(FFooterBrand, KSize, false) + 16;
    }
    // The left text gets what remains. With a page number counted as 50 and no brand, that is the
    // content width less 74 and 16; the 74 are kept free even when no page number is drawn.
    if (!FFooterLeft.isEmpty())
        TextBox(FMarginLeft, y, ContentWidth() - std::max(pw, 74.0f) - 16 - bw, FFooterLeft, KSize, false,
                FFooterColor, paLeft);
}

// The footer is drawn into a builder of its own, so the stored pages never change by saving.
std::string TKXPdf::FooterContent(int page, int count) {
    std::string footer;
    std::string* const current = FCur;
    // Drawing is turned to the local string for one call. FCur has to be put back on the error
    // path as well, or it would point at a destroyed string.
    FCur = &footer;
    try {
        DrawFooter(page, count);
    } catch (...) {
        FCur = current;
        throw;
    }
    FCur = current;
    return footer;
}

// Writes the objects in ascending number order, then the table of their offsets. The numbers are
// worked out before the first byte, because the page tree and the images refer to objects that
// come later. A failed write throws EKXReport.
void TKXPdf::SaveToStream(QIODevice& device) {
    if (FPages.empty())
        NewPage();
    const int images = ImageCount();
    const int pages = PageCount();
    std::vector<int> maskObject(std::size_t(images), 0);
    int masks = 0;
    // Masks are numbered after the pages, and 0 means no mask. With 2 images, 3 pages and alpha in
    // the second image, the images are 6 and 7, the pages 8, 10 and 12, their contents 9, 11 and
    // 13, and the mask is 14, which is also the object total.
    for (int i = 0; i < images; ++i)
        if (ImageHasAlpha(i))
            maskObject[std::size_t(i)] = images + 6 + 2 * pages + masks++;
    const int objects = 5 + images + 2 * pages + masks;
    const auto pageObject = [&](int p) { return images + 6 + 2 * p; };

    TPdfOutput out(device);
    std::vector<qint64> offsets;
    offsets.reserve(std::size_t(objects));
    const auto beginObject = [&](int n) {
        // Numbers have to rise from call to call: a lower one would shrink the vector and lose
        // offsets already noted.
        offsets.resize(std::size_t(n), 0);
        offsets[std::size_t(n - 1)] = out.Position();
        out << qint64(n) << " 0 obj\n";
    };
    const auto stream = [&](const QByteArray& data) {
        // Closes the dictionary that the caller left open. The length counts the data alone, not
        // the line break before endstream.
        out << " /Length " << qint64(data.size()) << " >>\nstream\n";
        out.Bytes(data);
        out << "\nendstream\nendobj\n";
    };

    out << "%PDF-1.4\n" << std::string_view("%\xE2\xE3\xCF\xD3\n", 6);
    beginObject(1);
    out << "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    beginObject(2);
    out << "<< /Type /Pages /Kids [";
    for (int p = 0; p < pages; ++p)
        out << (p > 0 ? " " : "") << qint64(pageObject(p)) << " 0 R";
    out << "] /Count " << qint64(pages) << " >>\nendobj\n";
    beginObject(3);
    out << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n";
    beginObject(4);
    out << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n";

    beginObject(5);
    out << "<< /Producer " << InfoString(FProducer) << " /Creator " << InfoString(FCreator)
        << " /CreationDate (D:" << FCreationDate.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString()
        << ")";
    const std::pair<const char*, const QString*> optional[] = {
        {" /Title ", &FTitle}, {" /Author ", &FAuthor}, {" /Subject ", &FSubject}};
    for (const auto& [key, value] : optional)
        if (!value->isEmpty())
            out << key << InfoString(*value);
    out << " >>\nendobj\n";

    // One dictionary serves every page and lists all images, used there or not. Image index 0 is
    // /Im1 in object 6.
    std::string resources = "/Font << /F1 3 0 R /F2 4 0 R >>";
    if (images > 0) {
        resources += " /XObject <<";
        for (int i = 0; i < images; ++i)
            resources += " /Im" + std::to_string(i + 1) + ' ' + std::to_string(i + 6) + " 0 R";
        resources += " >>";
    }

    for (int i = 0; i < images; ++i) {
        const TKXJpegInfo& info = FImageInfos[std::size_t(i)];
        beginObject(i + 6);
        out << "<< /Type /XObject /Subtype /Image /Width " << qint64(info.Width) << " /Height "
            << qint64(info.Height) << " /ColorSpace "
            << (info.Components == 1   ? "/DeviceGray"
                : info.Components == 4 ? "/DeviceCMYK"
                                       : "/DeviceRGB")
            << " /BitsPerComponent " << qint64(info.Bits)
            << (FImageFlate[std::size_t(i)] ? " /Filter /FlateDecode" : " /Filter /DCTDecode");
        if (info.Components == 4 && info.Adobe) // Adobe's CMYK JPEGs hold inverted samples
            out << " /Decode [1 0 1 0 1 0 1 0]";
        if (maskObject[std::size_t(i)] > 0)
            out << " /SMask " << qint64(maskObject[std::size_t(i)]) << " 0 R";
        stream(FImages[std::size_t(i)]);
    }

    for (int p = 0; p < pages; ++p) {
        const std::string& own = FPages[std::size_t(p)];
        const std::string footer = FooterContent(p + 1, pages);
        beginObject(pageObject(p));
        out << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << Num(KPageWidth) << ' ' << Num(KPageHeight)
            << "] /Resources << " << resources << " >> /Contents " << qint64(pageObject(p) + 1)
            << " 0 R >>\nendobj\n";
        beginObject(pageObject(p) + 1);
        // The page and its footer form one stream, so the length is their sum, and the footer
        // paints over page content where they meet.
        out << "<< /Length " << qint64(own.size() + footer.size()) << " >>\nstream\n"
            << own << footer << "\nendstream\nendobj\n";
    }

    for (int i = 0; i < images; ++i) {
        if (maskObject[std::size_t(i)] == 0)
            continue;
        const TKXJpegInfo& info = FImageInfos[std::size_t(i)];
        beginObject(maskObject[std::size_t(i)]);
        // The mask takes its size from its image, so the alpha data must hold one 8-bit sample for
        // each pixel of that image, already deflated.
        out << "<< /Type /XObject /Subtype /Image /Width " << qint64(info.Width) << " /Height "
            << qint64(info.Height) << " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode";
        stream(FImageAlpha[std::size_t(i)]);
    }

    const qint64 xref = out.Position();
    out << "xref\n0 " << qint64(objects + 1) << "\n0000000000 65535 f \n";
    char entry[32];
    for (const qint64 offset : offsets) {
        // Readers find an entry by its number, so each must be exactly 20 bytes, line feed
        // included. Offset 1234 is written as 0000001234, followed by the generation 00000 and n.
        std::snprintf(entry, sizeof entry, "%.10lld 00000 n \n", static_cast<long long>(offset));
        out << std::string_view(entry, 20);
    }
    out << "trailer\n<< /Size " << qint64(objects + 1) << " /Root 1 0 R /Info 5 0 R >>\n";
    out << "startxref\n" << xref << "\n%%EOF\n";
    // The output does not flush on destruction; without this call the tail of the file, trailer
    // included, would stay in the buffer.
    out.Flush();
}

void TKXPdf::SaveToFile(const QString& fileName) {
    // QSaveFile writes a temporary file in the target's folder and renames it over the target on commit,
    // so a failed write (a full disk) never destroys an earlier report.
    QSaveFile file(fileName);
    if (!OpenPrivate(file, QIODevice::WriteOnly))
        ThrowWriteError(file.errorString());
    try {
        SaveToStream(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        ThrowWriteError(file.errorString());
}

} // namespace kx
