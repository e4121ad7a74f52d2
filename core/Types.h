#pragma once
// Enumerations shared by the whole program (stored as their ordinals unless said otherwise).
// Each has the fixed underlying type int: a number read from a file or another device may lie outside
// the named values, and only with a fixed type does holding it stay defined (switches then take their
// default path).

#include <QString>

namespace kx {

enum TKXCountry : int { cDE, cAT, cCH }; // stored as its code "DE", "AT", "CH"
enum TKXCounterKind : int { ckKm, ckMiles, ckHours, ckNone };
enum TKXEntryKind : int { ekFuel, ekCost, ekService, ekTrip, ekTire, ekFluid, ekEvent };
enum TKXIdentType : int { itFIN, itPIN, itSerial, itHIN };
enum TKXEnergyUnit : int { euLiter, euGallonUS, euGallonUK, euKWh, euKg };
enum TKXIntervalUnit : int { iuDay, iuWeek, iuMonth, iuYear };
enum TKXVehicleGroup : int { vgCar, vgTwoWheel, vgCommercial, vgTrailer, vgAgri, vgMachine, vgOther };
enum TKXPlateKind : int {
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
enum TKXDueStatus : int { dsNone, dsGood, dsSoon, dsDue };
enum TKXChargePlace : int { cpNone, cpHome, cpWork, cpPublicAC, cpPublicDC };
enum TKXFarmMoveKind : int { fmPurchase, fmWithdrawal, fmInventory };

// "DE", "AT", "CH" in any ASCII letter case; anything else (the empty text too) is cDE.
TKXCountry CountryFromCode(const QString& code);
// The stored code of a country: "DE", "AT" or "CH".
QString CountryCode(TKXCountry country);

} // namespace kx
