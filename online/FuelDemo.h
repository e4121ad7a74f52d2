#pragma once
// The sample-data fuel price provider (deterministic stations from a hash of the map cell, so the fuel
// pages work without the outside service) and the choice of the one shared provider.

#include "online/FuelPrices.h"

#include <cstdint>

namespace kx {

// The sample hash of three integers (unsigned 32-bit arithmetic with wrap-around).
uint32_t DemoHash(int32_t a, int32_t b, int32_t c);
// 1 to 3 stations in the cell of 0.05 by 0.05 degrees (i, j).
int DemoCellCount(int32_t i, int32_t j);
// Station k (1..DemoCellCount) of cell (i, j) at that local moment; Dist -1.
TKXFuelStation DemoStation(int32_t i, int32_t j, int k, TDateTime now);
// The station of a sample id "demo_<i>_<j>_<k>" (case of "demo" ignored); false for any other id.
bool DemoStationById(const QString& id, TDateTime now, TKXFuelStation& station);

// Sample stations around the query: no state besides the clock, any number of threads.
// The short mark of a sample price where the whole source text has no room (a map marker).
QString SampleMarkerText();

class TKXDemoFuelProvider : public IKXFuelPriceProvider {
public:
    // Searches reach at most this far, whatever radius is asked for.
    static constexpr double KMaxRadiusKm = 100;

    explicit TKXDemoFuelProvider(TKXFuelClock clock = {}) : FClock(std::move(clock)) {}

    TKXFuelResult Nearby(const TKXFuelQuery& query) override;
    TKXFuelResult Prices(const QStringList& stationIds) override;
    TKXFuelResult Detail(const QString& stationId) override;
    bool IsDemo() const override { return true; }
    QString SourceText() const override;
    void ClearCache() override {}

private:
    TDateTime Now() const;
    TKXFuelResult DemoResult(std::vector<TKXFuelStation> stations, TDateTime now) const;

    TKXFuelClock FClock;
};

} // namespace kx
