#include "pages/Pages.h"

#include "logic/Texts.h"
#include "pages/OverviewRoutines.h"
#include "ui/Texts.h"

namespace kx {

void RegisterPageTexts() {
    RegisterUiTexts();
    RegisterLogicTexts();
    RegisterOverviewTexts();
}

void RegisterPages() {
    RegisterPageTexts();
    // Each page unit adds its registration routine here as it joins the program; until then every
    // route opens the placeholder page.
}

} // namespace kx
