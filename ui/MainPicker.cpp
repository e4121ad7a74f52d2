// The searchable picker: the list in the overlay behind ShowPicker, its rows, search and result.
#include "ui/MainPicker.h"

#include "core/Lang.h"
#include "ui/Main.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <algorithm>

namespace kx {

namespace {

// Shows a list of choices in the overlay, narrows it by the search text and hands back the key of
// the row taken. FItems keeps the choices unchanged; Fill has the filter turn the search text into
// FShown, whose entries refer to FItems by index. FMade counts how many of these have a row
// control, and scrolling makes more of them in order. A click, or Enter on a single hit, ends in
// RowClick. ShowPicker sets the order of calls: build, fill, lay out, then scroll to the selected
// row.
std::vector<QString> TextsOf(const std::vector<TKXChoiceItem>& items) {
    std::vector<QString> texts;
    texts.reserve(items.size());
    for (const TKXChoiceItem& item : items)
        texts.push_back(item.Text);
    return texts;
}

// Keeps the order of the items, as TextsOf does, so that one index means the same item in both
// lists.
std::vector<int> LevelsOf(const std::vector<TKXChoiceItem>& items) {
    std::vector<int> levels;
    levels.reserve(items.size());
    for (const TKXChoiceItem& item : items)
        levels.push_back(item.Level);
    return levels;
}

} // namespace

// The filter is built from FItems, since items has already been moved from. This relies on FItems
// being declared before FFilter in the class: members are initialised in that order, not in the
// order written here.
TKXPicker::TKXPicker(QWidget* panel, IKXShell& shell, const QString& title, std::vector<TKXChoiceItem> items,
                     const QString& selectedKey, TKXPickerResult onResult)
    : QObject(panel), FShell(shell), FItems(std::move(items)), FFilter(TextsOf(FItems), LevelsOf(FItems)),
      FSel(selectedKey), FOnSel(std::move(onResult)) {
    BuildHead(panel, title);
    // For a short list FSearch stays null, so code that uses the input has to check for it.
    if (PickerHasSearch(int(FItems.size())))
        BuildSearch(panel);
    BuildList(panel);
}

void TKXPicker::BuildHead(QWidget* panel, const QString& title) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    auto* head = new TKXControl(panel);
    head->SetAlign(alTop);
    head->SetHeight(metrics.HeadHeight);
    head->SetPadding(metrics.HeadPadding);
    // Closing here gives the caller no answer, as only RowClick calls the result procedure.
    TKXKit::IconButton(
        head, QStringLiteral("close"), [this](QObject*) { FShell.CloseDialog(); }, TKXTheme::Brand, 0,
        metrics.CloseButton)
        ->SetAlign(alRight);
    auto* label = new TKXLabel(head);
    label->SetAlign(alClient);
    label->SetStyle(TKXTheme::DialogTitle);
    label->SetTrimming(ttCharacter);
    label->SetText(title);
}

void TKXPicker::BuildSearch(QWidget* panel) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    auto* box = new TKXRectangle(panel);
    box->SetAlign(alTop);
    box->SetHeight(metrics.SearchHeight);
    box->SetMargins(metrics.SearchMargins);
    box->SetFill(TKXTheme::WindowBackground);
    box->SetStroke(TKXTheme::Border);
    box->SetRadius(metrics.SearchRadius);
    box->SetPadding(metrics.SearchPadding);
    CreateIcon(box, QStringLiteral("search"), TKXTheme::TextMuted, metrics.SearchGlyph)->SetAlign(alLeft);

    FSearch = new QLineEdit(box);
    FSearch->setFrame(false);
    StyleInput(FSearch, TKXTheme::FieldInput);
    FSearch->setPlaceholderText(Tr("Suchen"));
    // The input is a plain Qt widget without SetAlign, so SetDock enters it into the box's layout,
    // and the Realign below applies it.
    SetDock(FSearch, alClient, TKXMargins(metrics.SearchGap, 0, 0, 0));
    FSearch->show();
    // textChanged also fires when code sets the text, so the list follows that as well as typing.
    Listen(FSearch, &QLineEdit::textChanged, this, [this](QObject*) { SearchChange(); });
    Listen(FSearch, &QLineEdit::returnPressed, this, [this](QObject*) { ChooseOnlyHit(); });
    box->Realign();
}

void TKXPicker::BuildList(QWidget* panel) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    FScroll = new TKXScrollBox(panel);
    FScroll->SetAlign(alClient);
    FScroll->SetMargins(metrics.ListMargins);
    if (FShell.FormFactor() == ffDesktop) {
        TKXScrollBar* bar = TKXScrollBar::Attach(FScroll, panel, metrics.ScrollBarWidth);
        bar->SetMargins(TKXMargins(0, 0, 0, metrics.ScrollBarBottom));
    }
    FList = new TKXStack(FScroll);
    FList->SetAlign(alTop);
    // Must stay 0: MakeRowsAbove and ScrollToSelected compute a row's top as the list's top
    // padding plus index times RowHeight, and a gap would put each further row lower than they
    // expect.
    FList->SetGap(0);
    FList->SetPadding(metrics.ListPadding);
    Listen(FScroll, &TKXScrollBox::ViewportChanged, this, [this](QObject*) { MakeVisibleRows(); });
}

void TKXPicker::Fill(const QString& filter) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    FList->BeginUpdate();
    // Takes the spacer out along with the old rows, so FRest and FMade have to start afresh. With
    // the old count, MakeRowsAbove would take the first rows of the new result for made and leave
    // them out.
    FList->Clear();
    FRest = nullptr;
    FShown = FFilter.Rows(filter);
    FMade = 0;
    if (FShown.empty()) {
        TKXText* none = TKXKit::Text(FList, Tr("Nichts gefunden"), TKXTheme::BodyMuted);
        none->SetMargins(TKXMargins(metrics.EmptyIndent, 0, 0, 0));
    }
    // Comes before the rows are made, because MakeVisibleRows measures from the scroll position; a
    // place far down in the old list would make needless rows.
    FScroll->SetViewportPosition(QPointF(0, 0));
    MakeVisibleRows();
    FList->EndUpdate();
    FList->Relayout();
}

void TKXPicker::MakeVisibleRows() {
    // The first Fill runs before the panel is laid out, when the scroll box may not have its
    // height yet, so MaxHeight is the least that counts. With a view of 500 scrolled to 300, rows
    // starting above 1300 are made: those in sight and a reserve below.
    const double view = std::max(FScroll->Height(), TKXTheme::Picker.MaxHeight);
    MakeRowsAbove(FScroll->ViewportPosition().y() + 2 * view);
}

void TKXPicker::MakeRowsAbove(double y) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    const double top = FList->Padding().Top;
    // With a top padding of 8, rows of 40 and y at 100, the rows at 8, 48 and 88 are made and the
    // one at 128 waits. A call that would add nothing returns here and leaves the spacer alone,
    // which keeps frequent scroll events cheap.
    if (FMade >= FShown.size() || top + metrics.RowHeight * double(FMade) >= y)
        return;
    FList->BeginUpdate();
    // The spacer stands at the end, where the new rows are added, so the old one goes and a
    // shorter one follows them.
    FreeControlLater(FRest);
    while (FMade < FShown.size() && top + metrics.RowHeight * double(FMade) < y) {
        AddRow(FItems[FShown[FMade].Index], FShown[FMade]);
        ++FMade;
    }
    if (FMade < FShown.size()) {
        // With 400 rows shown and 30 made, the spacer is 370 rows high. The total stays the same
        // as rows are made, so the scroll range does not jump.
        FRest = TKXKit::Spacer(FList, metrics.RowHeight * double(FShown.size() - FMade));
    }
    FList->EndUpdate();
}

void TKXPicker::AddRow(const TKXChoiceItem& item, const TKXPickerRow& row) {
    const TKXPickerMetrics& metrics = TKXTheme::Picker;
    auto* pressable = new TKXPressable(FList);
    pressable->SetHeight(metrics.RowHeight);
    pressable->SetRadius(metrics.RowRadius);
    pressable->SetSelected(item.Key == FSel);
    pressable->SetPadding(TKXMargins(row.Indent, metrics.RowPadY, metrics.RowPadX, metrics.RowPadY));
    // The row itself is the connection's context, so the connection ends when Fill removes the
    // row, although the picker lives on.
    OnClick(pressable, pressable, [this, key = item.Key](QObject*) { RowClick(key); });
    if (pressable->Selected())
        CreateIcon(pressable, QStringLiteral("check"), TKXTheme::SoonStrong, metrics.RowGlyph)
            ->SetAlign(alRight);
    if (!item.Icon.isEmpty()) {
        TKXIcon* icon = CreateIcon(pressable, item.Icon, TKXTheme::Accent, metrics.RowGlyph);
        icon->SetAlign(alLeft);
        icon->SetMargins(TKXMargins(0, 0, metrics.RowGlyphGap, 0));
    }
    auto* label = new TKXLabel(pressable);
    label->SetAlign(alClient);
    // A heading differs in its style alone; its row can be chosen like the others.
    label->SetStyle(row.Heading ? TKXTheme::PickerHeading : TKXTheme::Body);
    label->SetTrimming(ttCharacter);
    label->SetText(item.Text);
}

void TKXPicker::RowClick(const QString& key) {
    // Copied first, because closing the overlay gives up the panel that owns this picker; no
    // member is read after that. The result comes last, so an overlay it opens is not closed again
    // here.
    TKXPickerResult onResult = FOnSel;
    FShell.CloseDialog(); // the picker holds no page, so this closes without asking
    if (onResult)
        onResult(key);
}

void TKXPicker::SearchChange() {
    if (FSearch)
        Fill(FSearch->text());
}

void TKXPicker::ChooseOnlyHit() {
    // With more hits Enter would have to guess; with none there is nothing to choose.
    if (FShown.size() == 1)
        RowClick(FItems[FShown.front().Index].Key);
}

void TKXPicker::ScrollToSelected() {
    // Searches FShown and not the row controls, so a selected row far down is found before its
    // control exists.
    const auto selected = std::find_if(FShown.begin(), FShown.end(), [this](const TKXPickerRow& row) {
        return FItems[row.Index].Key == FSel;
    });
    if (selected == FShown.end())
        return;
    // With a padding of 8 and rows of 40, the row at index 20 starts at 808 and the list scrolls
    // to 688. Index 2 starts at 88, which would give -32, so the list stays at 0.
    const double rowTop =
        FList->Padding().Top + TKXTheme::Picker.RowHeight * double(selected - FShown.begin());
    FScroll->SetViewportPosition(QPointF(0, std::max(0.0, rowTop - TKXTheme::Picker.SelectedTop)));
    // Fill made rows for the top of the list only; this adds those down to the new position and
    // below it.
    MakeVisibleRows();
}

std::vector<TKXPressable*> TKXPicker::Rows() const {
    std::vector<TKXPressable*> rows;
    for (QObject* child : FList->children()) {
        // The spacer and the text for an empty result are children of the list too; the cast
        // passes over them.
        if (auto* row = qobject_cast<TKXPressable*>(child))
            rows.push_back(row);
    }
    return rows;
}

// ---- the shell's side ----

void TfrmMain::ShowPicker(const QString& title, const std::vector<TKXChoiceItem>& items,
                          const QString& selectedKey, TKXPickerResult onResult) {
    RunGuarded(this, "picker", [&] {
        TKXRectangle* panel = ShowOverlay(TKXTheme::Picker.Width, PickerPanelHeight(int(items.size())));
        auto* picker = new TKXPicker(panel, *this, title, items, selectedKey, std::move(onResult));
        picker->Fill(QString());
        // Gives the scroll box its size before ScrollToSelected sets a position in it.
        panel->Realign();
        // On a phone, focus in the input would bring up the on-screen keyboard over the list, so
        // there the user has to tap it.
        if (!FMobile && picker->Search())
            picker->Search()->setFocus();
        picker->ScrollToSelected();
    });
}

} // namespace kx
