#pragma once
// Planted for the type-name check: a second kx::TKXLogbookRow beside the vehicle file's in
// reports/ReportModels.h. Never compiled.
#include <QString>

namespace kx {

struct TKXQuantityTotal; // a forward declaration defines nothing

struct TKXLogbookRow {
    QString Icon;
    QString Title;
};

} // namespace kx
