// Calendar days of local dates: days since 1970-01-01 as the store keeps them, and their ISO
// text ("2026-03-02") as the command line and the windows read and write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Days since 1970-01-01 of the local date of a time in seconds, and local midnight of a day.
int32_t localDayOf(int64_t seconds);
int64_t localMidnightOf(int32_t day);
// "2026-03-02".
std::string isoDayText(int32_t day);
// "2026-03-02" as a day; nullopt for anything else.
std::optional<int32_t> parseIsoDay(const std::string& text);
