// The entry point of every page benchmark: the fonts and the pages' text pairs, as the program loads
// them at start.
#include "bench/support/BenchRun.h"
#include "pages/Pages.h"
#include "ui/kit/Theme.h"

int main(int argc, char** argv) {
    return kx::bench::RunBenchmarks(argc, argv, {.Prepare = [] {
                                        kx::TKXTheme::LoadFonts();
                                        kx::RegisterPageTexts();
                                    }});
}
