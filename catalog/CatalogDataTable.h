#pragma once
// The row form of the built-in catalog tables and the one loop that turns a table into callback calls.
//
// The tables are constant data in the producer units; everything derived (child keys, inherited icons
// and defaults, sort numbers, the expansion of the two long applies_to lists) happens here, so that the
// tables read like the lists they stand for. Header only: the producers share it and nothing else does.

#include "catalog/CatalogAdd.h"

#include <QStringList>
#include <span>

namespace kx::catalogdata {

// A cell marked so takes the value of the item's parent (for a top-level item: empty).
inline constexpr const char* kAsParent = nullptr;
// An empty cell: no icon, no defaults.
inline constexpr const char* kNone = "";

// One built-in item as written in a table; all texts UTF-8.
struct TItemRow {
    // Full system key of a top-level item; a child's key starts with "." and is appended to the key of
    // the top-level row above it, which becomes its parent.
    const char* key;
    const char* nameDe;
    const char* nameEn;
    const char* icon;      // icon name, "" or kAsParent
    const char* appliesTo; // entries joined by ","; an entry "M" or "E" stands for a whole list
    const char* defaults;  // compact JSON, "" or kAsParent
    const char* color = "";
    // 0: the next number of the sibling sequence 10, 20, 30 ...; otherwise this sort, without using up
    // a number of the sequence.
    int fixedSort = 0;
};

enum class TSortRule {
    Sequence, // siblings numbered 10, 20, 30 ... in table order
    AllZero,  // every item sort 0, so lists order them by name
};

// The motorbike types; "M" in an applies_to cell.
inline constexpr const char* kMotorbikeList =
    "vt.mofa,vt.moped,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad";
// Everything with a combustion or electric engine of its own; "E" in an applies_to cell.
inline constexpr const char* kEngineList =
    "g.car,g.commercial,vt.mofa,vt.moped,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad,"
    "vt.tractor,vt.crawler_tractor,vt.combine,g.machine,g.other";

// The stored applies_to text of a table cell: "M" and "E" replaced by their lists, order kept.
inline QString ExpandAppliesTo(const char* cell) {
    QStringList entries;
    for (const QString& entry : QString::fromUtf8(cell).split(u',')) {
        if (entry == u"M")
            entries << QString::fromLatin1(kMotorbikeList);
        else if (entry == u"E")
            entries << QString::fromLatin1(kEngineList);
        else
            entries << entry;
    }
    return entries.join(u',');
}

// Feeds the rows of one catalog, in order, to the callback. Keeps the last top-level row as the parent
// of the child rows that follow it.
class TCatalogEmitter {
public:
    TCatalogEmitter(const TCatalogAdd& add, const char* catalog, TSortRule sortRule = TSortRule::Sequence)
        : FAdd(add), FCatalog(QString::fromLatin1(catalog)), FSortRule(sortRule) {}

    void Emit(const TItemRow& row) {
        const bool isChild = row.key[0] == '.';
        const QString key = isChild ? FParent.key + QString::fromUtf8(row.key) : QString::fromUtf8(row.key);
        const QString icon = Inherited(row.icon, isChild, FParent.icon);
        const QString defaults = Inherited(row.defaults, isChild, FParent.defaults);
        const int sort = NextSort(isChild, row.fixedSort);
        if (!isChild) {
            FParent = {key, icon, defaults};
            FChildSort = 0;
        }
        FAdd(FCatalog, key, isChild ? FParent.key : QString(), QString::fromUtf8(row.nameDe),
             QString::fromUtf8(row.nameEn), icon, QString::fromLatin1(row.color),
             ExpandAppliesTo(row.appliesTo), defaults, sort);
    }

private:
    struct TParent {
        QString key, icon, defaults;
    };

    static QString Inherited(const char* cell, bool isChild, const QString& parentValue) {
        if (cell != kAsParent)
            return QString::fromUtf8(cell);
        return isChild ? parentValue : QString();
    }

    int NextSort(bool isChild, int fixedSort) {
        if (FSortRule == TSortRule::AllZero)
            return 0;
        if (fixedSort != 0)
            return fixedSort;
        int& counter = isChild ? FChildSort : FTopSort;
        counter += 10;
        return counter;
    }

    const TCatalogAdd& FAdd;
    const QString FCatalog;
    const TSortRule FSortRule;
    TParent FParent;
    int FTopSort = 0;
    int FChildSort = 0;
};

// Emits a whole table as the items of one catalog.
inline void EmitTable(const TCatalogAdd& add, const char* catalog, std::span<const TItemRow> rows,
                      TSortRule sortRule = TSortRule::Sequence) {
    TCatalogEmitter emitter(add, catalog, sortRule);
    for (const TItemRow& row : rows)
        emitter.Emit(row);
}

// The part of a make's key after "make.": the name lower-cased, umlauts and "ß" written out, other
// accents dropped, "&" as "and", and every run of other characters than ASCII letters and digits as
// one "_", none at either end ("Lynk & Co" gives "lynk_and_co", "Škoda" gives "skoda").
QString MakeKeyFromName(const QString& name);

} // namespace kx::catalogdata
