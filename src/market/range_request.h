// The local finance service's own range request, shared by the program's reader and the
// service's writers (header only: the service links no network code of the program).
//
// GET /history/range?s=SYMBOL&from=YYYY-MM-DD&to=YYYY-MM-DD on the quote host answers, for the
// days from..to (both included) that have passed:
//
//   Date,Open,High,Low,Close,Adj Close,Volume
//   2026-02-27,101.5000,103.2500,100.7500,102.0000,101.1000,1250000
//   ...                                      (one line per trading day, oldest first)
//   Date,Event,Value
//   2026-02-13,Dividend,0.24                 (per share)
//   2026-03-02,Split,2:1                     (2 shares for 1)
//
//   Currency,GBp                             (only when the request says currency=1)
//
// Close is adjusted for every split up to today (not for dividends), as today's sources give
// it; Adj Close is adjusted for dividends too. An unknown symbol is answered 404.
//
// The currency line is our own: the currency the prices and dividends are in, as the source
// names it (London's "GBp" is pence). It is written only when asked for, so an older reader that
// does not ask gets the table it always got; the program asks, and reads a table without it
// (an older service) as one in an unknown currency.
#pragma once

inline constexpr const char* kHistoryRangePath = "/history/range";
inline constexpr const char* kHistoryRangeHeader = "Date,Open,High,Low,Close,Adj Close,Volume";
inline constexpr const char* kHistoryRangeEventsHeader = "Date,Event,Value";
inline constexpr const char* kHistoryRangeCurrencyPrefix = "Currency,";
// The query parameter that asks for the currency line.
inline constexpr const char* kHistoryRangeCurrencyParameter = "currency";
// Sent as bytes rather than text/csv: the service's server compresses text answers for clients
// that accept it, and compressing ten years of rows costs the service far more than sending them
// over loopback.
inline constexpr const char* kHistoryRangeContentType = "application/octet-stream";
