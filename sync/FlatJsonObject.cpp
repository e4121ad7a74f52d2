/*
 * Reads a flat JSON object in one forward pass, without building a document tree.
 * ReadFlatJsonObject creates a TFlatReader for the text; its Object method calls Name and Value
 * for each member, and Value goes on to Text, Number or a literal by the first character. All of
 * them share the position FPos and expect it at the start of their own part, which they leave
 * behind them on success. A false from any step is passed straight up and ends the reading, so
 * nothing steps back. Names remain views into the caller's text, while text values are copied.
 */
#include "sync/FlatJsonObject.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace kx {

namespace {

// Walks the text once; every step either moves on or says the reader declines.
class TFlatReader {
public:
    // Keeps a view, not a copy: the text must live as long as the reader, and as long as the
    // member names are used.
    explicit TFlatReader(QStringView text) : FText(text) {}

    // The member is added before it is parsed, so after a false the last entry may be half filled.
    // An empty object gives true and no members.
    bool Object(std::vector<TKXFlatMember>& members) {
        members.clear();
        SkipSpace();
        if (!Take(u'{'))
            return false;
        SkipSpace();
        if (!Take(u'}')) {
            do {
                TKXFlatMember& member = members.emplace_back();
                SkipSpace();
                if (!Name(member.Name))
                    return false;
                SkipSpace();
                if (!Take(u':'))
                    return false;
                SkipSpace();
                if (!Value(member))
                    return false;
                // After a comma the loop demands another name, so a comma before the closing
                // brace, as in {"a":1,}, fails in Name.
                SkipSpace();
            } while (Take(u','));
            if (!Take(u'}'))
                return false;
        }
        SkipSpace();
        // Anything but white space behind the closing brace declines the whole text.
        return FPos == FText.size();
    }

private:
    // Gives 0 at the end of the text, so callers need no bounds check. A real 0 character looks
    // the same, but no rule accepts it.
    char16_t Peek() const { return FPos < FText.size() ? FText[FPos].unicode() : u'\0'; }

    bool Take(char16_t c) {
        if (FPos >= FText.size() || FText[FPos].unicode() != c)
            return false;
        ++FPos;
        return true;
    }

    // Does not check what follows the word: "nullx" passes here and fails in Object, which then
    // finds neither a comma nor a brace.
    bool TakeWord(QStringView word) {
        if (FText.sliced(FPos).startsWith(word)) {
            FPos += word.size();
            return true;
        }
        return false;
    }

    void SkipSpace() {
        for (char16_t c = Peek(); c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; c = Peek())
            ++FPos;
    }

    // A name without escapes or control characters, as every row text names its columns.
    bool Name(QStringView& name) {
        if (!Take(u'"'))
            return false;
        const qsizetype start = FPos;
        for (; FPos < FText.size(); ++FPos) {
            const char16_t c = FText[FPos].unicode();
            if (c == u'"') {
                name = FText.sliced(start, FPos - start);
                ++FPos;
                return true;
            }
            if (c == u'\\' || c < 0x20)
                return false;
        }
        return false;
    }

    bool Value(TKXFlatMember& member) {
        const char16_t c = Peek();
        if (c == u'"') {
            member.Kind = TKXFlatMember::TKind::Text;
            return Text(member.Text);
        }
        // The digit or minus sign is just looked at, as Number needs it again.
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return Number(member);
        // Set for null and false alike, so Int never keeps an old value; true overwrites it.
        member.Int = 0;
        if (TakeWord(u"null")) {
            member.Kind = TKXFlatMember::TKind::Null;
            return true;
        }
        member.Kind = TKXFlatMember::TKind::Bool;
        if (TakeWord(u"true")) {
            member.Int = 1;
            return true;
        }
        return TakeWord(u"false");
    }

    static int HexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // The character an escape stands for; a \u escape of a surrogate (a pair or not) is left to
    // QJsonDocument.
    bool Escaped(char16_t& out) {
        // At the end of the text c is 0, which matches no escape. FPos then stands past the end,
        // but the false stops all further reading.
        const char16_t c = Peek();
        ++FPos;
        // The escapes of one character: the character after the backslash and the one it stands for.
        static constexpr std::pair<char16_t, char16_t> KShort[] = {
            {u'"', u'"'},  {u'\\', u'\\'}, {u'/', u'/'},  {u'b', u'\b'},
            {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
        };
        for (const auto& [escape, meant] : KShort)
            if (c == escape) {
                out = meant;
                return true;
            }
        if (c != u'u')
            return false;
        if (FPos + 4 > FText.size())
            return false;
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(FText[FPos + i].unicode());
            if (digit < 0)
                return false;
            code = code * 16 + digit;
        }
        FPos += 4;
        if (code >= 0xD800 && code <= 0xDFFF)
            return false;
        out = static_cast<char16_t>(code);
        return true;
    }

    // Plain runs are copied whole; a text without escapes is one copy.
    bool Text(QString& text) {
        ++FPos; // the opening quote
        text.clear();
        // Start of the run that has been checked but not yet copied.
        qsizetype plain = FPos;
        for (; FPos < FText.size(); ++FPos) {
            const char16_t c = FText[FPos].unicode();
            if (c == u'"') {
                text += FText.sliced(plain, FPos - plain);
                ++FPos;
                return true;
            }
            if (c < 0x20)
                return false;
            // A valid pair stays in the plain run: this steps to the low half and the loop steps
            // past it. A half on its own declines the text.
            if (QChar::isHighSurrogate(c)) {
                if (FPos + 1 >= FText.size() || !QChar::isLowSurrogate(FText[FPos + 1].unicode()))
                    return false;
                ++FPos;
                continue;
            }
            if (QChar::isLowSurrogate(c))
                return false;
            if (c != u'\\')
                continue;
            // Takes the run before the backslash first, to keep the order. For "a\nb" with its
            // quote at 0, this copies "a"; Escaped leaves FPos at 4, plain becomes 4, and the
            // closing quote at 5 adds "b".
            text += FText.sliced(plain, FPos - plain);
            ++FPos;
            char16_t escaped = 0;
            if (!Escaped(escaped))
                return false;
            text += QChar(escaped);
            plain = FPos;
            --FPos; // the loop steps past the escape's last character
        }
        return false;
    }

    // Checks the JSON form by hand before converting anything. "-", "1." and "1e" fail because
    // SkipDigits needs at least one digit.
    bool Number(TKXFlatMember& member) {
        const qsizetype start = FPos;
        const bool negative = Take(u'-');
        const qsizetype digitsStart = FPos;
        if (Take(u'0')) {
            if (IsDigit(Peek()))
                return false; // a leading zero: refused
        } else if (!SkipDigits()) {
            return false;
        }
        const qsizetype intDigits = FPos - digitsStart;
        bool whole = true;
        if (Take(u'.')) {
            whole = false;
            if (!SkipDigits())
                return false;
        }
        if (Take(u'e') || Take(u'E')) {
            whole = false;
            // A sign is optional and at most one is taken; a second one fails in SkipDigits.
            if (!Take(u'+'))
                Take(u'-');
            if (!SkipDigits())
                return false;
        }
        // The largest value of 18 digits, 999999999999999999, lies well below the limit of about
        // 9.22e18, so the sum cannot overflow. The length alone decides, so some longer integers
        // that would fit are declined too.
        if (whole) {
            // Up to 18 digits always fit in 64 bits; longer integers are left to QJsonDocument.
            if (intDigits > 18)
                return false;
            int64_t value = 0;
            for (qsizetype i = digitsStart; i < FPos; ++i)
                value = value * 10 + (FText[i].unicode() - u'0');
            member.Kind = TKXFlatMember::TKind::Int;
            member.Int = negative ? -value : value;
            return true;
        }
        return Fraction(FText.sliced(start, FPos - start), member);
    }

    // A number with a fraction or an exponent: QJsonDocument keeps a whole one within 64 bits as an
    // integer (5.0, 1e2, -0.0).
    static bool Fraction(QStringView number, TKXFlatMember& member) {
        // The characters are ASCII by now, as Number let nothing else through, so each fits one
        // char. A number longer than 64 characters is declined.
        char buffer[64];
        if (number.size() > static_cast<qsizetype>(sizeof buffer))
            return false;
        bool nonZero = false; // a digit other than 0 before the exponent
        bool exponent = false;
        for (qsizetype i = 0; i < number.size(); ++i) {
            const char16_t c = number[i].unicode();
            buffer[i] = static_cast<char>(c);
            exponent = exponent || c == u'e' || c == u'E';
            nonZero = nonZero || (!exponent && c >= u'1' && c <= u'9');
        }
        double value = 0;
        // from_chars takes no notice of the locale, so the point is always the decimal sign. A
        // number out of range, such as 1e999, comes back as an error.
        const auto result = std::from_chars(buffer, buffer + number.size(), value);
        if (result.ec != std::errc() || result.ptr != buffer + number.size() || !std::isfinite(value))
            return false;
        // Below the normal doubles, or a non-zero number read as zero: left to QJsonDocument.
        if (value == 0 ? nonZero : std::fabs(value) < std::numeric_limits<double>::min())
            return false;
        constexpr double KTwoTo63 = 9223372036854775808.0;
        // The upper bound is exclusive because 2^63 no longer fits in int64_t, while -2^63 does.
        // The check has to precede the cast, which is undefined outside that range. 1e2 becomes
        // Int 100, 0.5 goes on as Double.
        if (value == std::trunc(value) && value >= -KTwoTo63 && value < KTwoTo63) {
            member.Kind = TKXFlatMember::TKind::Int;
            member.Int = static_cast<int64_t>(value);
            return true;
        }
        member.Kind = TKXFlatMember::TKind::Double;
        member.Dbl = value;
        return true;
    }

    static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    bool SkipDigits() {
        const qsizetype start = FPos;
        while (IsDigit(Peek()))
            ++FPos;
        return FPos > start;
    }

    QStringView FText;
    qsizetype FPos = 0;
};

} // namespace

bool ReadFlatJsonObject(QStringView text, std::vector<TKXFlatMember>& members) {
    return TFlatReader(text).Object(members);
}

} // namespace kx
