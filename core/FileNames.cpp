#include "core/FileNames.h"

#include <QCryptographicHash>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace kx {

namespace {

bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

bool IsTrimmed(QChar c) {
    return c.isSpace() || IsControl(c);
}

QString Trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && IsTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Characters a file system or a shell may refuse or read as a path.
bool IsRefused(QChar c) {
    return IsControl(c) || QStringView(u"\\/:*?\"<>|").contains(c);
}

QString TextForm(const QString& text, bool blanksToo) {
    QString out = Trimmed(text);
    for (QChar& c : out)
        if (IsRefused(c) || (blanksToo && c == u' '))
            c = u'_';
    return out;
}

bool KeptInAscii(QChar c) {
    const char16_t u = c.unicode();
    return u == u'-' || u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

QString Spelled(QChar c) {
    switch (c.unicode()) {
    case u'Ä':
        return QStringLiteral("Ae");
    case u'Ö':
        return QStringLiteral("Oe");
    case u'Ü':
        return QStringLiteral("Ue");
    case u'ä':
        return QStringLiteral("ae");
    case u'ö':
        return QStringLiteral("oe");
    case u'ü':
        return QStringLiteral("ue");
    case u'ß':
        return QStringLiteral("ss");
    default:
        return {};
    }
}

QString AsciiForm(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (KeptInAscii(c)) {
            out += c;
            continue;
        }
        const QString spelled = Spelled(c);
        if (!spelled.isEmpty())
            out += spelled;
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-') || out.endsWith(u'.'))
        out.chop(1);
    return out;
}

// The text in the form; empty when nothing of it is left. Applied to its own result it changes
// nothing, so a cut form is put in form again to drop what the cut left at its end.
QString InForm(const QString& text, TKXNameForm form) {
    switch (form) {
    case nfWord:
        return TextForm(text, true);
    case nfAscii:
        return AsciiForm(text);
    case nfText:
    default:
        return TextForm(text, false);
    }
}

qsizetype Utf8Bytes(QStringView text) {
    return text.toUtf8().size();
}

// The longest beginning of text that ends between two graphemes and has at most room bytes of UTF-8.
QString CutToBytes(const QString& text, qsizetype room) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > end; next = graphemes.toNextBoundary()) {
        bytes += Utf8Bytes(QStringView(text).mid(end, next - end));
        if (bytes > room)
            break;
        end = next;
    }
    return text.left(end);
}

QString HashMark(const QString& text) {
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return u'-' + QString::fromLatin1(hash.toHex().left(8));
}

} // namespace

QString FileNamePart(const QString& text, TKXNameForm form, const QString& fallback) {
    const QString part = InForm(text, form);
    return part.isEmpty() ? fallback : part;
}

QString UserFileName(const TKXFileNameParts& parts) {
    QString text = FileNamePart(parts.Text, parts.Form, parts.Fallback);
    const qsizetype fixed = Utf8Bytes(parts.Head) + Utf8Bytes(parts.Tail);
    if (fixed + Utf8Bytes(text) > KMaxFileNameBytes) {
        const QString mark = HashMark(text);
        const qsizetype room = KMaxFileNameBytes - fixed - mark.size();
        // The form only drops or keeps characters, so the cut stays within the room.
        QString cut = InForm(CutToBytes(text, room), parts.Form);
        // A single grapheme longer than the room (a letter under hundreds of marks) leaves nothing.
        if (cut.isEmpty())
            cut = CutToBytes(parts.Fallback, room);
        text = cut + mark;
    }
    QString name = parts.Head + text + parts.Tail;
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name;
}

} // namespace kx
