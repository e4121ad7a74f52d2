/*
 * Runs the quick flat-object JSON reader and QJsonDocument over the same texts and compares what
 * they read. Both results are turned into one string form, by QtReading for the oracle and by
 * FlatReading for the quick reader, so that a single string comparison covers names, kinds and
 * values. ExpectSameAsQt joins the two and lets the quick reader decline a text unless the caller
 * says it must take it. One test feeds it a fixed table, the other feeds it generated texts.
 */
#include "sync/FlatJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QVariant>
#include <charconv>
#include <cstring>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// What QJsonDocument gives for the text, written as the quick reader's members would be: the oracle.
// Empty with ok false when QJsonDocument refuses the text or it is no object.
QString QtReading(const QString& text, bool& ok) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    ok = error.error == QJsonParseError::NoError && doc.isObject();
    QString out;
    // For a refused text or an array this is an empty object, so the loop adds nothing and no
    // early return is needed.
    const QJsonObject object = doc.object();
    // QJsonObject hands out its members sorted by key, which is the order FlatReading gets from
    // its map.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        out += it.key() + QLatin1Char('=');
        // isDouble() also holds for integers, so the LongLong test must stand before the plain
        // double one: 5.0 becomes "int 5", 0.1 goes on to the double branch. Seventeen significant
        // digits tell any two different doubles apart. FlatReading has no "other", so an array or
        // object that the quick reader took would show up as a difference.
        if (value.isNull())
            out += QStringLiteral("null");
        else if (value.isBool())
            out += value.toBool() ? QStringLiteral("bool 1") : QStringLiteral("bool 0");
        else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
            out += QStringLiteral("int ") + QString::number(value.toInteger());
        else if (value.isDouble())
            out += QStringLiteral("double %1").arg(value.toDouble(), 0, 'g', 17);
        else if (value.isString())
            out += QStringLiteral("text ") + value.toString();
        else
            out += QStringLiteral("other");
        out += QLatin1Char('|');
    }
    return out;
}

// The quick reader's members in the oracle's form: ordered by name, the last of equal names kept.
QString FlatReading(const std::vector<TKXFlatMember>& members) {
    std::map<QString, QString> byName;
    for (const TKXFlatMember& member : members) {
        // Equal names meet in one entry, and each case assigns instead of appending, so the later
        // member wins. {"a":1,"a":2,"A":3} ends as "A=int 3|a=int 2|", capitals sorting first.
        QString& out = byName[member.Name.toString()];
        switch (member.Kind) {
        case TKXFlatMember::TKind::Null:
            out = QStringLiteral("null");
            break;
        case TKXFlatMember::TKind::Bool:
            // A Bool member carries its value in Int, as 0 or 1, which gives the oracle's "bool 0"
            // and "bool 1".
            out = QStringLiteral("bool ") + QString::number(member.Int);
            break;
        case TKXFlatMember::TKind::Int:
            out = QStringLiteral("int ") + QString::number(member.Int);
            break;
        case TKXFlatMember::TKind::Double:
            // Format and precision must stay the same as in QtReading, or equal doubles would
            // compare as different strings.
            out = QStringLiteral("double %1").arg(member.Dbl, 0, 'g', 17);
            break;
        case TKXFlatMember::TKind::Text:
            out = QStringLiteral("text ") + member.Text;
            break;
        }
    }
    QString out;
    for (const auto& [name, value] : byName)
        out += name + QLatin1Char('=') + value + QLatin1Char('|');
    return out;
}

// Declining is always allowed; what the reader takes, it reads as QJsonDocument does.
void ExpectSameAsQt(const QString& text, bool mustTake) {
    // Prints the JSON text with any failure below; without it a failing row or round could not be
    // told from the others.
    SCOPED_TRACE(text.toStdString());
    std::vector<TKXFlatMember> members;
    const bool taken = ReadFlatJsonObject(text, members);
    EXPECT_TRUE(taken || !mustTake) << "declined";
    if (!taken)
        return;
    bool ok = false;
    const QString qt = QtReading(text, ok);
    // The assertion leaves this helper only; the calling test goes on with its next text.
    ASSERT_TRUE(ok) << "taken, but QJsonDocument refuses it";
    EXPECT_EQ(FlatReading(members), qt);
}

} // namespace

TEST(FlatJsonObject, ReadsRowTextsAsQJsonDocument) {
    struct TCase {
        const char* Text;
        bool MustTake; // a form the program's own row texts have
    };
    // In the raw strings a backslash reaches the JSON reader as an escape; the ordinary strings
    // hold the bytes themselves, such as a bare tab inside a text. Around the 64-bit limit,
    // -9.2233720368547758e18 is the lowest integer that fits, while the same number without the
    // sign is one past the highest and stays a double. 9007199254740993 is 2^53 + 1, which no
    // double can hold, so its form with a fraction shows whether both readers round alike.
    const TCase cases[] = {
        {R"({})", true},
        {R"( { "a" : 1 , "b":null } )", true},
        {"{\"a\":\"q\\\"b\\\\t\\tn\\nc\\u0001 \xC3\xA4\xE2\x82\xAC \xF0\x9F\x9A\x97\",\"b\":\"\"}", true},
        {R"({"a":"\/\b\f\r\u00e4\uFFFF\u0000"})", true},
        {R"({"a":true,"b":false,"c":null})", true},
        {R"({"a":0,"b":-0,"c":123456789012345678,"d":-123456789012345678})", true},
        {R"({"a":0.1,"b":-2.5e-3,"c":1.7976931348623157e308,"d":2.2250738585072014e-308})", true},
        // Whole numbers written with a fraction or an exponent are integers to QJsonDocument.
        {R"({"a":5.0,"b":1e2,"c":-0.0,"d":1E+18,"e":9.2233720368547748e18,"f":-9.2233720368547758e18})",
         true},
        {R"({"a":9.2233720368547758e18,"b":1e19,"c":1.5e300})", true},
        {R"({"a":9007199254740993.0,"b":0e400})", true},
        {R"({"a":1,"a":2,"A":3})", true},
        // Declined or refused: QJsonDocument decides.
        {R"({"a":9223372036854775807})", false},
        {R"({"a":12345678901234567890})", false},
        {R"({"a":1e400})", false},
        {R"({"a":1e-400})", false},
        {R"({"a":4.9e-324})", false},
        {R"({"a":1.})", false},
        {R"({"a":.5})", false},
        {R"({"a":01})", false},
        {R"({"a":+1})", false},
        {R"({"a":-})", false},
        {R"({"a":"\ud83d\ude97"})", false},
        {R"({"a":"\ud800"})", false},
        {"{\"a\":\"\t\"}", false},
        {R"({"a":"\x"})", false},
        {R"({"a\"b":1})", false},
        {R"({"a":[1,2]})", false},
        {R"({"a":{"b":1}})", false},
        {R"({"a":1,})", false},
        {R"({"a":1}x)", false},
        {R"({"a":1)", false},
        {R"({"a":"x)", false},
        {R"({"a":tru})", false},
        {R"([1])", false},
        {R"("x")", false},
        {"", false},
        {"\xEF\xBB\xBF{}", false},
    };
    for (const TCase& c : cases)
        ExpectSameAsQt(QString::fromUtf8(c.Text), c.MustTake);
}

// Numbers of every size and texts of every awkward character, as rows carry them, against the oracle.
TEST(FlatJsonObject, RandomRowTextsReadAsQJsonDocument) {
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    QRandomGenerator random(79);
    const char16_t awkward[] = {u'"', u'\\', u'\b', u'\t', u'\n',  u'\f', u'\r',
                                0x01, 0x1F,  u'/',  0xE4,  0x20AC, u'x'};
    for (int round = 0; round < 3000; ++round) {
        QString text = QStringLiteral("{");
        for (int member = 0; member < 6; ++member) {
            if (member > 0)
                text += QLatin1Char(',');
            text += QStringLiteral("\"m%1\":").arg(member);
            // Ample for both to_chars forms: a sign, 17 digits, a point and an exponent such as
            // e-308 come to 24 characters.
            char buffer[64];
            switch (random.bounded(4)) {
            case 0: { // any double, shortest and long forms
                // Random bits spread the values over all exponents, where a random number from a
                // range would hardly produce tiny ones. Some patterns are infinities or NaN, which
                // JSON cannot write; a fraction between 1/1 and 1/1000 replaces them.
                uint64_t bits = random.generate64();
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                if (!std::isfinite(value))
                    value = 1.0 / double(1 + random.bounded(1000));
                const auto end = random.bounded(2) == 0
                                     ? std::to_chars(buffer, buffer + sizeof buffer, value).ptr
                                     : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                     std::chars_format::scientific, 16)
                                           .ptr;
                // to_chars writes no terminating zero, so the length has to come from the end
                // pointer.
                text += QString::fromLatin1(buffer, end - buffer);
                break;
            }
            case 1: { // integers of up to 19 digits, written plainly or with a fraction
                // The shift by 0 to 63 bits keeps the sign and varies the size: unshifted values
                // can need 19 digits, a shift by 63 leaves 0 or -1.
                const int64_t value = static_cast<int64_t>(random.generate64()) >> random.bounded(64);
                text += QString::number(value);
                if (random.bounded(3) == 0)
                    text += QStringLiteral(".0");
                break;
            }
            case 2: { // a text of awkward characters, written as the program writes row texts
                QString value;
                for (int i = 0, n = random.bounded(8); i < n; ++i)
                    value += QChar(awkward[random.bounded(int(std::size(awkward)))]);
                QJsonObject one{{QStringLiteral("v"), value}};
                const QString json = QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact));
                // Cuts the value with its quotes out of the one-member object: five characters
                // {"v": go in front and one brace at the end. {"v":"x"} has 9 characters, so
                // mid(5, 3) gives "x" in quotes.
                text += json.mid(5, json.size() - 6);
                break;
            }
            default:
                text += random.bounded(2) == 0 ? QStringLiteral("null") : QStringLiteral("true");
            }
        }
        text += QLatin1Char('}');
        // Declining is accepted here because the generated numbers may be of a size the quick
        // reader leaves to QJsonDocument, such as subnormal doubles.
        ExpectSameAsQt(text, false);
        // Stops at the first failing round, since the remaining ones could flood the log with the
        // same difference.
        if (testing::Test::HasFailure())
            return;
    }
}
