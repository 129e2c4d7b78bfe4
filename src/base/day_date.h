// Day numbers (days since 1970-01-01, as the store and the records count calendar days) as Qt's
// dates and back, for the code that shows or reads them through Qt.
#pragma once

#include <QDate>

#include <cstdint>

// The date of a day number.
QDate dateOfDay(int64_t day);
// The day number of a valid date.
int64_t dayOfDate(const QDate& date);
