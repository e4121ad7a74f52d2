#pragma once
// Helpers of the kit's widget tests: a shell that records what is asked of it, and a page that tracks
// changes, so that fields can be driven as a user would drive them.

#include "tests/support/EditorShell.h"
#include "ui/Page.h"

#include <gtest/gtest.h>
#include <vector>

namespace kx::test {

// A built page with change tracking on, 600 wide; tests put their widgets into Body.
class TEditPage : public TKXPage {
public:
    explicit TEditPage(IKXShell* shell) : TKXPage(nullptr) {
        SetShell(shell);
        FTrackChanges = true;
        SetSize(600, 800);
        Rebuild();
    }
    void BuildContent() override {}
};

} // namespace kx::test
