#include "core/Model.h"

#include <stdexcept>

namespace kx {

void TKXBase::RaiseWrongSource() {
    throw std::invalid_argument("Assign: unpassende Quellklasse");
}

} // namespace kx
