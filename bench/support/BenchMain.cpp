// The entry point of a widget benchmark that needs nothing prepared and nothing released.
#include "bench/support/BenchRun.h"

int main(int argc, char** argv) {
    return kx::bench::RunBenchmarks(argc, argv);
}
