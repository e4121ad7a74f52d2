#include "pages/catalogs/ScopeChips.h"

#include "pages/catalogs/CatalogsLook.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QFontMetricsF>
#include <algorithm>

namespace kx {

using L = TKXCatalogsLook;

namespace {

QString WithName(const QString& caption, const QString& name) {
    QString text = caption;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, name);
}

// The cut that lets names of that much room in all share it: every name longer than the cut is cut to
// it. Only asked when the names together are longer than the room.
double EvenCut(std::vector<double> names, double room) {
    std::sort(names.begin(), names.end());
    double used = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const double even = (room - used) / double(names.size() - i);
        if (names[i] >= even)
            return even;
        used += names[i];
    }
    return names.empty() ? 0 : names.back();
}

} // namespace

std::vector<double> ScopeChipNameWidths(const std::vector<TKXScopeChipWidths>& chips, double width,
                                        double spacing, double minName) {
    std::vector<double> names;
    double fixed = chips.empty() ? 0 : spacing * double(chips.size() - 1);
    double full = 0;
    for (const TKXScopeChipWidths& chip : chips) {
        names.push_back(chip.Name);
        fixed += chip.Fixed;
        full += chip.Name;
    }
    if (fixed + full <= width)
        return names;
    const double cut = EvenCut(names, width - fixed);
    if (cut >= minName) {
        for (double& name : names)
            name = std::min(name, cut);
        return names;
    }
    for (size_t i = 0; i < chips.size(); ++i)
        names[i] = std::min(width - chips[i].Fixed, chips[i].Name);
    return names;
}

TKXScopeRow::TKXScopeRow(QWidget* parent, const QString& caption, std::vector<TKXScopeChip> chips)
    : TKXControl(parent), FChipDefs(std::move(chips)) {
    SetInitialSize(0, L::ScopeRow);
    SetHitTest(false);
    if (!caption.isEmpty()) {
        // The caption stands beside the first row of chips when they wrap.
        FCaptionWidth = TextWidth(caption, L::ScopeCaption) + L::ScopeCaptionExtra;
        auto* column = new TKXControl(this);
        column->SetWidth(FCaptionWidth);
        column->SetHitTest(false);
        column->SetAlign(alLeft);
        auto* label = new TKXLabel(column);
        label->SetStyle(L::ScopeCaption);
        label->SetText(caption);
        label->SetHeight(L::ScopeRow);
        label->SetHitTest(false);
        label->SetAlign(alTop);
    }
    for (const TKXScopeChip& chip : FChipDefs) {
        const QString bare = WithName(chip.Caption, {});
        FWidths.push_back({ChipWidth(TextWidth(bare, TKXTheme::Chip), !chip.Icon.isEmpty()),
                           TextWidth(chip.Name, TKXTheme::Chip)});
    }
    FChips = new TKXSegmented(this);
    FChips->SetMargins(TKXMargins(0, L::ScopeChipsTop, 0, 0));
    FChips->SetAlign(alClient);
    Fit(0);
}

double TKXScopeRow::ChipsWidth(double width) const {
    return std::max(0.0, width - FCaptionWidth);
}

void TKXScopeRow::Fit(double width) {
    // Each text is measured rounded up on its own, so a caption as a whole may come out a unit wider.
    const double room = width > 0 ? ChipsWidth(width) - double(FChipDefs.size()) : 0;
    const std::vector<double> names =
        room > 0 ? ScopeChipNameWidths(FWidths, room, TKXTheme::ChipSpacing, L::ScopeNameMin)
                 : std::vector<double>();
    const QFontMetricsF metrics(TKXTheme::Font(TKXTheme::Chip));
    QStringList captions;
    for (size_t i = 0; i < FChipDefs.size(); ++i) {
        const TKXScopeChip& chip = FChipDefs[i];
        const bool whole = names.empty() || names[i] >= FWidths[i].Name;
        const QString name =
            whole ? chip.Name : metrics.elidedText(chip.Name, Qt::ElideRight, std::max(0.0, names[i]));
        if (name.isEmpty() && !chip.Name.isEmpty()) {
            // No room for even a letter of the name: the caption as a whole is cut, so that it ends in "…".
            const double bare = TextWidth(WithName(chip.Caption, {}), TKXTheme::Chip);
            captions << metrics.elidedText(WithName(chip.Caption, chip.Name), Qt::ElideRight,
                                           std::max(0.0, bare + names[i]));
            continue;
        }
        captions << WithName(chip.Caption, name);
    }
    if (captions == FCaptions)
        return;
    FCaptions = captions;
    FChips->ClearItems();
    for (size_t i = 0; i < FChipDefs.size(); ++i)
        FChips->Add(FChipDefs[i].Key, FCaptions[qsizetype(i)], FChipDefs[i].Icon);
}

double TKXScopeRow::HeightForWidth(double width) {
    Fit(width);
    return std::max(L::ScopeRow, L::ScopeChipsTop + FChips->HeightForWidth(ChipsWidth(width)));
}

void TKXScopeRow::DoResized() {
    Fit(Width());
}

} // namespace kx
