// Import files: decoding, delimiter detection, tokenizing and the document of sections and rows.
#include "core/Lang.h"
#include "core/Text.h"
#include "reports/Import.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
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
QStringView TrimControl(QStringView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.sliced(from, to - from);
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

TImportTokenizer::TImportTokenizer(QChar delimiter, TSink sink)
    : FDelimiter(delimiter), FSink(std::move(sink)) {}

void TImportTokenizer::EndCell() {
    QStringView cell(FCell);
    if (!FWasQuoted)
        cell = TrimControl(cell);
    // A string left from the last record is written over in place while nobody else holds it; one
    // still shared (a kept row, a value taken from it) detaches on the write and keeps its text.
    if (FCount < FCells.size()) {
        QString& slot = FCells[FCount];
        slot.resize(cell.size());
        std::copy(cell.begin(), cell.end(), slot.data());
    } else
        FCells.append(cell.toString());
    ++FCount;
    FCell.resize(0);
    FWasQuoted = false;
}

void TImportTokenizer::EndRecord() {
    EndCell();
    if (FCells.size() > FCount)
        FCells.resize(FCount);
    const bool blank =
        std::all_of(FCells.cbegin(), FCells.cend(), [](const QString& c) { return IsBlank(c); });
    if (!blank) {
        if (FSink)
            FSink(TRawRecordView{FRecordLine, FCells});
        else
            FRecords.push_back({FRecordLine, std::exchange(FCells, {})});
    }
    FCount = 0;
}

qsizetype TImportTokenizer::PlainRun(QStringView text, qsizetype from) const {
    const char16_t delimiter = FDelimiter.unicode();
    qsizetype i = from;
    if (FInQuotes) {
        while (i < text.size() && text[i] != u'"' && text[i] != u'\r' && text[i] != u'\n')
            ++i;
    } else {
        while (i < text.size() && text[i] != u'"' && text[i] != delimiter && text[i] != u'\r' &&
               text[i] != u'\n')
            ++i;
    }
    return i;
}

void TImportTokenizer::Feed(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Characters that mean nothing here go into the cell as one run.
        if (!FFirst && !FAfterCr && !FQuoteSeen) {
            const qsizetype end = PlainRun(text, i);
            if (end > i) {
                FCell.append(text.sliced(i, end - i));
                i = end;
                if (i == text.size())
                    break;
            }
        }
        const QChar c = text[i];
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
            FCell.resize(0);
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
    if (!FCell.isEmpty() || FCount > 0 || FWasQuoted)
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
    // What the vote needs of the cell's signs, digits and separators (the kept characters), counted
    // as they pass: this runs for every cell of the file.
    qsizetype len = 0, commas = 0, dots = 0, lastComma = -1, lastDot = -1;
    bool endsInDigit = false;
    for (QChar c : QStringView(cell).trimmed()) {
        const bool digit = c >= u'0' && c <= u'9';
        if (c == u',') {
            ++commas;
            lastComma = len;
        } else if (c == u'.') {
            ++dots;
            lastDot = len;
        } else if (!digit && c != u'+' && c != u'-') {
            if (c.isLetter() || c == u'/' || c == u':')
                return;
            continue;
        }
        endsInDigit = digit;
        ++len;
    }
    // The cheap look at the characters first: most cells of a file are no dates.
    if (len == 0 || !endsInDigit || IsDateLike(cell))
        return;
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
        count += s.RowCount;
    return count;
}

namespace {

bool IsDigitsOnly(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The date-order votes of one cell, as if its column held the date: slash dates, and dash dates with a
// short first part (10-24-2012), which are month-first in real US exports; ISO dates start with four
// digits and never vote.
void VoteDateOrder(QStringView cell, TKXColumnSeen& seen) {
    if (!cell.contains(u'/') && !cell.contains(u'-'))
        return;
    QStringView value = cell.trimmed();
    if (const qsizetype blank = value.indexOf(u' '); blank >= 0)
        value.truncate(blank);
    const QChar sep = value.contains(u'/') ? QChar(u'/') : QChar(u'-');
    if (sep == u'/')
        seen.SlashDate = true;
    QStringView parts[3];
    int count = 0;
    for (const QStringView part : value.tokenize(sep)) {
        if (count == 3) {
            count = 4;
            break;
        }
        parts[count++] = part;
    }
    if (count != 3 || parts[0].size() >= 3 || !IsDigitsOnly(parts[0]) || !IsDigitsOnly(parts[1]))
        return;
    seen.SlashDate = true;
    seen.FirstOver12 |= parts[0].toInt() > 12;
    seen.SecondOver12 |= parts[1].toInt() > 12;
}

// Splits records into sections: one state for the first reading and for every pass after it, so that
// a pass numbers the rows as the document does.
class TSectionWalker {
public:
    enum TKind { wkSkip, wkVehicle, wkCategory, wkHeader, wkData };

    TKind Take(const QStringList& cells) {
        FOpened = false;
        const QString first = cells.isEmpty() ? QString() : cells.front().trimmed();
        if (first.startsWith(u"##")) {
            const QString name = first.mid(2).trimmed();
            FCurrent = false;
            FExpectHeader = true;
            if (SameAscii(name, u"Vehicle"))
                FMode = TMode::Vehicle;
            else if (SameAscii(name, u"CostCategories"))
                FMode = TMode::Categories;
            else if (SameAscii(name, u"Log") || SameAscii(name, u"Costs")) {
                FMode = TMode::Table;
                Open(name);
            } else
                FMode = TMode::Ignored;
            return wkSkip;
        }
        if (FMode != TMode::Table) {
            if (std::exchange(FExpectHeader, false))
                return wkSkip;
            return FMode == TMode::Vehicle ? wkVehicle : FMode == TMode::Categories ? wkCategory : wkSkip;
        }
        if (!FCurrent)
            Open(QString());
        if (std::exchange(FExpectHeader, false) && LooksLikeHeader(cells))
            return wkHeader;
        return wkData;
    }
    int Section() const { return FSection; }
    // A section began with the last record taken; its name.
    bool Opened() const { return FOpened; }
    const QString& OpenedName() const { return FName; }

private:
    enum class TMode { Table, Vehicle, Categories, Ignored };
    void Open(const QString& name) {
        ++FSection;
        FCurrent = FOpened = true;
        FName = name;
    }

    TMode FMode = TMode::Table;
    bool FCurrent = false;
    bool FExpectHeader = true;
    bool FOpened = false;
    int FSection = -1;
    QString FName;
};

// Builds the document record by record: sections, headers, the first rows, the votes over all cells.
class TDocBuilder {
public:
    TDocBuilder(const QString& fileName, QChar delimiter) : FDoc(std::make_unique<TKXImportDoc>()) {
        FDoc->FileName = fileName;
        FDoc->Encoding = QStringLiteral("UTF-8");
        FDoc->Delimiter = delimiter;
    }

    void Take(TRawRecordView record) {
        QStringList& cells = record.Cells;
        const TSectionWalker::TKind kind = FWalker.Take(cells);
        auto& sections = FDoc->Sections();
        if (FWalker.Opened()) {
            sections.emplace_back().Name = FWalker.OpenedName();
            FCars.push_back({});
        }
        switch (kind) {
        case TSectionWalker::wkSkip:
            return;
        case TSectionWalker::wkVehicle:
            if (FDoc->VehicleName.isEmpty() && !cells.isEmpty())
                FDoc->VehicleName = cells.front().trimmed();
            return;
        case TSectionWalker::wkCategory:
            if (cells.size() >= 2)
                FDoc->CostCategories().insert(cells.front().trimmed(), cells[1].trimmed());
            return;
        case TSectionWalker::wkHeader:
            Header(sections.back(), cells);
            return;
        case TSectionWalker::wkData:
            Data(sections.back(), FCars.back(), cells, record.Line);
            return;
        }
    }

    std::unique_ptr<TKXImportDoc> Finish(std::shared_ptr<const TKXImportRecords> records) {
        FDoc->DecimalSep = FCommaVotes > FDotVotes || (FCommaVotes == FDotVotes && FDoc->Delimiter != u',')
                               ? QChar(u',')
                               : QChar(u'.');
        FDoc->SetRecords(std::move(records));
        FDoc->DetectedSource = DetectImportSource(*FDoc);
        FDoc->ApplyTemplate(FDoc->DetectedSource);
        return std::move(FDoc);
    }

private:
    // Fuelly logs name the car of every row; a file of several cars cannot go into one vehicle.
    struct TCars {
        int Column = -1;
        QString First;
    };

    void Header(TKXImportSection& section, const QStringList& cells) {
        section.HasHeader = true;
        for (const QString& cell : cells)
            section.Header.append(cell.trimmed());
        section.Seen.resize(size_t(section.Header.size()));
        for (int c = 0; c < section.ColumnCount(); ++c)
            if (NormalizeHeader(section.Header[c]) == u"carname") {
                FCars.back().Column = c;
                break;
            }
    }

    void Data(TKXImportSection& section, TCars& cars, QStringList& cells, int line) {
        while (section.Header.size() < cells.size())
            section.Header.append(ColumnName(int(section.Header.size()) + 1));
        section.Seen.resize(size_t(section.Header.size()));
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QString& cell = cells[c];
            VoteDecimalSeparator(cell, FCommaVotes, FDotVotes);
            TKXColumnSeen& seen = section.Seen[size_t(c)];
            VoteDateOrder(cell, seen);
            if (seen.First.isEmpty())
                seen.First = cell.trimmed();
        }
        if (cars.Column >= 0 && cars.Column < cells.size() && !section.SeveralVehicles) {
            const QString name = cells[cars.Column].trimmed();
            if (cars.First.isEmpty())
                cars.First = name;
            else if (!name.isEmpty() && name != cars.First)
                section.SeveralVehicles = true;
        }
        ++section.RowCount;
        if (section.Rows.size() < KKeptImportRows) {
            section.Rows.push_back(std::move(cells));
            section.Lines.push_back(line);
        }
    }

    std::unique_ptr<TKXImportDoc> FDoc;
    TSectionWalker FWalker;
    std::vector<TCars> FCars; // per section
    int FCommaVotes = 0;
    int FDotVotes = 0;
};

// The records of a text held in memory.
class TTextRecords : public TKXImportRecords {
public:
    TTextRecords(QString text, QChar delimiter) : FText(std::move(text)), FDelimiter(delimiter) {}
    void Replay(const std::function<void(TRawRecordView)>& onRecord,
                const TKXImportProgress& progress) const override {
        TImportTokenizer tokenizer(FDelimiter, onRecord);
        tokenizer.Feed(FText);
        tokenizer.Finish();
        if (progress)
            progress(1);
    }

private:
    QString FText;
    QChar FDelimiter;
};

} // namespace

void TKXImportDoc::ForEachRow(const TKXImportRowVisitor& onRow, const TKXImportProgress& progress) const {
    if (!FRecords)
        return;
    TSectionWalker walker;
    std::vector<int> counts(FSections.size());
    FRecords->Replay(
        [&](TRawRecordView record) {
            if (walker.Take(record.Cells) != TSectionWalker::wkData)
                return;
            const int section = walker.Section();
            if (section < 0 || size_t(section) >= FSections.size() ||
                record.Cells.size() > FSections[size_t(section)].Header.size())
                throw EKXImport(QString::fromUtf8(KFileChanged));
            onRow(TKXImportRecord{section, counts[size_t(section)]++, record.Line, record.Cells});
        },
        progress);
    for (size_t s = 0; s < FSections.size(); ++s)
        if (counts[s] != FSections[s].RowCount)
            throw EKXImport(QString::fromUtf8(KFileChanged));
}

QByteArray TKXImportDoc::EvaluationKey() const {
    QByteArray key;
    const auto add = [&](qint64 value) { key += QByteArray::number(value) + ','; };
    add(Source);
    add(DecimalSep.unicode());
    for (const TKXImportSection& s : FSections) {
        key += '|';
        add(s.Kind);
        add(s.DateOrder);
        add(s.TankCol);
        for (TKXImportField field : s.Mapping)
            add(field);
        key += ':';
        for (int column : s.SkipCols)
            add(column);
    }
    return key;
}

std::unique_ptr<TKXImportDoc> ParseImportText(const QString& text, const QString& fileName) {
    const QChar delimiter = DetectDelimiter(text);
    TDocBuilder builder(fileName, delimiter);
    TImportTokenizer tokenizer(delimiter, [&](TRawRecordView record) { builder.Take(record); });
    tokenizer.Feed(text);
    tokenizer.Finish();
    return builder.Finish(std::make_shared<TTextRecords>(text, delimiter));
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

// How the file's bytes become text, found by the first reading.
struct TFileForm {
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    bool Cp1252 = false;
    qsizetype Skip = 0; // bytes of the byte-order mark
};

// Decodes the file from its start piece by piece, handing each piece's text to take (last: the end of
// the file); returns the fingerprint of all bytes read.
size_t DecodeFile(QFile& file, const TFileForm& form, TReadProgress progress,
                  const std::function<void(const QString& text, bool last)>& take) {
    if (!file.seek(0))
        throw EKXImport(QString::fromUtf8(KReadFailed), {file.errorString()});
    TPieceReader reader(file, progress);
    TPieceDecoder decoder(form.Encoding, form.Cp1252, form.Skip);
    size_t fingerprint = 0;
    for (QByteArray piece = reader.Next(); !piece.isEmpty(); piece = reader.Next()) {
        fingerprint = qHashBits(piece.constData(), size_t(piece.size()), fingerprint);
        take(decoder.Decode(std::move(piece)), false);
    }
    take(decoder.Finish(), true);
    return fingerprint;
}

// The records of a file, read again for every pass; a file that changed since the first reading
// raises KFileChanged (its size at once, its bytes at the end of the pass).
class TFileRecords : public TKXImportRecords {
public:
    TFileRecords(QString fileName, TFileForm form, QChar delimiter, qint64 size, size_t fingerprint)
        : FFileName(std::move(fileName)), FForm(form), FDelimiter(delimiter), FSize(size),
          FFingerprint(fingerprint) {}

    void Replay(const std::function<void(TRawRecordView)>& onRecord,
                const TKXImportProgress& progress) const override {
        QFile file(FFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EKXImport(QString::fromUtf8(KReadFailed), {file.errorString()});
        if (file.size() != FSize)
            throw EKXImport(QString::fromUtf8(KFileChanged));
        TImportTokenizer tokenizer(FDelimiter, onRecord);
        const size_t fingerprint = DecodeFile(file, FForm, {&progress, 0, 1},
                                              [&](const QString& text, bool) { tokenizer.Feed(text); });
        tokenizer.Finish();
        if (fingerprint != FFingerprint)
            throw EKXImport(QString::fromUtf8(KFileChanged));
    }

private:
    QString FFileName;
    TFileForm FForm;
    QChar FDelimiter;
    qint64 FSize;
    size_t FFingerprint;
};

} // namespace

std::unique_ptr<TKXImportDoc> LoadImportFile(const QString& fileName, const TKXImportProgress& progress) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EKXImport(QString::fromUtf8(KReadFailed), {file.errorString()});
    const qint64 size = file.size();
    if (size > KMaxImportBytes)
        throw EKXImport(QString::fromUtf8(KFileTooLarge));

    // First pass: the encoding, by byte-order mark or by the structure of the whole file.
    const QByteArray start = file.peek(3);
    const auto at = [&](qsizetype i) { return i < start.size() ? static_cast<unsigned char>(start[i]) : 0u; };
    QString encodingName;
    TFileForm form;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        encodingName = QStringLiteral("UTF-8 (BOM)");
        form.Skip = 3;
    } else if (at(0) == 0xFF && at(1) == 0xFE) {
        encodingName = QStringLiteral("UTF-16");
        form.Encoding = QStringConverter::Utf16LE;
        form.Skip = 2;
    } else if (at(0) == 0xFE && at(1) == 0xFF) {
        encodingName = QStringLiteral("UTF-16");
        form.Encoding = QStringConverter::Utf16BE;
        form.Skip = 2;
    } else if (FileIsUtf8(TPieceReader(file, {&progress, 0, 0.3}))) {
        encodingName = QStringLiteral("UTF-8");
    } else {
        encodingName = Cp1252Name();
        form.Cp1252 = true;
    }

    // Second pass: decoded piece by piece into the tokenizer and on into the document, which keeps only
    // the first rows; the delimiter is chosen on the first lines, which are held back until there are
    // enough of them.
    QString head;
    std::optional<TDocBuilder> builder;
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
        builder.emplace(fileName, delimiter);
        tokenizer.emplace(delimiter, [&](TRawRecordView record) { builder->Take(record); });
        tokenizer->Feed(head);
        head.clear();
    };
    const size_t fingerprint = DecodeFile(file, form, {&progress, form.Skip > 0 ? 0 : 0.3, 1}, take);
    tokenizer->Finish();
    auto doc = builder->Finish(std::make_shared<TFileRecords>(fileName, form, delimiter, size, fingerprint));
    doc->Encoding = encodingName;
    return doc;
}

} // namespace kx
