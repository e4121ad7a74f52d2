#pragma once
// Rows of a long list made only as they come near the view: the list keeps the height of all its rows
// from the start, so the page scrolls and looks as if every row were there.

#include <QObject>
#include <QPointer>
#include <functional>

namespace kx {

class TKXControl;
class TKXScrollBox;
class TKXStack;

// How many of count rows of rowHeight, stacked from listTop in the scrolled content, have to exist so
// that every row whose top lies above viewBottom + margin is made (at least made, never more than
// count).
int RowsToMake(int made, int count, double listTop, double rowHeight, double viewBottom, double margin);

// Makes the rows of one list in a stack (a list card) in order, each by the maker, as the scroll box's
// view (plus one view height below it) reaches them; a spacer after the made rows holds the height of
// the rest until the last row is made. Rows must all be rowHeight high and be the stack's only
// children. A child of the stack, which it lives and dies with; the scroll box is only referenced.
// Main thread only.
class TKXLazyRows : public QObject {
public:
    using TMaker = std::function<void(int index, TKXStack* list)>;

    // Makes the rows that the view reaches now. The maker must not throw (it runs from scroll events).
    TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, int count, double rowHeight, TMaker maker);

    int Count() const { return FCount; }
    int Made() const { return FMade; }
    // Makes the rows that the view reaches at its current place and size.
    void Update();
    // Makes every row that is still missing.
    void MakeAll();

private:
    void MakeUpTo(int wanted);

    TKXStack* FList;
    QPointer<TKXScrollBox> FScroll;
    int FCount;
    double FRowHeight;
    TMaker FMaker;
    int FMade = 0;
    TKXControl* FRest = nullptr;
    bool FMaking = false;
};

} // namespace kx
