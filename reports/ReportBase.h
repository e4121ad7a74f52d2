#pragma once
// The base the vehicle file and the agricultural diesel statement are drawn with: the writer and its
// set-up, the title band of page 1, the band of every further page, and the drawing blocks (section
// heading, key-figure boxes, note box, key/value grid, status pill). Internal to the reports.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Types.h"
#include "logic/Stats.h"
#include "reports/Pdf.h"
#include "reports/ReportModels.h"
#include "reports/Reports.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

class TKXCatalog;
class TKXRepo;

// One fact of a key/value grid: the registration certificate's field code (or empty), label, value.
struct TKVItem {
    QString Code;
    QString Key;
    QString Value;
};
// Appends the fact when its trimmed value is not empty.
void AddKV(std::vector<TKVItem>& items, const QString& code, const QString& key, const QString& value);

// The boxes of a key-figure row: label, value and hint (empty for none) of each box.
struct TKpiList {
    QStringList Labels, Values, Hints;
    void Add(const QString& label, const QString& value, const QString& hint) {
        Labels << label;
        Values << value;
        Hints << hint;
    }
};

// The page colours of the reports.
namespace rc {
inline constexpr TKXPdfColor Navy = 0x0E2A5C;
inline constexpr TKXPdfColor Orange = 0xF7941D;
inline constexpr TKXPdfColor Amber = 0xFFB238;
inline constexpr TKXPdfColor PaleBlue = 0xB9C6DE;
inline constexpr TKXPdfColor Text = 0x142039;
inline constexpr TKXPdfColor Muted = 0x56627A;
inline constexpr TKXPdfColor LightFill = 0xEEF2F8;
inline constexpr TKXPdfColor Rule = 0xDCE2EC;
inline constexpr TKXPdfColor Stripe = 0xF6F8FB;
inline constexpr TKXPdfColor NoteFill = 0xFFF2DF;
inline constexpr TKXPdfColor Code = 0x8A94A6;
inline constexpr TKXPdfColor White = 0xFFFFFF;
inline constexpr TKXPdfColor FixedCosts = 0x5B7BB5;
inline constexpr TKXPdfColor OtherCosts = 0xA9B4C6;
} // namespace rc

// The font sizes of a key-figure box: label, value, hint.
inline constexpr float KKpiLabel = 7.5f, KKpiValue = 14.5f, KKpiHint = 7;

// The writer of one report run and the blocks the reports are made of. Owns its writer; references the
// repository and the catalog (which may be null: item ids are then shown as they are). One thread.
class TReportBase {
public:
    TReportBase(TKXRepo& repo, TKXCatalog* catalog, TDate today, TKXReportProgress progress);
    TReportBase(const TReportBase&) = delete;
    TReportBase& operator=(const TReportBase&) = delete;

    TKXPdf& Pdf() { return FPdf; }

protected:
    // Document information, brand, footer text and the band handler of pages 2 and later; opens page 1.
    void BeginReport(const QString& title, const QString& runTitle);
    // The title band of page 1; logo is an image index or -1. The cursor ends at 138.
    void DrawTitleBlock(const QString& eyebrow, const QString& headline, const QString& subline, int logo,
                        bool showDate);
    void DrawRunningHeader();
    void SectionHeading(const QString& title, const QString& hint, float minSpace);
    void KpiRow(const TKpiList& kpis, bool highlightFirst);
    void NoteBox(const QString& text);
    void KeyValueGrid(const QString& subTitle, const std::vector<TKVItem>& items, bool showCodes);
    float StatusPill(TKXDueStatus status, const QString& text, float x, float y);
    // Lines from BoxLines, the first at baseline y, each in a text box of width.
    void DrawLines(float x, float y, float width, const QStringList& lines, float size, bool bold,
                   TKXPdfColor color, TKXPdfAlign align);
    // The empty-state line of a section: grey 9 pt at the cursor, which moves down by 18.
    void EmptyText(const QString& text);
    // The cost breakdown bar with its legend of four groups (energy, maintenance, fixed, other).
    void CostSplitBar(const TKXCostSplit& split, const QString& currency);
    // The place of a table row the caller draws into (a share bar, a status pill).
    struct TRowBox {
        float Top = 0;
        float Height = 0;
        float Middle() const { return Top + Height / 2; }
    };
    // A table row that starts on the page it ends on, also where a cell wraps; answers its place.
    TRowBox DecoratedRow(const QStringList& values);
    // A share bar in a table cell of the row whose top is rowTop.
    void ShareBar(int column, TKXPdfColor color, float rowTop, double percent);
    // The catalog name of an item id in the UI language; the id when the catalog does not know it.
    QString ItemText(const QString& id) { return FNames.Item(id); }
    // Reports progress when the caller asked for it.
    void Progress(double fraction) const;

    TKXPdf FPdf;
    TKXRepo& FRepo;
    TKXReportNames FNames;
    TDate FToday;
    QString FRunTitle;
    int FMark = -1;
    TKXReportProgress FProgress;
};

// "erstellt am <date>".
QString CreatedOnText(TDate date);
// The width of a date column: at least minWidth, and wide enough for the longest date of the UI
// language (its dates may be longer than dd.mm.yyyy) at size plus the cell padding.
float DateColumnWidth(float minWidth, float size);

} // namespace kx
