// Contact links: phone, mail, web and map links, the address line and the vCard of a contact.
#include "logic/Contacts.h"

#include "core/FileNames.h"
#include "core/Text.h"

#include <QChar>
#include <initializer_list>

namespace kx {

namespace {

QString CountryName(const QString& code, bool english) {
    if (code == u"DE")
        return english ? QStringLiteral("Germany") : QStringLiteral("Deutschland");
    if (code == u"AT")
        return english ? QStringLiteral("Austria") : QStringLiteral("Österreich");
    if (code == u"CH")
        return english ? QStringLiteral("Switzerland") : QStringLiteral("Schweiz");
    return code;
}

QString CallingCode(const QString& country) {
    if (country == u"AT")
        return QStringLiteral("43");
    if (country == u"CH")
        return QStringLiteral("41");
    return QStringLiteral("49");
}

// The parts that are not empty after trimming, trimmed and joined by separator.
QString JoinParts(const QString& separator, std::initializer_list<QString> parts) {
    QString joined;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += trimmed;
    }
    return joined;
}

bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

void AppendPercentEncoded(QString& out, QStringView text) {
    out += QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// The address with "?", "#", "%" and control characters percent-encoded (RFC 6068): they would
// otherwise start header fields or a fragment of the mailto link.
QString EncodeMailAddress(const QString& address) {
    QString encoded;
    encoded.reserve(address.size());
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address[i];
        if (c == u'?' || c == u'#' || c == u'%' || IsControl(c))
            AppendPercentEncoded(encoded, QStringView(address).mid(i, 1));
        else
            encoded += c;
    }
    return encoded;
}

QString DropControls(QString text) {
    text.removeIf(IsControl);
    return text;
}

// A vCard value with backslash, semicolon, comma and line breaks escaped; backslashes are doubled
// before any other escape adds one.
QString EscapeVCard(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u';', QStringLiteral("\\;"));
    value.replace(u',', QStringLiteral("\\,"));
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    value.replace(u'\r', QStringLiteral("\\n"));
    value.replace(u'\n', QStringLiteral("\\n"));
    return value;
}

// Bytes of one character in UTF-8; a lone surrogate is written as the replacement character.
int Utf8Length(char32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return c < 0x10000 ? 3 : 4;
}

constexpr int KFirstLineBytes = 75;
constexpr int KContinuationBytes = 74; // after the blank that starts a continuation line

// Appends the line folded so that no physical line exceeds 75 bytes of UTF-8 (a continuation line
// is a blank and 74 bytes), never inside a character, each ended with CR LF.
void AppendFolded(QString& card, const QString& line) {
    struct TChar {
        qsizetype Pos, Size;
        int Bytes;
    };
    std::vector<TChar> chars;
    chars.reserve(line.size());
    int total = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        qsizetype size = 1;
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            size = 2;
        }
        chars.push_back({i, size, Utf8Length(c)});
        total += chars.back().Bytes;
        i += size - 1;
    }
    if (total <= KFirstLineBytes) {
        card += line;
        card += u"\r\n";
        return;
    }
    int limit = KFirstLineBytes;
    int bytes = 0;
    for (const TChar& c : chars) {
        if (bytes + c.Bytes > limit) {
            card += u"\r\n ";
            bytes = 0;
            limit = KContinuationBytes;
        }
        card += QStringView(line).mid(c.Pos, c.Size);
        bytes += c.Bytes;
    }
    card += u"\r\n";
}

QString VCardNote(const TKXContact& contact, bool english) {
    QString note;
    const QString customerNo = contact.CustomerNo.trimmed();
    if (!customerNo.isEmpty())
        note = (english ? QStringLiteral("Customer no.: ") : QStringLiteral("Kundennummer: ")) + customerNo;
    const QString text = contact.Note.trimmed();
    if (!text.isEmpty()) {
        if (!note.isEmpty())
            note += u'\n';
        note += text;
    }
    return note;
}

} // namespace

QString NormalizePhone(const QString& phone, const QString& country) {
    QString text = phone.trimmed();
    text.remove(QStringLiteral("(0)"));
    const bool plus = text.startsWith(u'+');
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.isEmpty())
        return {};
    if (plus)
        return u'+' + digits;
    if (digits.startsWith(u"00"))
        return u'+' + digits.mid(2);
    if (digits.startsWith(u'0') && digits.size() > 3)
        return u'+' + CallingCode(country) + digits.mid(1);
    return digits;
}

QString TelLink(const QString& phone, const QString& country) {
    const QString number = NormalizePhone(phone, country);
    return number.isEmpty() ? QString() : QStringLiteral("tel:") + number;
}

QString MailLink(const QString& email) {
    const QString address = email.trimmed();
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.contains(u' '))
        return {};
    return QStringLiteral("mailto:") + EncodeMailAddress(address);
}

QString WebLink(const QString& web) {
    const QString address = web.trimmed();
    if (address.isEmpty())
        return {};
    const auto startsWith = [&](QStringView scheme) {
        return SameAscii(QStringView(address).left(scheme.size()), scheme);
    };
    if (startsWith(u"http://") || startsWith(u"https://"))
        return address;
    return QStringLiteral("https://") + address;
}

QString AddressLine(const TKXContact& contact, const QString& homeCountry, bool english) {
    const QString country = !contact.Country.isEmpty() && contact.Country != homeCountry
                                ? CountryName(contact.Country, english)
                                : QString();
    return JoinParts(QStringLiteral(", "),
                     {contact.Street, JoinParts(QStringLiteral(" "), {contact.Zip, contact.City}), country});
}

QString RouteLink(const TKXContact& contact, TKXRouteTarget target, bool english) {
    if (contact.Street.trimmed().isEmpty() && contact.City.trimmed().isEmpty() &&
        contact.Zip.trimmed().isEmpty())
        return {};
    // A stored country is always named (no home country), and a town alone is searched with the name.
    const QString address = AddressLine(contact, QString(), english);
    const QString place = contact.Street.trimmed().isEmpty()
                              ? JoinParts(QStringLiteral(", "), {contact.Name, address})
                              : address;
    QString link;
    switch (target) {
    case rtGeo:
        link = QStringLiteral("geo:0,0?q=");
        break;
    case rtAppleMaps:
        link = QStringLiteral("https://maps.apple.com/?daddr=");
        break;
    case rtOsm:
    default:
        link = QStringLiteral("https://www.openstreetmap.org/search?query=");
        break;
    }
    AppendPercentEncoded(link, place);
    return link;
}

QString ContactVCard(const TKXContact& contact, const QString& kindName, bool english) {
    QString card;
    const auto line = [&card](const QString& text) { AppendFolded(card, text); };
    const QString name = EscapeVCard(contact.Name);
    line(QStringLiteral("BEGIN:VCARD"));
    line(QStringLiteral("VERSION:3.0"));
    line(QStringLiteral("N:") + name + QStringLiteral(";;;;"));
    line(QStringLiteral("FN:") + name);
    line(QStringLiteral("ORG:") + name);
    if (!kindName.isEmpty())
        line(QStringLiteral("CATEGORIES:") + EscapeVCard(kindName));
    if (!contact.Street.isEmpty() || !contact.Zip.isEmpty() || !contact.City.isEmpty())
        line(QStringLiteral("ADR;TYPE=WORK:;;") + EscapeVCard(contact.Street) + u';' +
             EscapeVCard(contact.City) + QStringLiteral(";;") + EscapeVCard(contact.Zip) + u';' +
             EscapeVCard(CountryName(contact.Country, english)));
    if (const QString phone = NormalizePhone(contact.Phone, contact.Country); !phone.isEmpty())
        line(QStringLiteral("TEL;TYPE=WORK,VOICE:") + phone);
    if (const QString email = contact.Email.trimmed(); !email.isEmpty())
        line(QStringLiteral("EMAIL;TYPE=INTERNET,WORK:") + EscapeVCard(email));
    // The web address and the id are written unescaped, so a line break in them (they can come from
    // another device) would start new properties or cards: control characters are dropped.
    if (const QString web = DropControls(contact.Web); !web.trimmed().isEmpty())
        line(QStringLiteral("URL:") + WebLink(web));
    if (const QString note = VCardNote(contact, english); !note.isEmpty())
        line(QStringLiteral("NOTE:") + EscapeVCard(note));
    if (const QString id = DropControls(contact.Id); !id.isEmpty())
        line(QStringLiteral("UID:urn:uuid:") + id);
    line(QStringLiteral("END:VCARD"));
    return card;
}

QString VCardFileName(const TKXContact& contact) {
    return UserFileName({.Text = contact.Name,
                         .Tail = QStringLiteral(".vcf"),
                         .Form = nfText,
                         .Fallback = QStringLiteral("Kontakt")});
}

} // namespace kx
