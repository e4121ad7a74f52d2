#pragma once
// A set of package numbers held as closed ranges: the numbers a device awaits of another, those it gave
// up, those a snapshot lacks. A gap of any size costs one range, so no such set needs a bound.

#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <map>

namespace kx {

// Numbers from 1 to KMaxNumber; anything outside is no package number and is left out (a range reaching
// beyond is cut there). A value; any thread.
class TKXNumberRanges {
public:
    // The largest package number: names carry it in ten digits.
    static constexpr int64_t KMaxNumber = 9999999999;

    TKXNumberRanges() = default;
    // Every number from first to last (none when last < first).
    static TKXNumberRanges Span(int64_t first, int64_t last);

    void Add(int64_t number) { AddSpan(number, number); }
    void AddSpan(int64_t first, int64_t last);
    void Add(const TKXNumberRanges& other);
    void Remove(int64_t number) { RemoveSpan(number, number); }
    void RemoveSpan(int64_t first, int64_t last);
    void Remove(const TKXNumberRanges& other);
    // The numbers that are also in other.
    TKXNumberRanges Common(const TKXNumberRanges& other) const;

    bool Contains(int64_t number) const;
    bool Empty() const { return FRanges.empty(); }
    // How many numbers.
    int64_t Count() const;
    // The smallest number; 0 when empty.
    int64_t Lowest() const { return FRanges.empty() ? 0 : FRanges.begin()->first; }
    // first -> last of each range, ascending, never touching.
    const std::map<int64_t, int64_t>& Ranges() const { return FRanges; }
    bool operator==(const TKXNumberRanges&) const = default;

    // As settings keep it: "3,7-9,12".
    QString Text() const;
    // Reads Text, also the "<number>@<time>" items and plain lists of earlier settings; unreadable items
    // are left out.
    static TKXNumberRanges FromText(const QString& text);
    // As device records and snapshots keep it: a JSON array of numbers and [first,last] pairs,
    // "[3,[7,9],12]"; a reader that knows only numbers still reads the single ones.
    QString Json() const;
    // Reads Json; anything else in the array (and anything but an array) is left out.
    static TKXNumberRanges FromJson(const QJsonValue& value);

private:
    std::map<int64_t, int64_t> FRanges;
};

} // namespace kx
