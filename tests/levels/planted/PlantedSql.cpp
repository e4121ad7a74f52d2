// Planted for the SQL check: a statement outside core and catalog. Never compiled.
#include <QString>

QString PlantedVehicleName() {
    return QStringLiteral("SELECT name FROM vehicle WHERE id = :p0");
}

// Blanks before the keyword and a raw literal hide nothing.
QString PlantedRawStatement() {
    return QStringLiteral(R"(  UPDATE vehicle SET name = :p0)");
}
