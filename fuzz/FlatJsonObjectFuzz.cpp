// The quick reader of received row objects against QJsonDocument: what it takes, it must read exactly
// as QJsonDocument reads it (members, kinds, numbers to the bit, texts); declining is always allowed.
#include "fuzz/FuzzSupport.h"
#include "sync/FlatJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <cstring>
#include <map>

namespace {

using kx::TKXFlatMember;

bool SameValue(const TKXFlatMember& member, const QJsonValue& value) {
    switch (member.Kind) {
    case TKXFlatMember::TKind::Null:
        return value.isNull();
    case TKXFlatMember::TKind::Bool:
        return value.isBool() && value.toBool() == (member.Int != 0);
    case TKXFlatMember::TKind::Int:
        return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong &&
               value.toInteger() == member.Int;
    case TKXFlatMember::TKind::Double: {
        const double qt = value.toDouble();
        return value.isDouble() && value.toVariant().typeId() == QMetaType::Double &&
               std::memcmp(&qt, &member.Dbl, sizeof qt) == 0;
    }
    case TKXFlatMember::TKind::Text:
        return value.isString() && value.toString() == member.Text;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = kx::fuzz::Text(data, size);
    std::vector<TKXFlatMember> members;
    if (!kx::ReadFlatJsonObject(text, members))
        return 0;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    kx::fuzz::Check(error.error == QJsonParseError::NoError && doc.isObject(), "taken, but refused by Qt");
    // QJsonDocument keeps the last of equal names.
    std::map<QString, const TKXFlatMember*> last;
    for (const TKXFlatMember& member : members)
        last[member.Name.toString()] = &member;
    const QJsonObject object = doc.object();
    kx::fuzz::Check(static_cast<size_t>(object.size()) == last.size(), "another set of names");
    for (const auto& [name, member] : last)
        kx::fuzz::Check(object.contains(name) && SameValue(*member, object.value(name)), "another value");
    return 0;
}
