#pragma once
// A quick reader of the JSON objects that carry received rows: one level of members whose values are
// texts, numbers, true, false or null. It gives exactly what QJsonDocument gives for such an object, or
// declines, and QJsonDocument reads the text instead.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace kx {

// One member as QJsonDocument would give it: a number that is a whole number within 64 bits is Int
// (5.0 and 1e2 too), any other number Double.
struct TKXFlatMember {
    enum class TKind { Null, Bool, Int, Double, Text };
    QStringView Name; // into the text that was read
    TKind Kind = TKind::Null;
    int64_t Int = 0; // Bool: 0 or 1
    double Dbl = 0;
    QString Text;
};

// Reads the caller-owned text into members, in the order they stand; false (members undefined) when
// the text is anything else or anything this reader does not take for certain: nested arrays or
// objects, escapes in a name, a control character or an unpaired surrogate in a text, an integer of
// more than 18 digits, a number out of range or below the normal doubles, forms QJsonDocument is
// lenient about ("1.", ".5"), and every text QJsonDocument refuses. Names listed twice are left to the
// caller (QJsonDocument keeps the last). Never raises.
bool ReadFlatJsonObject(QStringView text, std::vector<TKXFlatMember>& members);

} // namespace kx
