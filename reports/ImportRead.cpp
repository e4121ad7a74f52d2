// Import files: decoding, delimiter detection, tokenizing and the document of sections and rows.
#include "core/Lang.h"
#include "core/Text.h"
#include "reports/Import.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

namespace kx {

namespace {

// Windows-1252 for 0x80..0x9F; the five bytes the code page leaves open keep their own code.
constexpr char16_t KCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b <= 0x9F ? KCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString DecodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool IsBlank(QStringView text) {
    return text.trimmed().isEmpty();
}

// Trims characters up to U+0020 at both ends, as the tokenizer's unquoted cells are trimmed.
QString TrimControl(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

QString ColumnName(int number) {
    return Tr("Spalte %d").replace(QStringLiteral("%d"), QString::number(number));
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int follow;
        if (b < 0x80)
            follow = 0;
        else if ((b & 0xE0) == 0xC0)
            follow = 1;
        else if ((b & 0xF0) == 0xE0)
            follow = 2;
        else if ((b & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        if (follow > n - i - 1)
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

QString DecodeImportBytes(QByteArrayView bytes, QString& encodingName) {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        encodingName = QStringLiteral("UTF-8 (BOM)");
        return DecodeWith(QStringConverter::Utf8, bytes.sliced(3));
    }
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        encodingName = QStringLiteral("UTF-16");
        return DecodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
    }
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        encodingName = QStringLiteral("UTF-16");
        return DecodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
    }
    if (IsValidUtf8(bytes)) {
        encodingName = QStringLiteral("UTF-8");
        return DecodeWith(QStringConverter::Utf8, bytes);
    }
    encodingName = QStringLiteral("Windows-1252");
    return DecodeCp1252(bytes);
}

bool IsSectionLine(const QString& line) {
    QStringView rest(line);
    qsizetype i = 0;
    while (i < rest.size() && rest[i].isSpace())
        ++i;
    rest = rest.sliced(i);
    if (rest.startsWith(u'"'))
        rest = rest.sliced(1);
    return rest.startsWith(u"##");
}

namespace {

// The delimiter by the first maxLines lines that are neither blank nor section lines; counted tells how
// many such lines the text had (at most maxLines).
QChar DetectDelimiterIn(const QString& text, size_t maxLines, size_t& counted) {
    static constexpr char16_t KCandidates[3] = {u';', u'\t', u','};
    std::vector<std::array<int, 3>> counts;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n && counts.size() < maxLines) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(start, end - start);
        if (!IsBlank(line) && !IsSectionLine(line)) {
            std::array<int, 3> row{};
            bool inQuotes = false;
            for (QChar c : line) {
                if (c == u'"')
                    inQuotes = !inQuotes;
                else if (!inQuotes)
                    for (int k = 0; k < 3; ++k)
                        row[k] += c == KCandidates[k];
            }
            counts.push_back(row);
        }
        if (end >= n)
            break;
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
    counted = counts.size();
    if (counts.empty())
        return u';';
    int best = -1;
    long bestScore = -1;
    for (int k = 0; k < 3; ++k) {
        const int first = counts.front()[k];
        if (first <= 0)
            continue;
        int consistency = 0;
        for (const auto& row : counts)
            consistency += row[k] == first;
        const long score = long(consistency) * 1000 + first;
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    return best < 0 ? QChar(u';') : QChar(KCandidates[best]);
}

} // namespace

QChar DetectDelimiter(const QString& text) {
    size_t counted = 0;
    return DetectDelimiterIn(text, KDelimiterLines, counted);
}

TImportTokenizer::TImportTokenizer(QChar delimiter) : FDelimiter(delimiter) {}

void TImportTokenizer::EndCell() {
    FCells.append(FWasQuoted ? FCell : TrimControl(FCell));
    FCell.clear();
    FWasQuoted = false;
}

void TImportTokenizer::EndRecord() {
    EndCell();
    for (const QString& c : FCells)
        if (!IsBlank(c)) {
            FRecords.push_back({FRecordLine, FCells});
            break;
        }
    FCells.clear();
}

void TImportTokenizer::Feed(QStringView text) {
    for (const QChar c : text) {
        if (FFirst) {
            FFirst = false;
            if (c == QChar(0xFEFF))
                continue;
        }
        // A CR directly followed by LF is one break, also when a piece ends between them.
        if (FAfterCr) {
            FAfterCr = false;
            if (c == u'\n')
                continue;
        }
        if (FInQuotes) {
            if (FQuoteSeen) {
                FQuoteSeen = false;
                if (c == u'"') {
                    FCell += u'"';
                    continue;
                }
                FInQuotes = false; // the quote closed the cell; c is read outside it
            } else if (c == u'"') {
                FQuoteSeen = true;
                continue;
            } else if (c == u'\r' || c == u'\n') {
                FCell += u'\n';
                ++FLine;
                FAfterCr = c == u'\r';
                continue;
            } else {
                FCell += c;
                continue;
            }
        }
        if (c == u'"' && IsBlank(FCell)) {
            FCell.clear();
            FInQuotes = FWasQuoted = true;
        } else if (c == FDelimiter) {
            EndCell();
        } else if (c == u'\r' || c == u'\n') {
            EndRecord();
            ++FLine;
            FRecordLine = FLine;
            FAfterCr = c == u'\r';
        } else {
            FCell += c;
        }
    }
}

std::vector<TRawRecord> TImportTokenizer::Finish() {
    if (FQuoteSeen)
        FInQuotes = false;
    if (!FCell.isEmpty() || !FCells.isEmpty() || FWasQuoted)
        EndRecord();
    return std::move(FRecords);
}

std::vector<TRawRecord> TokenizeImportText(const QString& text, QChar delimiter) {
    TImportTokenizer tokenizer(delimiter);
    tokenizer.Feed(text);
    return tokenizer.Finish();
}

bool LooksLikeHeader(const QStringList& cells) {
    bool value = false;
    for (const QString& cell : cells) {
        if (MatchHeader(cell) != ifNone)
            return true;
        const QString t = cell.trimmed();
        if (!t.isEmpty() && (IsDateLike(t) || IsNumberLike(t)))
            value = true;
    }
    return !value;
}

void VoteDecimalSeparator(const QString& cell, int& commaVotes, int& dotVotes) {
    if (IsDateLike(cell))
        return;
    QString kept;
    for (QChar c : cell.trimmed()) {
        if (c == u'+' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))
            kept += c;
        else if (c.isLetter() || c == u'/' || c == u':')
            return;
    }
    if (kept.isEmpty() || !(kept.back() >= u'0' && kept.back() <= u'9'))
        return;
    const qsizetype commas = kept.count(u','), dots = kept.count(u'.');
    const qsizetype lastComma = kept.lastIndexOf(u','), lastDot = kept.lastIndexOf(u'.');
    const qsizetype len = kept.size();
    if (commas > 0 && dots > 0)
        (lastComma > lastDot ? commaVotes : dotVotes) += 1;
    else if (commas == 1)
        commaVotes += len - lastComma - 1 != 3; // not a thousands group
    else if (dots == 1)
        dotVotes += len - lastDot - 1 != 3;
    else if (dots >= 2)
        commaVotes += 1;
    else if (commas >= 2)
        dotVotes += 1;
}

int TKXImportDoc::RowCount() const {
    int count = 0;
    for (const TKXImportSection& s : FSections)
        count += int(s.Rows.size());
    return count;
}

std::unique_ptr<TKXImportDoc> ParseImportText(const QString& text, const QString& fileName) {
    const QChar delimiter = DetectDelimiter(text);
    return BuildImportDoc(TokenizeImportText(text, delimiter), delimiter, fileName);
}

std::unique_ptr<TKXImportDoc> BuildImportDoc(std::vector<TRawRecord> records, QChar delimiter,
                                             const QString& fileName) {
    auto doc = std::make_unique<TKXImportDoc>();
    doc->FileName = fileName;
    doc->Encoding = QStringLiteral("UTF-8");
    doc->Delimiter = delimiter;

    enum class TMode { Table, Vehicle, Categories, Ignored };
    TMode mode = TMode::Table;
    TKXImportSection* current = nullptr;
    bool expectHeader = true;
    auto& sections = doc->Sections();
    for (TRawRecord& record : records) {
        const QString first = record.Cells.isEmpty() ? QString() : record.Cells.front().trimmed();
        if (first.startsWith(u"##")) {
            const QString name = first.mid(2).trimmed();
            current = nullptr;
            expectHeader = true;
            if (SameAscii(name, u"Vehicle"))
                mode = TMode::Vehicle;
            else if (SameAscii(name, u"CostCategories"))
                mode = TMode::Categories;
            else if (SameAscii(name, u"Log") || SameAscii(name, u"Costs")) {
                mode = TMode::Table;
                sections.emplace_back().Name = name;
                current = &sections.back();
            } else
                mode = TMode::Ignored;
            continue;
        }
        if (mode != TMode::Table) {
            if (expectHeader)
                expectHeader = false;
            else if (mode == TMode::Vehicle && doc->VehicleName.isEmpty() && !record.Cells.isEmpty())
                doc->VehicleName = first;
            else if (mode == TMode::Categories && record.Cells.size() >= 2)
                doc->CostCategories().insert(first, record.Cells[1].trimmed());
            continue;
        }
        if (!current) {
            sections.emplace_back();
            current = &sections.back();
        }
        if (expectHeader) {
            expectHeader = false;
            current->HasHeader = LooksLikeHeader(record.Cells);
            if (current->HasHeader) {
                for (const QString& cell : record.Cells)
                    current->Header.append(cell.trimmed());
                continue;
            }
        }
        while (current->Header.size() < record.Cells.size())
            current->Header.append(ColumnName(int(current->Header.size()) + 1));
        current->Rows.push_back(std::move(record.Cells));
        current->Lines.push_back(record.Line);
    }

    int commaVotes = 0, dotVotes = 0;
    for (const TKXImportSection& s : sections)
        for (const QStringList& row : s.Rows)
            for (const QString& cell : row)
                VoteDecimalSeparator(cell, commaVotes, dotVotes);
    doc->DecimalSep = commaVotes > dotVotes || (commaVotes == dotVotes && doc->Delimiter != u',')
                          ? QChar(u',')
                          : QChar(u'.');
    doc->DetectedSource = DetectImportSource(*doc);
    doc->ApplyTemplate(doc->DetectedSource);
    return doc;
}

namespace {

constexpr qint64 KPieceBytes = 1024 * 1024;
// The start of the file held back for the delimiter: room for its lines at full length; a start of
// blank lines beyond it is not waited for.
constexpr qsizetype KHeadLimit = (KDelimiterLines + 2) * KMaxImportLine;

QString Cp1252Name() {
    return QStringLiteral("Windows-1252");
}

// Where a pass over the file reports how far it has read: the share of the bytes read so far, mapped
// into from..to.
struct TReadProgress {
    const TKXImportProgress* Progress = nullptr;
    double From = 0;
    double To = 1;
};

// Reads the file piece by piece; a read error raises EKXImport.
class TPieceReader {
public:
    explicit TPieceReader(QFile& file, TReadProgress progress = {}) : FFile(file), FProgress(progress) {}
    // The next piece; empty at the end of the file.
    QByteArray Next() {
        QByteArray piece = FFile.read(KPieceBytes);
        if (FFile.error() != QFileDevice::NoError)
            throw EKXImport(QString::fromUtf8(KReadFailed), {FFile.errorString()});
        if (FProgress.Progress && *FProgress.Progress && FFile.size() > 0)
            (*FProgress.Progress)(FProgress.From + (FProgress.To - FProgress.From) * double(FFile.pos()) /
                                                       double(FFile.size()));
        return piece;
    }

private:
    QFile& FFile;
    TReadProgress FProgress;
};

// The length of a UTF-8 sequence that starts with lead; 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Where the bytes stop holding whole sequences: an incomplete sequence at the end waits for the next
// piece.
qsizetype WholeSequences(const QByteArray& bytes) {
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const int length = SequenceLength(b);
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

// The whole file is UTF-8 by structure, checked piece by piece.
bool FileIsUtf8(TPieceReader reader) {
    QByteArray carry;
    for (QByteArray piece = reader.Next(); !piece.isEmpty(); piece = reader.Next()) {
        carry += piece;
        const qsizetype whole = WholeSequences(carry);
        if (!IsValidUtf8(QByteArrayView(carry).first(whole)))
            return false;
        carry.remove(0, whole);
    }
    return IsValidUtf8(carry);
}

// Decodes the file's pieces in the encoding the first pass found, refusing a line over the limit.
class TPieceDecoder {
public:
    TPieceDecoder(QStringConverter::Encoding encoding, bool cp1252, qsizetype skip)
        : FDecoder(encoding), FCp1252(cp1252), FSkip(skip) {}

    QString Decode(QByteArray piece) {
        if (FSkip > 0) {
            piece.remove(0, FSkip);
            FSkip = 0;
        }
        QString text = FCp1252 ? DecodeCp1252(piece) : FDecoder.decode(piece);
        CheckLines(text);
        return text;
    }
    QString Finish() {
        QString rest = FCp1252 ? QString() : FDecoder.decode(QByteArrayView());
        CheckLines(rest);
        return rest;
    }

private:
    void CheckLines(QStringView text) {
        for (const QChar c : text) {
            FLineLength = c == u'\r' || c == u'\n' ? 0 : FLineLength + 1;
            if (FLineLength > KMaxImportLine)
                throw EKXImport(QString::fromUtf8(KLineTooLong));
        }
    }

    QStringDecoder FDecoder;
    bool FCp1252;
    qsizetype FSkip;
    qsizetype FLineLength = 0;
};

} // namespace

std::unique_ptr<TKXImportDoc> LoadImportFile(const QString& fileName, const TKXImportProgress& progress) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EKXImport(QString::fromUtf8(KReadFailed), {file.errorString()});
    if (file.size() > KMaxImportBytes)
        throw EKXImport(QString::fromUtf8(KFileTooLarge));

    // First pass: the encoding, by byte-order mark or by the structure of the whole file.
    const QByteArray start = file.peek(3);
    const auto at = [&](qsizetype i) { return i < start.size() ? static_cast<unsigned char>(start[i]) : 0u; };
    QString encodingName;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    bool cp1252 = false;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        encodingName = QStringLiteral("UTF-8 (BOM)");
        skip = 3;
    } else if (at(0) == 0xFF && at(1) == 0xFE) {
        encodingName = QStringLiteral("UTF-16");
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (at(0) == 0xFE && at(1) == 0xFF) {
        encodingName = QStringLiteral("UTF-16");
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (FileIsUtf8(TPieceReader(file, {&progress, 0, 0.3}))) {
        encodingName = QStringLiteral("UTF-8");
    } else {
        encodingName = Cp1252Name();
        cp1252 = true;
    }
    if (!file.seek(0))
        throw EKXImport(QString::fromUtf8(KReadFailed), {file.errorString()});

    // Second pass: decoded piece by piece into the tokenizer; the delimiter is chosen on the first
    // lines, which are held back until there are enough of them.
    TPieceReader reader(file, {&progress, skip > 0 ? 0 : 0.3, 0.9});
    TPieceDecoder decoder(encoding, cp1252, skip);
    QString head;
    std::optional<TImportTokenizer> tokenizer;
    QChar delimiter;
    const auto take = [&](const QString& text, bool last) {
        if (tokenizer) {
            tokenizer->Feed(text);
            return;
        }
        head += text;
        size_t counted = 0;
        DetectDelimiterIn(head, KDelimiterLines + 1, counted);
        if (counted <= KDelimiterLines && !last && head.size() < KHeadLimit)
            return;
        delimiter = DetectDelimiterIn(head, KDelimiterLines, counted);
        tokenizer.emplace(delimiter);
        tokenizer->Feed(head);
        head.clear();
    };
    for (QByteArray piece = reader.Next(); !piece.isEmpty(); piece = reader.Next())
        take(decoder.Decode(std::move(piece)), false);
    take(decoder.Finish(), true);
    auto doc = BuildImportDoc(tokenizer->Finish(), delimiter, fileName);
    doc->Encoding = encodingName;
    return doc;
}

} // namespace kx
