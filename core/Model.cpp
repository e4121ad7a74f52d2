/*
 * Holds the one error TKXRecord::Assign raises for a source of another class, and registers its
 * English text beside it.
 */
#include "core/Model.h"

#include "core/Errors.h"
#include "core/LangData.h"

namespace kx {

namespace {
const char* const KWrongSource = "Assign: unpassende Quellklasse";
} // namespace

void RegisterModelTexts() {
    RegisterErrorTexts({KWrongSource, "Assign: unsuitable source class"});
}

void TKXBase::RaiseWrongSource() {
    throw EKXError(QString::fromUtf8(KWrongSource));
}

} // namespace kx
