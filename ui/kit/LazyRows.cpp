#include "ui/kit/LazyRows.h"

#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <algorithm>
#include <cmath>

namespace kx {

TKXRowWindow RowWindow(const std::vector<double>& tops, double listTop, double viewTop, double viewBottom,
                       double margin) {
    const int count = static_cast<int>(tops.size()) - 1;
    if (count <= 0)
        return {};
    const double from = viewTop - margin - listTop;
    const double to = viewBottom + margin - listTop;
    // The first row is the last one starting at or above from, the last one the last starting above to.
    const auto starts = tops.begin();
    TKXRowWindow window;
    window.First =
        std::clamp(static_cast<int>(std::upper_bound(starts, tops.end(), from) - starts) - 1, 0, count);
    window.Last = std::clamp(static_cast<int>(std::lower_bound(starts, tops.end(), to) - starts), 0, count);
    if (window.Last < window.First)
        window.Last = window.First;
    return window;
}

TKXLazyRows::TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, int count, double rowHeight, TMaker maker,
                         double marginViews)
    : QObject(list), FList(list), FScroll(scroll), FRowHeight(rowHeight), FMaker(std::move(maker)),
      FMarginViews(std::max(0.0, marginViews)) {
    AddRows(count, rowHeight);
    Start();
}

TKXLazyRows::TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, const std::vector<double>& heights,
                         TMaker maker, bool dividerAboveFirst)
    : QObject(list), FList(list), FScroll(scroll), FRowHeight(heights.empty() ? 0 : heights.back()),
      FMaker(std::move(maker)), FDividerAboveFirst(dividerAboveFirst) {
    FTops.reserve(heights.size() + 1);
    for (const double height : heights)
        FTops.push_back(FTops.back() + std::max(0.0, height));
    FCount = static_cast<int>(heights.size());
    Start();
}

void TKXLazyRows::AddRows(int count, double height) {
    FTops.reserve(FTops.size() + std::max(0, count));
    for (int i = 0; i < count; ++i)
        FTops.push_back(FTops.back() + std::max(0.0, height));
    FCount += std::max(0, count);
}

void TKXLazyRows::Start() {
    FList->BeginUpdate();
    FAbove = TKXKit::Spacer(FList, 0);
    FBelow = TKXKit::Spacer(FList, 0);
    SizeSpacers();
    FList->EndUpdate();
    const auto update = [this](QObject*) { Update(); };
    // Sizes change with the layout: the rows made may stand at other heights since.
    const auto measureAndUpdate = [this](QObject*) {
        FMeasureDue = true;
        Update();
    };
    // The list gets its place when the page is laid out; that is when the rows in view are known.
    Listen(FList, &TKXControl::Resized, this, measureAndUpdate);
    if (FScroll) {
        Listen(FScroll.data(), &TKXScrollBox::ViewportChanged, this, update);
        Listen(FScroll.data(), &TKXControl::Resized, this, measureAndUpdate);
        Listen(FScroll.data(), &TKXScrollBox::ContentChanged, this, [this](QObject*) {
            QueueToMain(this, [this] {
                FMeasureDue = true;
                Update();
            });
        });
    }
    if (FList->Width() > 0)
        Update();
}

void TKXLazyRows::SetCount(int count) {
    if (count <= FCount)
        return;
    AddRows(count - FCount, FRowHeight);
    FList->BeginUpdate();
    SizeSpacers();
    FList->EndUpdate();
    Update();
}

void TKXLazyRows::Update() {
    if (FMaking || Made() >= FCount)
        return;
    if (!FScroll) {
        MakeAll();
        return;
    }
    if (FList->Width() <= 0 || !FScroll->Content()->isAncestorOf(FList))
        return; // not placed yet, or taken off the page by a rebuild and about to go
    if (std::exchange(FMeasureDue, false))
        MeasureMade();
    const double view = FScroll->Height();
    const double top = FScroll->ViewportPosition().y();
    const double listTop = FList->mapTo(FScroll->Content(), QPoint(0, 0)).y() + FList->Padding().Top;
    const TKXRowWindow window = RowWindow(FTops, listTop, top, top + view, view * FMarginViews);
    if (window.First < window.Last)
        MakeRun(window.First, window.Last);
}

void TKXLazyRows::MakeAll() {
    MakeRun(0, FCount);
}

// Widens the run of made rows to cover first..last.
void TKXLazyRows::MakeRun(int first, int last) {
    if (FMaking)
        return;
    FMaking = true;
    const std::pair<int, double> anchor = ViewAnchor();
    const double topBefore = FTops[anchor.first];
    FList->BeginUpdate();
    if (FFirst == FLast) // nothing made yet: the run starts where it is wanted
        FFirst = FLast = first;
    MakeAbove(first);
    MakeBelow(last);
    SizeSpacers();
    FList->EndUpdate();
    MeasureMade();
    FMaking = false;
    KeepAnchor(anchor, topBefore);
}

std::pair<int, double> TKXLazyRows::ViewAnchor() const {
    if (!FScroll || FList->Width() <= 0 || !FScroll->Content()->isAncestorOf(FList))
        return {FCount, 0};
    const double listTop = FList->mapTo(FScroll->Content(), QPoint(0, 0)).y() + FList->Padding().Top;
    const double viewTop = FScroll->ViewportPosition().y() - listTop;
    if (viewTop <= 0)
        return {FCount, 0}; // the list starts in the view: what stands above it stays
    const auto starts = FTops.begin();
    const int row = static_cast<int>(std::upper_bound(starts, FTops.end(), viewTop) - starts) - 1;
    if (row >= FCount)
        return {FCount, 0};
    return {row, viewTop - FTops[row]};
}

// Rows made above the view's top row at other heights than reserved for them would move what the
// view shows: the view moves with it.
void TKXLazyRows::KeepAnchor(const std::pair<int, double>& anchor, double topBefore) {
    const double moved = FTops[anchor.first] - topBefore;
    if (anchor.first >= FCount || std::abs(moved) < 0.5 || !FScroll)
        return;
    const QPointF at = FScroll->ViewportPosition();
    FScroll->SetViewportPosition(QPointF(at.x(), at.y() + moved));
}

void TKXLazyRows::MeasureMade() {
    double shift = 0;
    for (int i = FFirst; i < FLast; ++i) {
        double height = 0;
        bool gone = false;
        for (const QPointer<QWidget>& widget : FRows[static_cast<size_t>(i - FFirst)]) {
            if (!widget) {
                gone = true;
                continue;
            }
            if (!IsShownChild(widget))
                continue;
            const TKXMargins margins = ChildMargins(widget);
            height += ChildBounds(widget).height() + margins.Top + margins.Bottom;
        }
        FTops[i] += shift;
        if (!gone)
            shift += FTops[i] + height - (FTops[i + 1] + shift);
    }
    if (std::abs(shift) < 1e-9)
        return;
    for (size_t i = static_cast<size_t>(FLast); i < FTops.size(); ++i)
        FTops[i] += shift;
}

void TKXLazyRows::MakeAbove(int first) {
    for (; FFirst > first;) {
        const int before = FList->children().size();
        --FFirst;
        FMaker(FFirst, FList);
        const std::vector<QWidget*> made = TakeMade(before, FFirst);
        // Made as the last children: each goes in before the row that was first, in its order.
        for (QWidget* widget : made)
            widget->stackUnder(FFirstRow ? FFirstRow.data() : FBelow);
        if (!made.empty())
            FFirstRow = made.front();
        FRows.emplace_front(made.begin(), made.end());
    }
}

void TKXLazyRows::MakeBelow(int last) {
    for (; FLast < last; ++FLast) {
        const int before = FList->children().size();
        FMaker(FLast, FList);
        const std::vector<QWidget*> made = TakeMade(before, FLast);
        // Made as the last children: each goes in before the spacer below the run, so that what stands
        // after the list in its stack stays after it.
        for (QWidget* widget : made)
            widget->stackUnder(FBelow);
        if (!FFirstRow && !made.empty())
            FFirstRow = made.front();
        FRows.emplace_back(made.begin(), made.end());
    }
}

std::vector<QWidget*> TKXLazyRows::TakeMade(int before, int index) {
    std::vector<QWidget*> made;
    const QObjectList& children = FList->children();
    for (int i = before; i < children.size(); ++i) {
        auto* widget = qobject_cast<QWidget*>(children.at(i));
        if (!widget)
            continue;
        if (auto* pressable = qobject_cast<TKXPressable*>(widget))
            pressable->SetDivider(index > 0 || FDividerAboveFirst);
        made.push_back(widget);
    }
    return made;
}

void TKXLazyRows::SizeSpacers() {
    FAbove->SetHeight(FTops[FFirst]);
    FAbove->SetVisible(FFirst > 0);
    FBelow->SetHeight(FTops[FCount] - FTops[FLast]);
    FBelow->SetVisible(FLast < FCount);
}

} // namespace kx
