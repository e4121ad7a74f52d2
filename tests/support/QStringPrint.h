#pragma once
// GoogleTest prints a QString as its text in quotes, not as the bytes of the object.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
