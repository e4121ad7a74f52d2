/*
 * Turns plain values into what the picker and the menus show, with sizes and limits taken from
 * TKXTheme::Picker. A TKXPickerFilter folds its texts once when it is built, and Rows then answers
 * each filter text without changing it. The remaining functions keep no state apart from the fixed
 * list of tiles, whose routes NewEntryTarget maps to the page to push.
 */
#include "ui/MainMenuRules.h"

#include "ui/kit/Theme.h"

#include <algorithm>

namespace kx {

double PickerPanelHeight(int itemCount) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    if (PickerHasSearch(itemCount))
        return metrics.MaxHeight;
    // An empty list still gets the height of one row, so the panel never shrinks to its bare
    // frame.
    const int rows = std::max(1, itemCount);
    return std::min(metrics.RowHeight * rows + metrics.FrameHeight, metrics.MaxHeight);
}

bool PickerHasSearch(int itemCount) {
    return itemCount >= TKXTheme::Picker.SearchFrom;
}

TKXPickerFilter::TKXPickerFilter(const std::vector<QString>& texts, std::vector<int> levels)
    : FLevels(std::move(levels)) {
    FLowered.reserve(texts.size());
    for (const QString& text : texts)
        FLowered.push_back(text.toLower());
    // Pads missing levels with 0 and drops surplus ones, so Rows can read a level for every text.
    FLevels.resize(FLowered.size(), 0);
}

std::vector<TKXPickerRow> TKXPickerFilter::Rows(const QString& filter) const {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    const QString needle = filter.trimmed().toLower();
    const bool filtered = !needle.isEmpty();
    const bool headings = !filtered && Count() > metrics.HeadingsAbove;
    std::vector<TKXPickerRow> rows;
    // The limit counts rows found, not items looked at, so a match far down a long list still
    // appears.
    for (int i = 0; i < Count() && int(rows.size()) < metrics.MaxRows; ++i) {
        if (filtered && !FLowered[i].contains(needle))
            continue;
        TKXPickerRow row;
        // The position in the full list, not among the matches: filtering "Audi", "Golf" by " GOL
        // " gives one row with index 1.
        row.Index = i;
        row.Indent = filtered ? metrics.RowPadX : metrics.IndentStep * FLevels[i] + metrics.RowPadX;
        row.Heading = headings && FLevels[i] == 0;
        rows.push_back(row);
    }
    return rows;
}

const std::vector<TKXMenuTile>& NewEntryTiles() {
    static const std::vector<TKXMenuTile> tiles = {
        {QStringLiteral("new:fuel"), QStringLiteral("Tanken"), QStringLiteral("fuel")},
        {QStringLiteral("new:charge"), QStringLiteral("Laden"), QStringLiteral("bolt")},
        {QStringLiteral("new:service"), QStringLiteral("Wartung"), QStringLiteral("wrench")},
        {QStringLiteral("new:cost"), QStringLiteral("Kosten"), QStringLiteral("euro")},
        {QStringLiteral("new:trip"), QStringLiteral("Fahrt"), QStringLiteral("route")},
        {QStringLiteral("new:tire"), QStringLiteral("Reifen"), QStringLiteral("tire")},
        {QStringLiteral("new:fluid"), QStringLiteral("Betriebsstoff"), QStringLiteral("drop")},
        {QStringLiteral("new:event"), QStringLiteral("Ereignis"), QStringLiteral("alert")},
        {QStringLiteral("reminder"), QStringLiteral("Erinnerung"), QStringLiteral("bell")},
    };
    return tiles;
}

TKXPushTarget NewEntryTarget(const QString& tileRoute) {
    // "reminder" opens its own editor; "new:fuel", for example, becomes the entry editor with
    // "new:fuel" as parameter.
    if (tileRoute == QStringLiteral("reminder"))
        return {QStringLiteral("reminder_edit"), QStringLiteral("new")};
    return {QStringLiteral("entry_edit"), tileRoute};
}

QString VehicleChoiceText(const QString& name, const QString& plate) {
    return plate.isEmpty() ? name : name + QStringLiteral(" · ") + plate;
}

QString ActionMenuText(const QString& caption, const QString& icon) {
    if (caption.isEmpty())
        return icon;
    QString text = caption;
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace kx
