#include "ui/kit/LazyRows.h"

#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <algorithm>
#include <cmath>

namespace kx {

int RowsToMake(int made, int count, double listTop, double rowHeight, double viewBottom, double margin) {
    if (rowHeight <= 0)
        return count;
    const double reach = viewBottom + margin - listTop;
    const int wanted = reach <= 0 ? 0 : static_cast<int>(std::ceil(reach / rowHeight));
    return std::clamp(wanted, made, count);
}

TKXLazyRows::TKXLazyRows(TKXStack* list, TKXScrollBox* scroll, int count, double rowHeight, TMaker maker)
    : QObject(list), FList(list), FScroll(scroll), FCount(std::max(0, count)), FRowHeight(rowHeight),
      FMaker(std::move(maker)) {
    if (FScroll) {
        const auto update = [this](QObject*) { Update(); };
        Listen(FScroll.data(), &TKXScrollBox::ViewportChanged, this, update);
        Listen(FScroll.data(), &TKXControl::Resized, this, update);
        // Where the list lies is known only once the page has been laid out.
        Listen(FScroll.data(), &TKXScrollBox::ContentChanged, this,
               [this](QObject*) { QueueToMain(this, [this] { Update(); }); });
    }
    Update();
}

void TKXLazyRows::Update() {
    if (FMade >= FCount || FMaking)
        return;
    if (!FScroll) {
        MakeAll();
        return;
    }
    if (!FScroll->Content()->isAncestorOf(FList))
        return; // the list was taken off the page by a rebuild and is about to go
    const double view = FScroll->Height();
    const double listTop = FList->mapTo(FScroll->Content(), QPoint(0, 0)).y() + FList->Padding().Top;
    MakeUpTo(RowsToMake(FMade, FCount, listTop, FRowHeight, FScroll->ViewportPosition().y() + view, view));
}

void TKXLazyRows::MakeAll() {
    MakeUpTo(FCount);
}

void TKXLazyRows::MakeUpTo(int wanted) {
    if (wanted <= FMade || FMaking)
        return;
    FMaking = true;
    FList->BeginUpdate();
    for (; FMade < wanted; ++FMade)
        FMaker(FMade, FList);
    if (FMade < FCount) {
        if (!FRest)
            FRest = TKXKit::Spacer(FList, 0);
        FRest->SetHeight(FRowHeight * (FCount - FMade));
        FRest->raise(); // after the rows made now
    } else if (FRest) {
        FreeControlLater(FRest);
        FRest = nullptr;
    }
    FList->EndUpdate();
    FMaking = false;
}

} // namespace kx
