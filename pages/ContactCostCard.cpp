#include "pages/ContactCostCard.h"

namespace kx {

void CreateContactCostCard(QWidget*, IKXShell*, const QString&, const QString&, TDate, TDate) {
    // No contact costs are shown yet: the contact pages, which bring this card, are not built.
}

} // namespace kx
