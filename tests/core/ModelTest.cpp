/*
 * Checks the plain record types without a database: the values a freshly built record holds, and
 * what Clone and Assign carry over. Clone has to give an independent record with its service
 * items. Assign overwrites an existing record, and throws EKXError when the source is of another
 * class.
 */
#include "core/Model.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(Model, NewRecordsCarryTheirDefaults) {
    const TKXEntry entry;
    EXPECT_EQ(entry.Kind, ekCost);
    EXPECT_EQ(entry.Fuel.TankNr, 1);
    EXPECT_TRUE(entry.Fuel.FullTank);
    EXPECT_FALSE(entry.HasFuel);
    EXPECT_FALSE(entry.HasTrip);
    EXPECT_TRUE(entry.ServiceItems.empty());
    EXPECT_TRUE(entry.Id.isEmpty());
    EXPECT_FALSE(entry.Deleted);
    EXPECT_EQ(entry.Date, KNoDate);

    const TKXVehicle vehicle;
    EXPECT_EQ(vehicle.Country, cDE);
    EXPECT_EQ(vehicle.CurrencyCode, "EUR");
    EXPECT_EQ(vehicle.IdentType, itFIN);
    EXPECT_TRUE(vehicle.PurchasePrice.IsZero());
    EXPECT_EQ(TKXTank().Nr, 1);
    EXPECT_EQ(TKXCounter().Kind, ckKm);
    const TKXCostSeries series;
    EXPECT_EQ(series.IntervalCount, 1);
    EXPECT_EQ(series.IntervalUnit, iuYear);
    EXPECT_EQ(TKXAttachment().OwnerType, otVehicle);
    EXPECT_EQ(TKXFarmMove().Kind, fmPurchase);
}

TEST(Model, CloneOfAnEntryOwnsItsOwnServiceItems) {
    auto entry = std::make_unique<TKXEntry>();
    entry->Id = "e1";
    entry->Deleted = true;
    entry->Amount = Currency::Units(12);
    entry->HasFuel = true;
    entry->Fuel.Quantity = 40.5;
    for (const char* text : {"Ölfilter", "Luftfilter"}) {
        TKXServiceItem item;
        item.PartText = text;
        item.Price = Currency::Units(9);
        entry->ServiceItems.push_back(item);
    }
    const auto clone = entry->Clone();
    // The source is destroyed before the clone is read, so a clone that merely pointed at the
    // source's items could not pass.
    entry.reset();
    ASSERT_EQ(clone->ServiceItems.size(), 2u);
    EXPECT_EQ(clone->ServiceItems[0].PartText, "Ölfilter");
    EXPECT_EQ(clone->ServiceItems[1].PartText, "Luftfilter");
    EXPECT_EQ(clone->ServiceItems[1].Price, Currency::Units(9));
    EXPECT_EQ(clone->Id, "e1"); // the copy keeps the id; a caller saving it as new clears it
    EXPECT_TRUE(clone->Deleted);
    EXPECT_DOUBLE_EQ(clone->Fuel.Quantity, 40.5);
}

TEST(Model, AssignReplacesServiceItemsInSourceOrder) {
    TKXEntry source, target;
    source.ServiceItems.resize(1);
    source.ServiceItems[0].PartText = "neu";
    // The target starts with three items and the source has one. Assign must leave exactly 1;
    // appending would give 4 and overwriting in place would leave 3.
    target.ServiceItems.resize(3);
    target.Assign(source);
    ASSERT_EQ(target.ServiceItems.size(), 1u);
    EXPECT_EQ(target.ServiceItems[0].PartText, "neu");
}

TEST(Model, AssignFromAnotherClassIsRefusedAndChangesNothing) {
    TKXVehicle vehicle;
    vehicle.Name = "Golf";
    TKXContact contact;
    contact.Name = "Werkstatt";
    contact.Id = "c1";
    try {
        vehicle.Assign(contact);
        FAIL() << "assign across classes succeeded";
    } catch (const EKXError& e) {
        EXPECT_STREQ(e.what(), "Assign: unpassende Quellklasse");
    }
    // Name and Id both differ in the contact, so a refusal that came after the first copied field
    // would show here.
    EXPECT_EQ(vehicle.Name, "Golf");
    EXPECT_TRUE(vehicle.Id.isEmpty());

    // With a TKXBase reference, Name arrives only if the call ends in the vehicle's own copying,
    // not in one that handles the base fields alone.
    TKXBase& asBase = vehicle; // through the base, too
    TKXVehicle other;
    other.Name = "Polo";
    other.Id = "v2";
    asBase.Assign(other);
    EXPECT_EQ(vehicle.Name, "Polo");
    EXPECT_EQ(vehicle.Id, "v2");
}
