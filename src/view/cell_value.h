// The typed value behind a list cell or a summary figure. Sorting, colours and alerts compare
// these; the text a cell shows is written from its source only for showing.
#pragma once

#include <cstdint>

// What the Alert column shows; the first that holds wins (stop loss, then sell, then buy).
enum class AlertKind { None = 0, StopLoss = 1, SellTarget = 2, BuyTarget = 3 };

enum class CellKind : uint8_t {
    None, // the cell has no value (an empty cell, or a text that is no number)
    Money, // whole cents; the currency will travel with them
    Quantity, // a count: shares, volume
    Percent, // 5.25 is 5.25 %
    Number, // a plain figure: a ratio, days, years
    Date, // seconds since 1970 UTC
    Text, // sorted by its shown text
    Alert, // which target the price reached
};

struct CellValue {
    CellKind kind = CellKind::None;
    // The direction the cell shows: -1, 0 or 1. A number counts at the two decimals the list
    // writes (-0.001 % shows as 0.00 % and has none), a number shown as the service delivered
    // it at every digit it has ("-0.004" is below zero); a distance to a target has the sign of
    // its distance in cents; a change has the sign the quote service gave it.
    int8_t sign = 0;
    AlertKind alert = AlertKind::None;
    int64_t cents = 0; // Money
    double number = 0.0; // Quantity, Percent, Number
    int64_t time = 0; // Date

    static CellValue none() { return {}; }
    static CellValue money(int64_t cents);
    static CellValue quantity(double count);
    static CellValue percent(double percent);
    static CellValue figure(double number);
    static CellValue date(int64_t time);
    static CellValue text();
    static CellValue alertOf(AlertKind kind);
    // The same value with the direction it shows set apart from its own sign.
    CellValue withSign(int direction) const;

    bool isNone() const { return kind == CellKind::None; }
    // The number a numeric column sorts by and the alert rules compare: money in units, a date
    // as its local YYYYMMDDhhmmss, none and texts as 0.
    double sortNumber() const;
};

// -1, 0 or 1: the sign of x once written with two decimals.
int8_t signAtTwoDecimals(double x);
