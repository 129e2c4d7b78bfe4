// The English month abbreviations that dates in the services' answers, the report and the
// cells are written with, whatever the user's locale.
#pragma once

inline constexpr const char* kMonthAbbreviations[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
