#pragma once
// Rows of a long list made only as they come near the view: the list keeps the height of all its rows
// from the start, so the page scrolls and looks as if every row were there.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace kx {

class TKXControl;
class TKXScrollBox;
class TKXStack;

// The rows first..last (last excluded) of a list stacked from listTop in the scrolled content, row i
// lying from tops[i] to tops[i + 1] below listTop (tops holds one more entry than there are rows), that
// lie in the view from viewTop to viewBottom widened by margin on both sides (a row partly inside
// counts). first == last when none does.
struct TKXRowWindow {
    int First = 0;
    int Last = 0;
};
TKXRowWindow RowWindow(const std::vector<double>& tops, double listTop, double viewTop, double viewBottom,
                       double margin);

// Makes the rows of one list in a stack (a list card), each by the maker, as the scroll box's view
// (widened by one view height above and below, or the margin asked for) reaches them. The rows made are
// always one run first..last; a spacer before them and one after them hold the height of the rows not made. A
// list built while the view stands further down (a page built again at its scroll position) starts its run
// there. The heights given are what a row takes before it is made; once made, a row counts as high as
// its widgets stand (with their margins), so that a row that grows (a badge moved under its title, a
// text on a second line) moves what follows it and the run follows the rows' true places; rows made
// above the view's top row keep that row where it was on the screen. The stack may hold other children
// before the list (added before it) and after it (added after it), such as a header row. A
// row that is a pressable gets the divider of every row but the list's first, and the first's too when
// something stands above the list in its card (a header row). A child of the stack, which it lives and
// dies with (TKXStack::Clear frees only widgets: a stack filled again deletes it first); the scroll box
// is only referenced. Main thread only.
class TKXLazyRows : public QObject {
public:
    // Makes one row as the last child of list. It must not throw (it runs from scroll events).
    using TMaker = std::function<void(int index, TKXStack* list)>;

    // Makes the rows the view reaches now when the list already has its place, else once it gets it.
    // marginViews: how far beyond the view on either side rows are made, in view heights; a list whose
    // rows cost much to make asks for less, so that a build makes little more than it shows.
    TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, int count, double rowHeight, TMaker maker,
                double marginViews = 1);
    // The same for rows of their own heights, one for each row.
    TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, const std::vector<double>& heights, TMaker maker,
                bool dividerAboveFirst = false);

    int Count() const { return FCount; }
    // How many rows exist, and the run they form.
    int Made() const { return FLast - FFirst; }
    int First() const { return FFirst; }
    int Last() const { return FLast; }
    // Adds rows of the row height at the end (count only grows); those the view reaches are made.
    void SetCount(int count);
    // Makes the rows that the view reaches at its current place and size.
    void Update();
    // Makes every row that is still missing.
    void MakeAll();

private:
    void Start();
    void AddRows(int count, double height);
    void MakeRun(int first, int last);
    void MakeAbove(int first);
    void MakeBelow(int last);
    // The widgets the maker added (the list's children after before), and each gets its divider.
    std::vector<QWidget*> TakeMade(int before, int index);
    void SizeSpacers();
    // Takes the heights of the made rows as they stand into where the rows start.
    void MeasureMade();
    // The row at the view's top (its index, FCount when none) and how far into it the view's top lies.
    std::pair<int, double> ViewAnchor() const;
    void KeepAnchor(const std::pair<int, double>& anchor, double topBefore);

    TKXStack* FList;
    QPointer<TKXScrollBox> FScroll;
    int FCount = 0;
    double FRowHeight;
    std::vector<double> FTops{0.0};                   // where each row starts in the list, and the list's end
    std::deque<std::vector<QPointer<QWidget>>> FRows; // the widgets of rows FFirst..FLast
    bool FMeasureDue = false;
    TMaker FMaker;
    int FFirst = 0;
    int FLast = 0;
    QPointer<QWidget> FFirstRow; // the widget of row FFirst
    TKXControl* FAbove = nullptr;
    TKXControl* FBelow = nullptr;
    bool FMaking = false;
    bool FDividerAboveFirst = false;
    double FMarginViews = 1;
};

} // namespace kx
