/*
 * Builds sync links and reads them back, or picks a bare code out of free text. Building checks
 * the code, normalises the kind and joins both into one address. Reading trims the text and then
 * takes one of two paths: text that begins with the program's scheme is split into target and
 * query and its values decoded, other text is searched for a code. Both paths return a code only
 * after ParseSyncCode accepted it, reformatted by FormatSyncCode, so callers get one spelling
 * whatever was typed.
 */
#include "sync/SyncLink.h"

#include "core/Text.h"
#include "sync/SyncCode.h"
#include "sync/SyncStore.h"
#include "sync/Texts.h"

#include <QStringList>

namespace kx {

namespace {

const QLatin1String KScheme("com.velteric.karvex:");
const QLatin1String KLinkVelteric("velteric");
constexpr qsizetype KDisplayLength = 31; // "KXS-XXXX-XXXX-XXXX-XXXX-XXXX-CC"
constexpr qsizetype KCompactLength = 25; // "KXS" and 22 characters
const char* const KLinkBadCode = "Ungültiger Sync-Code";
const char* const KUnknownKind = "Unbekannter Speicherort: %1";

// Characters below 33 removed at both ends.
QString TrimControls(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() < 33)
        ++from;
    while (to > from && text[to - 1].unicode() < 33)
        --to;
    return text.mid(from, to - from);
}

QString NormalKind(const QString& kind) {
    const QString normal = AsciiLower(TrimControls(kind));
    return normal.isEmpty() ? QString(KLinkVelteric) : normal;
}

// The display form of a code ParseSyncCode accepts; empty otherwise.
QString DisplayCode(const QString& candidate) {
    QString payload;
    if (ParseSyncCode(candidate, payload) != TKXCodeCheck::ccOk)
        return {};
    return FormatSyncCode(payload);
}

// Splits what follows the scheme into its target and its query.
void SplitLinkTarget(const QString& rest, QString& target, QString& query) {
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == QLatin1Char('/'))
        ++start;
    // For "//sync/?c=A#x" the target is first "sync/?c=A#x", then "sync/" with the query "c=A#x";
    // the cuts below leave "sync" and "c=A".
    target = rest.mid(start);
    query.clear();
    const qsizetype ask = target.indexOf(QLatin1Char('?'));
    if (ask >= 0) {
        query = target.mid(ask + 1);
        target.truncate(ask);
    }
    if (const qsizetype hash = target.indexOf(QLatin1Char('#')); hash >= 0)
        target.truncate(hash);
    if (const qsizetype hash = query.indexOf(QLatin1Char('#')); hash >= 0)
        query.truncate(hash);
    while (target.endsWith(QLatin1Char('/')))
        target.chop(1);
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool ParseLink(const QString& rest, QString& code, QString& kind) {
    QString target;
    QString query;
    SplitLinkTarget(rest, target, query);
    if (AsciiLower(target) != QLatin1String("sync"))
        return false;
    // The outputs are written only after every check has passed, so a failure leaves them as
    // ParseSyncLink cleared them.
    const QString display = DisplayCode(QueryValue(query, QStringLiteral("c")));
    if (display.isEmpty())
        return false;
    // A link without "p" yields an empty value here, which NormalKind turns into the default kind.
    const QString linkKind = NormalKind(QueryValue(query, QStringLiteral("p")));
    if (!IsLinkKind(linkKind))
        return false;
    code = display;
    kind = linkKind;
    return true;
}

} // namespace

void RegisterSyncLinkTexts() {
    // clang-format off
    RegisterErrorTexts({
        KLinkBadCode, "Invalid sync code",
        KUnknownKind, "Unknown storage location: %1",
    });
    // clang-format on
}

bool IsLinkKind(const QString& kind) {
    return kind == KLinkVelteric || kind == QLatin1String("gdrive") || kind == QLatin1String("dropbox") ||
           kind == QLatin1String("onedrive");
}

QString BuildSyncLink(const QString& code, const QString& kind) {
    QString payload;
    // The code is checked before the kind, so when both are bad the error is about the code.
    if (ParseSyncCode(code, payload) != TKXCodeCheck::ccOk)
        throw EKXSync(QString::fromUtf8(KLinkBadCode));
    const QString linkKind = NormalKind(kind);
    if (!IsLinkKind(linkKind))
        throw EKXSync(QString::fromUtf8(KUnknownKind), {kind});
    // The check characters are computed anew from the payload. The kind needs no percent encoding,
    // as IsLinkKind lets only four plain ASCII names through.
    return QStringLiteral("com.velteric.karvex://sync?c=KXS") + payload + SyncCodeCheckChars(payload) +
           QStringLiteral("&p=") + linkKind;
}

bool ParseSyncLink(const QString& text, QString& code, QString& kind) {
    code.clear();
    kind.clear();
    const QString s = TrimControls(text);
    if (s.isEmpty())
        return false;
    // The result is final: a broken link of this scheme is not searched for a bare code
    // afterwards.
    if (s.size() >= KScheme.size() && AsciiLower(s.left(KScheme.size())) == KScheme)
        return ParseLink(s.mid(KScheme.size()), code, kind);
    // This looks at the whole text, so a sentence with an address anywhere in it fails, even if a
    // valid code stands beside it.
    if (s.contains(QLatin1String("://")))
        return false;
    code = FindCodeInText(s);
    return !code.isEmpty();
}

QString UrlDecode(const QString& text) {
    // Decoding collects bytes, not characters, because one character may span several escapes:
    // "%C3%A4" becomes two bytes and turns into "ä" only in the final conversion.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            bytes.append(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else if (c == QLatin1Char('+')) {
            bytes.append(' ');
        } else if (c.unicode() < 128) {
            bytes.append(static_cast<char>(c.unicode()));
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    return QString::fromUtf8(bytes);
}

QString QueryValue(const QString& query, const QString& name) {
    const QString wanted = AsciiLower(name);
    // Splitting comes before decoding, so an encoded "%26" inside a value stays part of it. The
    // first matching name decides even without a value: "c&c=X" gives an empty result for "c".
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        for (const QString& item : piece.split(QLatin1Char(';'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString itemName = UrlDecode(equals < 0 ? item : item.left(equals));
            if (AsciiLower(itemName) == wanted)
                return equals < 0 ? QString() : UrlDecode(item.mid(equals + 1));
        }
    }
    return {};
}

QString FindCodeInText(const QString& text) {
    if (QString whole = DisplayCode(text); !whole.isEmpty())
        return whole;
    const QString upper = AsciiUpper(text);
    for (qsizetype at = upper.indexOf(QLatin1String("KXS")); at >= 0;
         at = upper.indexOf(QLatin1String("KXS"), at + 1)) {
        // The fixed lengths cut off whatever follows the code in a sentence; near the end of the
        // text mid returns a shorter piece, and the parser decides on it.
        if (QString display = DisplayCode(upper.mid(at, KDisplayLength)); !display.isEmpty())
            return display;
        if (QString compact = DisplayCode(upper.mid(at, KCompactLength)); !compact.isEmpty())
            return compact;
    }
    return {};
}

} // namespace kx
