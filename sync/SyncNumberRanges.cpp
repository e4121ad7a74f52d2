/*
 * Keeps a set of numbers as a map from the first to the last number of each range, and converts it
 * to and from settings text and JSON. The map stays sorted, and its ranges neither overlap nor
 * touch; lookup, counting and the defaulted comparison rely on that, since equal sets then have
 * equal maps. AddSpan and RemoveSpan do the changing, and both readers go through AddSpan, so
 * stored data in any order or with overlaps comes out in the same normal form.
 */
#include "sync/SyncNumberRanges.h"

#include <QJsonArray>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

constexpr int64_t KRangesMax = TKXNumberRanges::KMaxNumber;

// A number of a text item, at most one above the largest package number (so that a range reaching
// beyond is cut, not dropped); 0 for anything that is none.
int64_t NumberOf(QStringView text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        return 0;
    return std::min<int64_t>(number, KRangesMax + 1);
}

int64_t NumberOf(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Written as a negation so that NaN is refused as well.
    if (!(number >= 1) || std::floor(number) != number)
        return 0;
    // The comparison has to come before the cast, because converting a double beyond the range of
    // int64_t is undefined.
    return number > static_cast<double>(KRangesMax) ? KRangesMax + 1 : static_cast<int64_t>(number);
}

} // namespace

TKXNumberRanges TKXNumberRanges::Span(int64_t first, int64_t last) {
    TKXNumberRanges ranges;
    ranges.AddSpan(first, last);
    return ranges;
}

void TKXNumberRanges::AddSpan(int64_t first, int64_t last) {
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, KMaxNumber);
    if (last < first)
        return;
    // Ranges that overlap or touch the new one merge with it (bounded numbers: no sum overflows).
    auto it = FRanges.upper_bound(first);
    // upper_bound finds the first range that starts after first, so only the one before it can
    // reach back to the new span. Adding 6-8 to 3-5 and 9: 5 + 1 reaches 6, so the loop starts at
    // 3-5, takes in 9 as well and leaves the single range 3-9.
    if (it != FRanges.begin()) {
        const auto before = std::prev(it);
        if (before->second + 1 >= first)
            it = before;
    }
    while (it != FRanges.end() && it->first <= last + 1) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = FRanges.erase(it);
    }
    FRanges.emplace(first, last);
}

void TKXNumberRanges::Add(const TKXNumberRanges& other) {
    for (const auto& [first, last] : other.FRanges)
        AddSpan(first, last);
}

void TKXNumberRanges::RemoveSpan(int64_t first, int64_t last) {
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, KMaxNumber);
    if (last < first)
        return;
    auto it = FRanges.upper_bound(first);
    if (it != FRanges.begin() && std::prev(it)->second >= first)
        it = std::prev(it);
    while (it != FRanges.end() && it->first <= last) {
        // Both ends are copied because erase invalidates the entry. Removing 4-6 from 1-10 puts
        // back 1-3 and 7-10.
        const int64_t from = it->first;
        const int64_t to = it->second;
        it = FRanges.erase(it);
        if (from < first)
            FRanges.emplace(from, first - 1);
        // The iterator moves to the remainder, which starts above last and so ends the loop.
        if (to > last)
            it = FRanges.emplace(last + 1, to).first;
    }
}

void TKXNumberRanges::Remove(const TKXNumberRanges& other) {
    for (const auto& [first, last] : other.FRanges)
        RemoveSpan(first, last);
}

TKXNumberRanges TKXNumberRanges::Common(const TKXNumberRanges& other) const {
    TKXNumberRanges common;
    auto a = FRanges.begin();
    auto b = other.FRanges.begin();
    while (a != FRanges.end() && b != other.FRanges.end()) {
        // Ranges that do not meet need no test: 1-5 and 7-9 give the span 7 to 5, which AddSpan
        // ignores. The range that ends first is then passed, as nothing later in the other set can
        // meet it.
        common.AddSpan(std::max(a->first, b->first), std::min(a->second, b->second));
        if (a->second < b->second)
            ++a;
        else
            ++b;
    }
    return common;
}

bool TKXNumberRanges::Contains(int64_t number) const {
    auto it = FRanges.upper_bound(number);
    return it != FRanges.begin() && std::prev(it)->second >= number;
}

int64_t TKXNumberRanges::Count() const {
    int64_t count = 0;
    for (const auto& [first, last] : FRanges)
        count += last - first + 1; // at most KMaxNumber in all
    return count;
}

QString TKXNumberRanges::Text() const {
    QStringList items;
    for (const auto& [first, last] : FRanges)
        items << (first == last ? QString::number(first)
                                : QString::number(first) + QLatin1Char('-') + QString::number(last));
    return items.join(QLatin1Char(','));
}

TKXNumberRanges TKXNumberRanges::FromText(const QString& text) {
    TKXNumberRanges ranges;
    for (QStringView item : QStringView(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // An earlier form kept the time a number was first awaited after an at sign.
        if (const qsizetype at = item.indexOf(QLatin1Char('@')); at >= 0)
            item = item.left(at);
        // The search starts at the second character so that a leading minus counts as a sign: "-5"
        // is read as one negative number and dropped.
        const qsizetype dash = item.indexOf(QLatin1Char('-'), 1);
        const int64_t first = NumberOf(dash < 0 ? item : item.left(dash));
        const int64_t last = dash < 0 ? first : NumberOf(item.mid(dash + 1));
        if (first > 0 && last >= first)
            ranges.AddSpan(first, last);
    }
    return ranges;
}

QString TKXNumberRanges::Json() const {
    QString json = QStringLiteral("[");
    for (const auto& [first, last] : FRanges) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        if (first == last)
            json += QString::number(first);
        else if (last == first + 1)
            json += QString::number(first) + QLatin1Char(',') + QString::number(last);
        else
            json += QLatin1Char('[') + QString::number(first) + QLatin1Char(',') + QString::number(last) +
                    QLatin1Char(']');
    }
    return json + QLatin1Char(']');
}

TKXNumberRanges TKXNumberRanges::FromJson(const QJsonValue& value) {
    TKXNumberRanges ranges;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isArray()) {
            // An item that is no usable number arrives as 0, which AddSpan cuts to an empty span
            // and ignores.
            ranges.Add(NumberOf(item));
            continue;
        }
        const QJsonArray pair = item.toArray();
        // An array of any other length than two gives 0 and is skipped by the test below.
        const int64_t first = pair.size() == 2 ? NumberOf(pair[0]) : 0;
        const int64_t last = pair.size() == 2 ? NumberOf(pair[1]) : 0;
        if (first > 0 && last >= first)
            ranges.AddSpan(first, last);
    }
    return ranges;
}

} // namespace kx
