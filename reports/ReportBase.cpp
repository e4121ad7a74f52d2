/*
 * Sets up a PDF writer for one report and draws the shared building blocks of its pages, from the
 * top down along the cursor FPdf.FY. The constructor sets colours and margins; BeginReport has to
 * follow before any drawing, because it loads the brand mark, installs the page header handler and
 * opens page 1, whose top DrawTitleBlock then fills. Blocks of variable height measure their
 * wrapped text first, reserve the space, and only then read the cursor, since reserving may start
 * a new page. They leave the cursor below themselves for the next block.
 */
#include "reports/ReportBase.h"
#include "reports/Texts.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "reports/PdfBrand.h"

#include <QLocale>
#include <algorithm>

namespace kx {

void AddKV(std::vector<TKVItem>& items, const QString& code, const QString& key, const QString& value) {
    // Trimming only decides whether the fact is kept; the value is stored with its spaces.
    if (!value.trimmed().isEmpty())
        items.push_back({code, key, value});
}

QString CreatedOnText(TDate date) {
    return Tr("erstellt am %1").arg(FormatDateOrDash(date));
}

float DateColumnWidth(float minWidth, float size) {
    // Digits are all as wide, so the 28th of each month gives every width a date can have; a sum row
    // draws its date in bold.
    float widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QString date = FormatDateOrDash(EncodeDate(2024, month, 28));
        widest =
            std::max({widest, TKXPdf::TextWidth(date, size, false), TKXPdf::TextWidth(date, size, true)});
    }
    // The 10 points are the cell padding. With minWidth 52, a widest date of 47.5 gives 57.5, and
    // one of 40 gives 52.
    return std::max(minWidth, widest + 10);
}

// A date of 0 or less stands for the current day. The repository is held by reference and must
// outlive the report.
TReportBase::TReportBase(TKXRepo& repo, TKXCatalog* catalog, TDate today, TKXReportProgress progress)
    : FRepo(repo), FNames(catalog), FToday(today > 0 ? today : TKXClock::Today()),
      FProgress(std::move(progress)) {
    // Must equal the cursor position DrawRunningHeader ends with.
    FPdf.FMarginTop = 66;
    // The placeholders stay in the text until saving, when the page total is known. The language
    // is the one in force at construction.
    FPdf.FFooterPageFormat = Tr("Seite %d von %d");
    FPdf.FHeaderFill = rc::Navy;
    FPdf.FHeaderText = rc::White;
    FPdf.FStripeFill = rc::Stripe;
    FPdf.FTextColor = rc::Text;
    FPdf.FLineColor = rc::Rule;
    FPdf.FFooterColor = rc::Muted;
}

void TReportBase::BeginReport(const QString& title, const QString& runTitle) {
    FRunTitle = runTitle;
    FPdf.FTitle = runTitle;
    FPdf.FSubject = title;
    FPdf.FAuthor = QStringLiteral("Karvex");
    FMark = ApplyBrand(FPdf);
    FPdf.FFooterLeft = JoinNonBlank({runTitle, CreatedOnText(FToday)});
    // The handler has to be set before later pages open. It leaves out page 1, where
    // DrawTitleBlock draws a taller band. It captures this, which holds because the class cannot
    // be copied.
    FPdf.FOnPageHeader = [this](TKXPdf& pdf) {
        if (pdf.PageCount() >= 2)
            DrawRunningHeader();
    };
    FPdf.NewPage();
}

void TReportBase::DrawRunningHeader() {
    FPdf.Rect(0, 0, TKXPdf::KPageWidth, 44, rc::Navy, PdfNoColor, 0, 0.5f);
    FPdf.Rect(0, 44, TKXPdf::KPageWidth, 2, rc::Orange, PdfNoColor);
    FPdf.TextBox(FPdf.FMarginLeft, 26.5f, FPdf.ContentWidth() - BrandMarkWidth() - 24, FRunTitle, 9, true,
                 rc::White);
    DrawBrandMark(FPdf, FMark, true);
    // The band ends at 46, so content starts 20 points below it.
    FPdf.FY = 66;
}

void TReportBase::DrawTitleBlock(const QString& eyebrow, const QString& headline, const QString& subline,
                                 int logo, bool showDate) {
    const float right = TKXPdf::KPageWidth - FPdf.FMarginRight;
    const float left = FPdf.FMarginLeft;
    FPdf.Rect(0, 0, TKXPdf::KPageWidth, 112, rc::Navy, PdfNoColor, 0, 0.5f);
    FPdf.Rect(0, 112, TKXPdf::KPageWidth, 4, rc::Orange, PdfNoColor);
    FPdf.Text(left, 36, QLocale().toUpper(eyebrow), 8.5f, true, rc::Amber);
    // The 150 points kept free on the right hold the logo box, 100 wide, and a gap of 50.
    FPdf.TextBox(left, 64, FPdf.ContentWidth() - 150, headline, 22, true, rc::White);
    FPdf.TextBox(left, 84, FPdf.ContentWidth() - 150, subline, 10, false, rc::PaleBlue);
    DrawBrandMark(FPdf, FMark, true);
    // A logo takes the place of the date, even when showDate is set; the footer still carries the
    // date.
    if (logo >= 0) {
        // The white box leaves the logo a border of 6 at the sides and 4 above and below: 100 - 12
        // = 88 and 34 - 8 = 26.
        FPdf.Rect(right - 100, 40, 100, 34, rc::White, PdfNoColor, 6, 0.5f);
        FPdf.DrawImageFit(logo, right - 94, 44, 88, 26, false, 0);
    } else if (showDate) {
        FPdf.Text(right, 50, CreatedOnText(FToday), 8, false, rc::PaleBlue, paRight);
    }
    FPdf.FY = 138;
}

void TReportBase::SectionHeading(const QString& title, const QString& hint, float minSpace) {
    // minSpace should cover the heading and the start of what follows, so that a heading is not
    // left alone at the foot of a page.
    FPdf.EnsureSpace(minSpace);
    float y = FPdf.FY;
    // The extra gap is dropped near the top of a page. With a top margin of 66, a cursor at 70
    // stays, while one at 200 moves to 212 and ends at 239.
    if (y > FPdf.FMarginTop + 10)
        y += 12;
    const float left = FPdf.FMarginLeft;
    FPdf.Text(left, y + 11, title, 12.5f, true, rc::Navy);
    FPdf.Rect(left, y + 16, 22, 2.5f, rc::Orange, PdfNoColor);
    if (!hint.isEmpty())
        FPdf.Text(left + FPdf.ContentWidth(), y + 11, hint, 8.5f, false, rc::Muted, paRight);
    FPdf.FY = y + 27;
}

void TReportBase::KpiRow(const TKpiList& kpis, bool highlightFirst) {
    const int n = int(kpis.Labels.size());
    if (n == 0)
        return;
    // There are n - 1 gaps of 8. For a content width of 500 and 4 boxes, (500 - 24) / 4 = 119, and
    // the last box starts at 381 and ends at 500.
    const float w = (FPdf.ContentWidth() - (8.0f * float(n) - 8)) / float(n);
    // A text too wide for its box wraps, and every box of the row grows with the tallest.
    struct TBoxLines {
        QStringList Label, Value, Hint;
        // A single line adds nothing, as the base height of 58 already has room for it.
        float LabelExtra() const { return float(Label.size() - 1) * KKpiLabel * TKXPdf::KLineStep; }
        float ValueExtra() const { return float(Value.size() - 1) * KKpiValue * TKXPdf::KLineStep; }
        float HintExtra() const { return float(Hint.size() - 1) * KKpiHint * TKXPdf::KLineStep; }
    };
    std::vector<TBoxLines> boxes;
    float extra = 0;
    for (int i = 0; i < n; ++i) {
        // The highlighted label is bold, so it has to be measured in bold too; the drawing loop
        // repeats the same condition.
        const bool highlighted = i == 0 && highlightFirst;
        // Labels sets the number of boxes. Values and hints may be shorter lists, as value(i)
        // yields an empty text past the end.
        TBoxLines box{TKXPdf::BoxLines(kpis.Labels[i], KKpiLabel, highlighted, w - 20),
                      TKXPdf::BoxLines(kpis.Values.value(i), KKpiValue, true, w - 20),
                      TKXPdf::BoxLines(kpis.Hints.value(i), KKpiHint, false, w - 20)};
        extra = std::max(extra, box.LabelExtra() + box.ValueExtra() + box.HintExtra());
        boxes.push_back(std::move(box));
    }
    FPdf.EnsureSpace(58 + extra);
    const float y = FPdf.FY;
    for (int i = 0; i < n; ++i) {
        const float x = FPdf.FMarginLeft + (w + 8) * float(i);
        const bool highlighted = i == 0 && highlightFirst;
        const TKXPdfColor labelColor = highlighted ? rc::Navy : rc::Muted;
        const TBoxLines& box = boxes[std::size_t(i)];
        FPdf.Rect(x, y, w, 58 + extra, highlighted ? rc::Orange : rc::LightFill, PdfNoColor, 8, 0.5f);
        DrawLines(x + 10, y + 15, w - 20, box.Label, KKpiLabel, highlighted, labelColor, paLeft);
        // Each baseline moves down by the extra lines of the texts above it in the same box.
        DrawLines(x + 10, y + 35 + box.LabelExtra(), w - 20, box.Value, KKpiValue, true, rc::Navy, paLeft);
        DrawLines(x + 10, y + 49 + box.LabelExtra() + box.ValueExtra(), w - 20, box.Hint, KKpiHint, false,
                  labelColor, paLeft);
    }
    FPdf.FY = y + 68 + extra;
}

void TReportBase::DrawLines(float x, float y, float width, const QStringList& lines, float size, bool bold,
                            TKXPdfColor color, TKXPdfAlign align) {
    // The line step must match the one used to measure the extra height in KpiRow and
    // KeyValueGrid, or wrapped text would leave its box.
    for (qsizetype k = 0; k < lines.size(); ++k)
        FPdf.TextBox(x, y + float(k) * size * TKXPdf::KLineStep, width, lines[k], size, bold, color, align);
}

void TReportBase::NoteBox(const QString& text) {
    const float width = FPdf.ContentWidth();
    const QStringList lines = TKXPdf::WrapText(text, 8.5f, false, width - 28);
    // Three lines give 12 * 3 + 14 = 50, with baselines at 16, 28 and 40 below the top.
    const float h = 12.0f * float(lines.size()) + 14;
    FPdf.EnsureSpace(h);
    const float y = FPdf.FY;
    const float left = FPdf.FMarginLeft;
    FPdf.Rect(left, y, width, h, rc::NoteFill, PdfNoColor, 6, 0.5f);
    FPdf.Rect(left, y, 3.5f, h, rc::Orange, PdfNoColor);
    for (qsizetype k = 0; k < lines.size(); ++k)
        FPdf.Text(left + 14, y + 16 + 12.0f * float(k), lines[k], 8.5f, false, rc::Text);
    FPdf.FY = y + h + 10;
}

void TReportBase::KeyValueGrid(const QString& subTitle, const std::vector<TKVItem>& items, bool showCodes) {
    if (items.empty())
        return;
    // Rounds up: 5 facts need 3 rows, and the right half of the last row stays empty.
    const int rows = int(items.size() + 1) / 2;
    // Up to 10 unwrapped rows are kept together with their title. A longer grid reserves 69, the
    // title and three rows (15 * 3 + 24), and may break between rows further down.
    FPdf.EnsureSpace(rows > 10 ? 69 : 15.0f * float(rows) + 24);
    const float y0 = FPdf.FY + 4;
    const float left = FPdf.FMarginLeft;
    FPdf.Text(left, y0 + 10, subTitle, 9.5f, true, rc::Navy);
    FPdf.FY = y0 + 15;
    const float cw = (FPdf.ContentWidth() - 18) / 2;
    const float cdw = showCodes ? 32 : 0;
    const float kw = (cw - cdw) * 0.48f;
    for (int row = 0; row < rows; ++row) {
        // A key or value too wide for its place wraps, and both facts of the row grow with it.
        QStringList keys[2], values[2];
        float extra = 0;
        for (int c = 0; c < 2; ++c) {
            const std::size_t index = std::size_t(2 * row + c);
            if (index >= items.size())
                break;
            keys[c] = TKXPdf::BoxLines(items[index].Key, 8, false, kw - 4);
            values[c] = TKXPdf::BoxLines(items[index].Value, 8.5f, true, cw - cdw - kw);
            // The taller of the key and value texts on both sides sets the row height, so the two
            // rules below line up.
            extra = std::max({extra, float(keys[c].size() - 1) * 8 * TKXPdf::KLineStep,
                              float(values[c].size() - 1) * 8.5f * TKXPdf::KLineStep});
        }
        FPdf.EnsureSpace(15 + extra);
        const float y = FPdf.FY;
        for (int c = 0; c < 2; ++c) {
            const std::size_t index = std::size_t(2 * row + c);
            if (index >= items.size())
                break;
            const TKVItem& item = items[index];
            const float x = left + (cw + 18) * float(c);
            if (showCodes && !item.Code.isEmpty())
                FPdf.TextBox(x, y + 10.5f, 29, item.Code, 6.5f, true, rc::Code);
            DrawLines(x + cdw, y + 10.5f, kw - 4, keys[c], 8, false, rc::Muted, paLeft);
            DrawLines(x + cdw + kw, y + 10.5f, cw - cdw - kw, values[c], 8.5f, true, rc::Text, paRight);
            FPdf.Line(x, y + 15 + extra, x + cw, y + 15 + extra, 0.4f, rc::Rule);
        }
        FPdf.FY = y + 15 + extra;
    }
    FPdf.FY += 8;
}

float TReportBase::StatusPill(TKXDueStatus status, const QString& text, float x, float y) {
    // A status without a case of its own keeps these neutral colours.
    TKXPdfColor fill = rc::LightFill, color = rc::Muted;
    switch (status) {
    case dsGood:
        fill = 0xE3F3EB;
        color = 0x16683F;
        break;
    case dsSoon:
        fill = 0xFFF2DF;
        color = 0x8A4500;
        break;
    case dsDue:
        fill = 0xFBE7E5;
        color = 0xA42A22;
        break;
    default:
        break;
    }
    return FPdf.Pill(x, y, text, 7.5f, fill, color, true);
}

void TReportBase::EmptyText(const QString& text) {
    // No space is reserved here, so the caller has to have 18 points left, for example through
    // minSpace of SectionHeading.
    FPdf.Text(FPdf.FMarginLeft, FPdf.FY + 10, text, 9, false, rc::Muted);
    FPdf.FY += 18;
}

void TReportBase::CostSplitBar(const TKXCostSplit& split, const QString& currency) {
    const Currency total = split.Total;
    // Also keeps the divisions by the total below away from zero.
    if (total <= Currency())
        return;
    // Amounts, colours and names are matched by index, so their order must change together.
    const Currency amounts[4] = {split.Energy, split.Maintenance, split.Fixed, split.Other};
    static const TKXPdfColor colors[4] = {rc::Orange, rc::Navy, rc::FixedCosts, rc::OtherCosts};
    const QString names[4] = {Tr("Energie"), Tr("Wartung & Pflege"), Tr("Fixkosten"), Tr("Sonstige")};
    const float left = FPdf.FMarginLeft;
    const float width = FPdf.ContentWidth();
    // The sum of the steps below: 2 + 14 + 22 + 20.
    FPdf.EnsureSpace(58);
    float y = FPdf.FY + 2;
    FPdf.Text(left, y + 8, Tr("Aufteilung der Kosten"), 8.5f, true, rc::Navy);
    y += 14;
    // The grey track lies under the segments and shows wherever they do not fill the width.
    FPdf.Rect(left, y, width, 9, rc::Rule, PdfNoColor, 4.5f, 0.5f);
    const double totalValue = total.ToDouble();
    float x = left;
    for (int i = 0; i < 4; ++i) {
        if (amounts[i] <= Currency())
            continue;
        // An amount of 300 in a total of 400 takes 375 of a width of 500. Groups of zero or less
        // get no segment but keep their legend entry.
        const float w = float(amounts[i].ToDouble() / totalValue) * width;
        FPdf.Rect(x, y, w, 9, colors[i], PdfNoColor);
        x += w;
    }
    y += 22;
    const float column = width / 4;
    for (int i = 0; i < 4; ++i) {
        const float cx = left + float(i) * column;
        FPdf.Rect(cx, y - 7, 7, 7, colors[i], PdfNoColor, 1.5f);
        FPdf.TextBox(cx + 11, y, column - 14, names[i], 7.5f, true, rc::Text);
        FPdf.TextBox(cx + 11, y + 10, column - 14,
                     FormatMoney(amounts[i], currency) + QStringLiteral(" · ") +
                         FormatPercent(0, amounts[i].ToDouble() / totalValue * 100),
                     7.5f, false, rc::Muted);
    }
    FPdf.FY = y + 20;
}

TReportBase::TRowBox TReportBase::DecoratedRow(const QStringList& values) {
    const float height = FPdf.TableRowHeight(values, false);
    FPdf.EnsureSpace(height);
    // The place is noted after a possible page break and before TableRow draws, so it is the top
    // of the row itself.
    const TRowBox box{FPdf.FY, height};
    FPdf.TableRow(values);
    return box;
}

void TReportBase::ShareBar(int column, TKXPdfColor color, float rowTop, double percent) {
    const float w = FPdf.ColumnWidth(column) - 10;
    const float x = FPdf.ColumnX(column) + 5;
    FPdf.Rect(x, rowTop + 5.5f, w, 5, rc::Rule, PdfNoColor, 2.5f, 0.5f);
    // The fill stays between 2.5 points and the full track: with a track of 80, 1 percent gives
    // 2.5 instead of 0.8, and 150 percent gives 80. Zero or less shows the track alone.
    if (percent > 0)
        FPdf.Rect(x, rowTop + 5.5f, std::max(2.5f, w * float(std::min(100.0, percent)) / 100), 5, color,
                  PdfNoColor, 2.5f, 0.5f);
}

void TReportBase::Progress(double fraction) const {
    if (FProgress)
        FProgress(std::clamp(fraction, 0.0, 1.0));
}

// The list alternates German and English. Each German text must equal the literal passed to Tr,
// and the translation has to keep its placeholders.
void RegisterReportBaseTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Seite %d von %d", "Page %d of %d",
        "erstellt am %1", "created on %1",
        "Aufteilung der Kosten", "Cost breakdown",
        "Energie", "Energy",
        "Wartung & Pflege", "Maintenance & care",
        "Fixkosten", "Fixed costs",
        "Sonstige", "Other",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
