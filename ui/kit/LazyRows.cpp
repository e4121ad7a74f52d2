#include "ui/kit/LazyRows.h"

#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <algorithm>
#include <cmath>

namespace kx {

TKXRowWindow RowWindow(int count, double listTop, double rowHeight, double viewTop, double viewBottom,
                       double margin) {
    if (count <= 0)
        return {};
    if (rowHeight <= 0)
        return {0, count};
    const double from = (viewTop - margin - listTop) / rowHeight;
    const double to = (viewBottom + margin - listTop) / rowHeight;
    TKXRowWindow window;
    window.First = static_cast<int>(std::clamp(std::floor(from), 0.0, double(count)));
    window.Last = static_cast<int>(std::clamp(std::ceil(to), 0.0, double(count)));
    if (window.Last < window.First)
        window.Last = window.First;
    return window;
}

TKXLazyRows::TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, int count, double rowHeight, TMaker maker)
    : QObject(list), FList(list), FScroll(scroll), FCount(std::max(0, count)), FRowHeight(rowHeight),
      FMaker(std::move(maker)) {
    FList->BeginUpdate();
    FAbove = TKXKit::Spacer(FList, 0);
    FBelow = TKXKit::Spacer(FList, 0);
    SizeSpacers();
    FList->EndUpdate();
    const auto update = [this](QObject*) { Update(); };
    // The list gets its place when the page is laid out; that is when the rows in view are known.
    Listen(FList, &TKXControl::Resized, this, update);
    if (FScroll) {
        Listen(FScroll.data(), &TKXScrollBox::ViewportChanged, this, update);
        Listen(FScroll.data(), &TKXControl::Resized, this, update);
        Listen(FScroll.data(), &TKXScrollBox::ContentChanged, this,
               [this](QObject*) { QueueToMain(this, [this] { Update(); }); });
    }
    if (FList->Width() > 0)
        Update();
}

void TKXLazyRows::SetCount(int count) {
    if (count <= FCount)
        return;
    FCount = count;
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
    const double view = FScroll->Height();
    const double top = FScroll->ViewportPosition().y();
    const double listTop = FList->mapTo(FScroll->Content(), QPoint(0, 0)).y() + FList->Padding().Top;
    const TKXRowWindow window = RowWindow(FCount, listTop, FRowHeight, top, top + view, view);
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
    FList->BeginUpdate();
    if (FFirst == FLast) // nothing made yet: the run starts where it is wanted
        FFirst = FLast = first;
    MakeAbove(first);
    MakeBelow(last);
    SizeSpacers();
    FList->EndUpdate();
    FMaking = false;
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
    }
}

void TKXLazyRows::MakeBelow(int last) {
    for (; FLast < last; ++FLast) {
        const int before = FList->children().size();
        FMaker(FLast, FList);
        const std::vector<QWidget*> made = TakeMade(before, FLast);
        if (!FFirstRow && !made.empty())
            FFirstRow = made.front();
    }
    FBelow->raise(); // after the rows
}

std::vector<QWidget*> TKXLazyRows::TakeMade(int before, int index) {
    std::vector<QWidget*> made;
    const QObjectList& children = FList->children();
    for (int i = before; i < children.size(); ++i) {
        auto* widget = qobject_cast<QWidget*>(children.at(i));
        if (!widget)
            continue;
        if (auto* pressable = qobject_cast<TKXPressable*>(widget))
            pressable->SetDivider(index > 0);
        made.push_back(widget);
    }
    return made;
}

void TKXLazyRows::SizeSpacers() {
    FAbove->SetHeight(FRowHeight * FFirst);
    FAbove->SetVisible(FFirst > 0);
    FBelow->SetHeight(FRowHeight * (FCount - FLast));
    FBelow->SetVisible(FLast < FCount);
}

} // namespace kx
