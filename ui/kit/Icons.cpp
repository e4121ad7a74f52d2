/*
 * Turns an icon name into something painted. A name is stripped of its fill suffix and looked up
 * in a fixed table of path strings, the path is parsed once and kept in a cache inside
 * IconDrawing, and TKXIcon holds its own copy of the result. The fill suffix never reaches the
 * drawing: it is read from the name again at paint time and passed to PaintIcon as a flag.
 * PaintIcon does the scaling, turning, filling and stroking and needs no widget, so other painting
 * code gets the same look. The cache is shared and unlocked, which is why the functions that reach
 * it belong to the main thread.
 */
#include "ui/kit/Icons.h"

#include "core/Text.h"
#include "ui/kit/SvgPath.h"
#include "ui/kit/Theme.h"

#include <QHash>
#include <QPainter>
#include <array>

namespace kx {

namespace {

// One table row. Both pointers refer to string literals, so the whole table is a compile-time
// constant and nothing is parsed until a name is asked for. The array's size is written out: an
// entry too many does not compile, but one too few leaves a last entry with null pointers, so
// change the count together with the entries.
struct TIconEntry {
    const char* Name;
    const char* Path;
};

// Own line drawings in a 24 x 24 box, meant for a stroke of 2 with round caps. Dots are drawn as
// tiny circles so that they show with any cap style.
constexpr std::array<TIconEntry, 69> KIcons{{
    {"alert", "M12 3.5 L21.5 20 H2.5 Z M12 9.5 V14 M11.4 17 a0.6 0.6 0 1 0 1.2 0 a0.6 0.6 0 1 0 -1.2 0"},
    {"archive", "M3 4 H21 V8.5 H3 Z M4.5 8.5 V19 a1 1 0 0 0 1 1 H18.5 a1 1 0 0 0 1 -1 V8.5 M10 12.5 H14"},
    {"bell", "M6 16.5 V11 a6 6 0 0 1 12 0 V16.5 L19.5 18 H4.5 Z M10 20.5 a2 2 0 0 0 4 0"},
    {"bike", "M2 17 a3.5 3.5 0 1 0 7 0 a3.5 3.5 0 1 0 -7 0 M15 17 a3.5 3.5 0 1 0 7 0 a3.5 3.5 0 1 0 -7 0 "
             "M5.5 17 L9 11 H14.5 L18.5 17 M9 11 L11.5 15.5 H13.5 L14.5 11 M14.5 11 L13.5 6.5 H16.5"},
    {"boat", "M2.5 16 H21.5 L18.5 20.5 H5.5 Z M12 2.5 V16 M12 4 L18.5 13.5 H12"},
    {"bolt", "M13.5 2.5 L4.5 13.5 H12 L10.5 21.5 L19.5 10.5 H12 Z"},
    {"calendar", "M5 4.5 H19 a2 2 0 0 1 2 2 V19 a2 2 0 0 1 -2 2 H5 a2 2 0 0 1 -2 -2 V6.5 a2 2 0 0 1 2 -2 Z "
                 "M8 2.5 V6.5 M16 2.5 V6.5 M3 10 H21"},
    {"camera",
     "M4 7 H7.5 L9.5 4.5 H14.5 L16.5 7 H20 a1.5 1.5 0 0 1 1.5 1.5 V18 a1.5 1.5 0 0 1 -1.5 1.5 H4 "
     "a1.5 1.5 0 0 1 -1.5 -1.5 V8.5 A1.5 1.5 0 0 1 4 7 Z M8.5 13 a3.5 3.5 0 1 0 7 0 a3.5 3.5 0 1 0 -7 0"},
    {"car", "M3 16 V12 L5 7 a2 2 0 0 1 1.8 -1.2 H17.2 a2 2 0 0 1 1.8 1.2 L21 12 V16 Z M3 12 H21 "
            "M5 16 V18.5 H8 V16 M16 16 V18.5 H19 V16 M6 14 H7.5 M16.5 14 H18"},
    {"chart", "M3 20 H21 M6.5 20 V12 M12 20 V5 M17.5 20 V9"},
    {"check", "M4 12.5 L9.5 18 L20 6.5"},
    {"chevron_down", "M6 9 L12 15 L18 9"},
    {"chevron_left", "M15 6 L9 12 L15 18"},
    {"chevron_right", "M9 6 L15 12 L9 18"},
    {"chevron_up", "M6 15 L12 9 L18 15"},
    {"clock", "M3 12 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M12 7 V12 L15.5 14"},
    {"close", "M6 6 L18 18 M18 6 L6 18"},
    {"cloud", "M7 19 A4.5 4.5 0 0 1 6.3 10.05 A6 6 0 0 1 17.6 9.05 A5 5 0 0 1 17 19 Z"},
    {"cloud_off", "M7 19 A4.5 4.5 0 0 1 6.3 10.05 A6 6 0 0 1 17.6 9.05 A5 5 0 0 1 17 19 Z M3 3 L21 21"},
    {"copy", "M16 8 V5 a1 1 0 0 0 -1 -1 H5 a1 1 0 0 0 -1 1 V15 a1 1 0 0 0 1 1 H8 "
             "M9 8 H19 a1 1 0 0 1 1 1 V19 a1 1 0 0 1 -1 1 H9 a1 1 0 0 1 -1 -1 V9 a1 1 0 0 1 1 -1 Z"},
    {"database", "M4 5.5 a8 2.5 0 1 0 16 0 a8 2.5 0 1 0 -16 0 M4 5.5 V18.5 a8 2.5 0 0 0 16 0 V5.5 "
                 "M4 12 a8 2.5 0 0 0 16 0"},
    {"download", "M12 3 V15 M7 10 L12 15 L17 10 M4 20 H20"},
    {"drop", "M12 3 C12 3 5 10.5 5 14.5 a7 7 0 0 0 14 0 C19 10.5 12 3 12 3 Z"},
    {"edit", "M4 20 L5 15.5 L15.8 4.7 a2.2 2.2 0 0 1 3.1 0 L19.3 5.1 a2.2 2.2 0 0 1 0 3.1 L8.5 19 Z "
             "M14 6.5 L17.5 10"},
    {"euro", "M17.5 6.5 A7 7 0 1 0 17.5 17.5 M4 10 H13 M4 14 H13"},
    {"expand", "M14 4 H20 V10 M20 4 L13.5 10.5 M10 20 H4 V14 M4 20 L10.5 13.5"},
    {"eye", "M2 12 C4.5 7 8 5 12 5 S19.5 7 22 12 C19.5 17 16 19 12 19 S4.5 17 2 12 Z "
            "M9 12 a3 3 0 1 0 6 0 a3 3 0 1 0 -6 0"},
    {"eye_off", "M2 12 C4.5 7 8 5 12 5 S19.5 7 22 12 C19.5 17 16 19 12 19 S4.5 17 2 12 Z "
                "M9 12 a3 3 0 1 0 6 0 a3 3 0 1 0 -6 0 M3 3 L21 21"},
    {"file",
     "M14 3 H6.5 a1.5 1.5 0 0 0 -1.5 1.5 V19.5 a1.5 1.5 0 0 0 1.5 1.5 H17.5 a1.5 1.5 0 0 0 1.5 -1.5 V8 Z "
     "M14 3 V8 H19 M8.5 13 H15.5 M8.5 17 H15.5"},
    {"filter", "M3 4.5 H21 L14 12.5 V19 L10 21 V12.5 Z"},
    {"fuel", "M4 21 V5 a2 2 0 0 1 2 -2 H12 a2 2 0 0 1 2 2 V21 M2.5 21 H15.5 M7 7 H11 V10.5 H7 Z "
             "M14 9.5 H15.5 a2 2 0 0 1 2 2 V16 a1.5 1.5 0 0 0 3 0 V8.5 L17.5 5.5"},
    {"gauge",
     "M4 18 A8.5 8.5 0 1 1 20 18 M12 15.5 L16 10 M11.4 15.5 a0.6 0.6 0 1 0 1.2 0 a0.6 0.6 0 1 0 -1.2 0"},
    {"globe", "M3 12 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M12 3 a4 9 0 0 1 0 18 a4 9 0 0 1 0 -18 M3 12 H21 "
              "M4.5 7.5 H19.5 M4.5 16.5 H19.5"},
    {"home", "M3 11 L12 3.5 L21 11 M5.5 9 V20 H18.5 V9 M10 20 V14 H14 V20"},
    {"info", "M3 12 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M12 11 V16.5 M11.4 7.8 a0.6 0.6 0 1 0 1.2 0 a0.6 0.6 0 "
             "1 0 -1.2 0"},
    {"key", "M3.5 15.5 a4 4 0 1 0 8 0 a4 4 0 1 0 -8 0 M10.3 12.7 L20 3 M17 6 L19.5 8.5 M14.5 8.5 L16.5 10.5"},
    {"leaf", "M4 20 C4 11 9 4 20 4 C20 15 13 20 4 20 Z M4 20 L13 11"},
    {"list", "M9 6 H20 M9 12 H20 M9 18 H20 M4 6 a0.75 0.75 0 1 0 1.5 0 a0.75 0.75 0 1 0 -1.5 0 "
             "M4 12 a0.75 0.75 0 1 0 1.5 0 a0.75 0.75 0 1 0 -1.5 0 M4 18 a0.75 0.75 0 1 0 1.5 0 a0.75 0.75 0 "
             "1 0 -1.5 0"},
    {"lock", "M5 11 H19 a1 1 0 0 1 1 1 V20 a1 1 0 0 1 -1 1 H5 a1 1 0 0 1 -1 -1 V12 a1 1 0 0 1 1 -1 Z "
             "M8 11 V7.5 a4 4 0 0 1 8 0 V11"},
    {"machine", "M2.5 16.5 H13.5 V11.5 H10 V7.5 H5 V11.5 H2.5 Z M13.5 12.5 L17.5 5 L21.5 11 L19 13 "
                "M3 20 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0 M10 20 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0"},
    {"mail", "M4 5.5 H20 a1 1 0 0 1 1 1 V17.5 a1 1 0 0 1 -1 1 H4 a1 1 0 0 1 -1 -1 V6.5 a1 1 0 0 1 1 -1 Z "
             "M3.5 6.5 L12 13 L20.5 6.5"},
    {"menu", "M4 6 H20 M4 12 H20 M4 18 H20"},
    {"monitor", "M3 4 H21 a1 1 0 0 1 1 1 V15 a1 1 0 0 1 -1 1 H3 a1 1 0 0 1 -1 -1 V5 a1 1 0 0 1 1 -1 Z "
                "M12 16 V20 M8 20 H16"},
    {"more", "M4 12 a1 1 0 1 0 2 0 a1 1 0 1 0 -2 0 M11 12 a1 1 0 1 0 2 0 a1 1 0 1 0 -2 0 "
             "M18 12 a1 1 0 1 0 2 0 a1 1 0 1 0 -2 0"},
    {"paperclip", "M20 11.5 L12 19.5 a5 5 0 0 1 -7 -7 L13.5 4 a3.5 3.5 0 0 1 5 5 L10 17.5 a2 2 0 0 1 -3 -3 "
                  "L15 6.5"},
    {"phone", "M6 3 H9 L10.5 7.5 L8.5 9.5 a11 11 0 0 0 6 6 L16.5 13.5 L21 15 V18 a3 3 0 0 1 -3 3 "
              "A15 15 0 0 1 3 6 a3 3 0 0 1 3 -3 Z"},
    {"pin", "M12 21.5 C12 21.5 19 15 19 9.5 A7 7 0 0 0 5 9.5 C5 15 12 21.5 12 21.5 Z "
            "M9.5 9.5 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0"},
    {"plus", "M12 5 V19 M5 12 H19"},
    {"qr", "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H16.5 V16.5 H14 Z "
           "M19.5 14 H20 M17 20 H20 V17.5 M14 19.5 V20"},
    {"refresh", "M20 11 A8 8 0 0 0 5.5 7 M4 13 A8 8 0 0 0 18.5 17 M5.5 3 V7 H9.5 M18.5 21 V17 H14.5"},
    {"route", "M4 19 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 M16 5 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 "
              "M8 19 H15.5 a3.5 3.5 0 0 0 0 -7 H8.5 a3.5 3.5 0 0 1 0 -7 H16"},
    {"scan", "M3 8 V5 a2 2 0 0 1 2 -2 H8 M16 3 H19 a2 2 0 0 1 2 2 V8 M21 16 V19 a2 2 0 0 1 -2 2 H16 "
             "M8 21 H5 a2 2 0 0 1 -2 -2 V16 M3 12 H21"},
    {"search", "M4 10.5 a6.5 6.5 0 1 0 13 0 a6.5 6.5 0 1 0 -13 0 M15.2 15.2 L20.5 20.5"},
    {"settings", "M6 12 a6 6 0 1 0 12 0 a6 6 0 1 0 -12 0 M9.5 12 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0 "
                 "M18 12 L20.8 12 M16.24 16.24 L18.22 18.22 M12 18 L12 20.8 M7.76 16.24 L5.78 18.22 "
                 "M6 12 L3.2 12 M7.76 7.76 L5.78 5.78 M12 6 L12 3.2 M16.24 7.76 L18.22 5.78"},
    {"share", "M15.5 5 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0 M3.5 12 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0 "
              "M15.5 19 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0 M8.2 10.8 L15.8 6.2 M8.2 13.2 L15.8 17.8"},
    {"sliders",
     "M4 6 H7 M11 6 H20 M7 6 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 M4 12 H13 M17 12 H20 "
     "M13 12 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 M4 18 H5 M9 18 H20 M5 18 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0"},
    {"smartphone",
     "M7 2.5 H17 a1.5 1.5 0 0 1 1.5 1.5 V20 a1.5 1.5 0 0 1 -1.5 1.5 H7 a1.5 1.5 0 0 1 -1.5 -1.5 V4 "
     "A1.5 1.5 0 0 1 7 2.5 Z M11 18.5 H13"},
    {"star", "M12 3.3 L14.47 9.4 L21.04 9.86 L15.99 14.1 L17.58 20.49 L12 17 L6.42 20.49 L8.01 14.1 "
             "L2.96 9.86 L9.53 9.4 Z"},
    {"sync", "M4 12 A8 8 0 0 1 18 6.7 M20 12 A8 8 0 0 1 6 17.3 M18.5 2.5 V7 H14 M5.5 21.5 V17 H10"},
    {"tag", "M3 12.5 V4 a1 1 0 0 1 1 -1 H12.5 L21 11.5 L11.5 21 Z M6.5 7.5 a1 1 0 1 0 2 0 a1 1 0 1 0 -2 0"},
    {"tank", "M3 10 a4 4 0 0 1 4 -4 H17 a4 4 0 0 1 4 4 V16 a4 4 0 0 1 -4 4 H7 a4 4 0 0 1 -4 -4 Z "
             "M14 6 V3 H18 V6 M3.5 14 H20.5"},
    {"tire", "M3 12 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M8 12 a4 4 0 1 0 8 0 a4 4 0 1 0 -8 0"},
    {"tractor",
     "M2.5 16.5 a4.5 4.5 0 1 0 9 0 a4.5 4.5 0 1 0 -9 0 M16 18 a2.5 2.5 0 1 0 5 0 a2.5 2.5 0 1 0 -5 0 "
     "M4.5 12.5 V4.5 H11 L12.5 11 H19.5 V15.5 M12.5 11 V16.5 H16 M17 11 V7.5"},
    {"trailer", "M2 5.5 H16 V15.5 H2 Z M16 13.5 H22 M5 18 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 "
                "M10 18 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0"},
    {"trash", "M4 6.5 H20 M9 6.5 V4 H15 V6.5 M6 6.5 L7 20 a1 1 0 0 0 1 1 H16 a1 1 0 0 0 1 -1 L18 6.5 "
              "M10 10.5 V17 M14 10.5 V17"},
    {"truck", "M2 5 H14 V16 H2 Z M14 9 H18 L21.5 12.5 V16 H14 M4.5 18 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0 "
              "M15.5 18 a2 2 0 1 0 4 0 a2 2 0 1 0 -4 0"},
    {"upload", "M12 15 V3 M7 8 L12 3 L17 8 M4 20 H20"},
    {"user", "M8 8 a4 4 0 1 0 8 0 a4 4 0 1 0 -8 0 M4 21 a8 7 0 0 1 16 0"},
    {"wrench",
     "M15 3.5 a4.5 4.5 0 0 0 -4.2 6.2 L3.8 16.7 a2 2 0 0 0 2.8 2.8 L13.6 12.5 A4.5 4.5 0 0 0 19.8 8.3 "
     "L17 11.1 L13.8 10.2 L12.9 7 Z"},
}};

// Table names must not end in this suffix, because IconPath cuts it off before it searches;
// "cloud_off" and "eye_off" are ordinary names and stay whole.
const QString KFillSuffix = QStringLiteral("_fill");

} // namespace

// Names compare in ASCII letter case only, so that no Unicode case rule (the Kelvin sign, the long s)
// turns a foreign name into one of the table's.
bool IsFilledIconName(const QString& name) {
    // The length test comes first because right() must not be asked for more characters than the
    // view has. The bare name "_fill" passes both tests and counts as filled, with an empty key
    // left over for the search.
    return name.size() >= KFillSuffix.size() &&
           SameAscii(QStringView(name).right(KFillSuffix.size()), KFillSuffix);
}

QString IconPath(const QString& name) {
    // The key is a view into name, so cutting the suffix copies nothing; it stays valid because
    // name outlives the search. "Truck_FILL" gives the key "Truck", which matches the entry
    // "truck", while "chevron_down" is searched for as it stands.
    const QStringView key =
        IsFilledIconName(name) ? QStringView(name).left(name.size() - KFillSuffix.size()) : QStringView(name);
    // A plain search from the front, so the first match wins and the table needs no sorting.
    // IconDrawing calls this just for names it has not cached yet, which keeps the cost away from
    // repeated use.
    for (const TIconEntry& entry : KIcons) {
        if (SameAscii(key, QString::fromLatin1(entry.Name)))
            return QLatin1String(entry.Path);
    }
    // An unknown name is no error: the empty string goes through ParseSvgPath like any other path
    // and ends as an empty drawing, which the painting code skips.
    return QString();
}

// The cache key is the name exactly as given, so "truck", "Truck" and "truck_fill" take three
// entries with equal drawings. Unknown names are cached as well, so they are not searched for
// again. The clearing test runs before the insert, so the cache grows to 257 entries at most and
// then starts again with one.
const QPainterPath& IconDrawing(const QString& name) {
    static QHash<QString, QPainterPath> drawings;
    auto it = drawings.constFind(name);
    if (it == drawings.constEnd()) {
        // The names come from the program; the bound only keeps odd ones from piling up.
        if (drawings.size() > 256)
            drawings.clear();
        // Uses the iterator that insert returns, since the earlier one marks the end and may be
        // stale after the clear.
        it = drawings.insert(name, ParseSvgPath(IconPath(name)));
    }
    // Refers into the hash itself. A later call may clear the hash or move its entries while
    // inserting, so a caller that keeps the drawing must copy it, as SetIcon does.
    return *it;
}

// Lists the plain names alone; each of them can also be asked for with the fill suffix, which has
// no entry of its own.
QStringList IconNames() {
    QStringList names;
    names.reserve(static_cast<qsizetype>(KIcons.size()));
    for (const TIconEntry& entry : KIcons)
        names << QLatin1String(entry.Name);
    return names;
}

// ---- TKXIcon ----

TKXIcon::TKXIcon(QWidget* parent)
    : TKXControl(parent), FColor(TKXTheme::Unstyled), FStroke(TKXTheme::IconStroke) {
    SetHitTest(false);
    SetInitialSize(TKXTheme::IconSize, TKXTheme::IconSize);
}

// Compares the full name with its letter case. Going from "truck" to "truck_fill" therefore counts
// as a change and repaints, which is needed although the drawing is the same, because paintEvent
// reads the filled form from FIcon.
void TKXIcon::SetIcon(const QString& name) {
    if (name == FIcon)
        return;
    FIcon = name;
    // Takes a copy, so the icon does not depend on the cache being cleared later. QPainterPath
    // shares its data between copies, so this costs little.
    FPath = IconDrawing(name);
    update();
}

void TKXIcon::SetColor(QRgb color) {
    if (color == FColor)
        return;
    FColor = color;
    update();
}

// The width is kept in drawing units and multiplied by the scale while painting, so lines keep
// their proportion to the drawing when the control is resized.
void TKXIcon::SetStroke(double units) {
    FStroke = units;
    update();
}

// The angle is stored as given and not reduced to one turn: going from 0 to 360 counts as a change
// and repaints, although the picture looks the same.
void TKXIcon::SetRotationAngle(double degrees) {
    if (degrees == FRotation)
        return;
    FRotation = degrees;
    update();
}

void PaintIcon(QPainter& painter, const QSizeF& size, const QPainterPath& path, bool filled, QRgb color,
               double stroke, double rotation) {
    if (path.isEmpty())
        return;
    // Fits the square drawing box into the area by its shorter side and centres it. For the
    // 24-unit box in an area of 48 x 24 that means a scale of 1 and an offset of 12 across and 0
    // down.
    const TKXFit fit = FitSquare(size.width(), size.height(), TKXTheme::IconBox);
    // QTransform applies the step added last to a point first. A point is therefore scaled, then
    // moved by the fit offset, then turned about the middle of the area. In the 48 x 24 area the
    // drawing's centre (12, 12) moves to (24, 12), which is the point the rotation leaves in
    // place. Adding the scale before the rotation would have the centre offsets scaled too, and
    // the icon would swing out of its place.
    QTransform transform;
    if (rotation != 0) {
        transform.translate(size.width() / 2, size.height() / 2);
        transform.rotate(rotation);
        transform.translate(-size.width() / 2, -size.height() / 2);
    }
    transform.translate(fit.Dx, fit.Dy);
    transform.scale(fit.Scale, fit.Scale);
    // Maps the path instead of setting the transform on the painter, so the caller's painter keeps
    // its own transform. The pen is not covered by this mapping, which is why its width is scaled
    // separately below.
    const QPainterPath drawn = transform.map(path);

    // This hint stays set on the caller's painter after the call.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // fromRgba keeps the alpha part of the colour; the QColor constructor taking a QRgb would drop
    // it and paint translucent icons solid.
    const QColor fore = QColor::fromRgba(color);
    // The fill comes before the stroke so that the outline lies on top of the fill's edge. Open
    // lines are closed for filling, so a shape made of single straight strokes, such as "plus",
    // encloses no area and looks the same either way.
    if (filled)
        painter.fillPath(drawn, fore);
    // At the initial 22 x 22 size the scale is 22 / 24, about 0.917, so a stroke of 2 units
    // becomes about 1.83 wide.
    QPen pen(fore, stroke * fit.Scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(drawn, pen);
}

void TKXIcon::paintEvent(QPaintEvent*) {
    if (FPath.isEmpty())
        return;
    QPainter painter(this);
    // The opacity is set on the painter and multiplies with the alpha of FColor, so both take
    // effect. It has to be set on each paint because a new QPainter starts fully opaque.
    painter.setOpacity(AbsoluteOpacity());
    // Passes the control's current size, so a resized icon is fitted afresh and nothing scaled is
    // stored.
    PaintIcon(painter, QSizeF(Width(), Height()), FPath, IsFilledIconName(FIcon), FColor, FStroke, FRotation);
}

// The given size replaces the initial one from the constructor, for both sides, so the drawing
// fills the control without empty margins at two of its sides.
TKXIcon* CreateIcon(QWidget* parent, const QString& name, QRgb color, double size) {
    auto* icon = new TKXIcon(parent);
    icon->SetSize(size, size);
    icon->SetColor(color);
    icon->SetIcon(name);
    return icon;
}

} // namespace kx
