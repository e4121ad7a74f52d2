#pragma once
// The answers of a fake price service for the fuel page tests: stations at and around each position
// asked for, in the service's JSON.

#include "tests/support/FakeHttpServer.h"

namespace kx::test {

// One open station per position at the position ("Aral <id>", E10 1.700 plus its index); a search
// (the position "search") finds two more, 1 and 2 km north, at 1.650 and 1.750. Any thread.
TFakeHttpServer::TAnswer FakePriceService(const TFakeHttpServer::TRequest& request);

} // namespace kx::test
