#pragma once
// The searchable choice list the main window shows in its overlay for ShowPicker, the vehicle
// chooser and the actions menu.

#include "ui/MainMenuRules.h"
#include "ui/Page.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QLineEdit;

namespace kx {

class TKXPressable;
class TKXScrollBox;
class TKXStack;

// The list's state and its rows. Created in the overlay panel by the main window and freed with it;
// the rows, the scroll box and the search input live in the panel too. The rows a filter shows are
// made as they come into view (a spacer stands for the rest, so the list has its full height at
// once): a keystroke costs the rows on screen, not all 400. A chosen row closes the overlay first and
// then hands its key to the result procedure. Main thread only.
class TKXPicker : public QObject {
    Q_OBJECT
public:
    // Builds head, search box (for lists of more than 12 items) and list into panel, which the
    // window has sized for the items; the rows follow with Fill.
    TKXPicker(QWidget* panel, IKXShell& shell, const QString& title, std::vector<TKXChoiceItem> items,
              const QString& selectedKey, TKXPickerResult onResult);

    // Shows the rows of the items whose text contains filter (at most 400), or "Nichts gefunden".
    void Fill(const QString& filter);
    // The rows the current filter shows, made or not yet.
    const std::vector<TKXPickerRow>& Shown() const { return FShown; }
    // Hands the row's key on after closing the overlay.
    void RowClick(const QString& key);
    // Refills with the search text.
    void SearchChange();
    // Enter in the search: chooses the hit when the filter left exactly one.
    void ChooseOnlyHit();
    // Scrolls the first selected row to 120 below the top of the list; nothing without one.
    void ScrollToSelected();

    QLineEdit* Search() const { return FSearch; }
    TKXStack* List() const { return FList; }
    TKXScrollBox* Scroll() const { return FScroll; }
    // The rows made so far, in order.
    std::vector<TKXPressable*> Rows() const;
    // Makes the shown rows whose top lies above y (in list coordinates).
    void MakeRowsAbove(double y);

private:
    void BuildHead(QWidget* panel, const QString& title);
    void BuildSearch(QWidget* panel);
    void BuildList(QWidget* panel);
    void AddRow(const TKXChoiceItem& item, const TKXPickerRow& row);
    // Makes rows down to two panel heights below the top of the view.
    void MakeVisibleRows();

    IKXShell& FShell;
    std::vector<TKXChoiceItem> FItems;
    TKXPickerFilter FFilter;
    QString FSel;
    TKXPickerResult FOnSel;
    std::vector<TKXPickerRow> FShown;
    std::size_t FMade = 0;      // the first FMade rows of FShown exist
    QPointer<TKXControl> FRest; // stands for the rows not made yet
    TKXStack* FList = nullptr;
    TKXScrollBox* FScroll = nullptr;
    QLineEdit* FSearch = nullptr;
};

} // namespace kx
