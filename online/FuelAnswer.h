#pragma once
// The tolerant reader of the price service's answers: finds the station list in several container
// shapes, accepts many spellings of every field, prices in currency units or tenths of a cent, and
// time stamps as Unix seconds, milliseconds, local or ISO 8601 texts; recognises error objects inside
// a successful HTTP answer.

#include "online/FuelPrices.h"

#include <QByteArrayView>

namespace kx {

// Station arrays nested in station arrays are entered this deep at most; deeper ones are skipped.
inline constexpr int KFuelAnswerMaxNesting = 8;

// Reads the answer (caller-owned UTF-8 bytes). True when it was read: stations in the order found (the
// requested type takes a station's single untyped price), status fpOk, or the status and message of an
// error object. False for text that is not JSON or a JSON value that is neither an array nor an
// object: status fpBadResponse with its text. Never raises. Any thread.
bool ParseFuelAnswer(QByteArrayView answer, TKXFuelType requested, std::vector<TKXFuelStation>& stations,
                     TKXFuelStatus& status, QString& message);

} // namespace kx
