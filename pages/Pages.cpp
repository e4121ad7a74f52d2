#include "pages/Pages.h"

namespace kx {

void RegisterPages() {
    // Each page unit adds its registration routine here as it joins the program; until then every
    // route opens the placeholder page.
}

} // namespace kx
