#pragma once
// Enumerations shared by the whole program (stored as their ordinals unless said otherwise).

#include <QString>

namespace kx {

enum TKXCountry { cDE, cAT, cCH }; // stored as its code "DE", "AT", "CH"
enum TKXCounterKind { ckKm, ckMiles, ckHours, ckNone };
enum TKXEntryKind { ekFuel, ekCost, ekService, ekTrip, ekTire, ekFluid, ekEvent };
enum TKXIdentType { itFIN, itPIN, itSerial, itHIN };
enum TKXEnergyUnit { euLiter, euGallonUS, euGallonUK, euKWh, euKg };
enum TKXIntervalUnit { iuDay, iuWeek, iuMonth, iuYear };
enum TKXVehicleGroup { vgCar, vgTwoWheel, vgCommercial, vgTrailer, vgAgri, vgMachine, vgOther };
enum TKXPlateKind {
    pkRegular,
    pkSeason,
    pkHistoric,
    pkElectric,
    pkInterchangeable,
    pkInsurance,
    pkGreen,
    pkRed,
    pkShortTerm,
    pkNone
};
enum TKXDueStatus { dsNone, dsGood, dsSoon, dsDue };
enum TKXChargePlace { cpNone, cpHome, cpWork, cpPublicAC, cpPublicDC };
enum TKXFarmMoveKind { fmPurchase, fmWithdrawal, fmInventory };

// "DE", "AT", "CH" in any ASCII letter case; anything else (the empty text too) is cDE.
TKXCountry CountryFromCode(const QString& code);
// The stored code of a country: "DE", "AT" or "CH".
QString CountryCode(TKXCountry country);

} // namespace kx
