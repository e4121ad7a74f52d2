// KX.Deadlines: the calendar dates that deadlines made from templates fall on.

#include "logic/Deadlines.h"

#include <algorithm>

namespace kx {

TDate InsurancePlateYearEnd(TDate date) {
    const int year = MonthOf(date) <= 2 ? YearOf(date) : YearOf(date) + 1;
    return MonthEnd(year, 2);
}

TDate NextFixedDate(int month, int day, TDate today) {
    const auto inYear = [month, day](int year) {
        return EncodeDate(year, month, std::clamp(day, 1, std::max(1, DaysInMonth(year, month))));
    };
    const TDate date = inYear(YearOf(today));
    return date < today ? inYear(YearOf(today) + 1) : date;
}

TDate MonthEnd(int year, int month) {
    return EncodeDate(year, month, DaysInMonth(year, month));
}

} // namespace kx
