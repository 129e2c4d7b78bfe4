// The portfolio window's captions and status texts (its messages are in the message table).
#pragma once

namespace MainText {
// Captions
inline constexpr const char* kTitleNone = "Bourselle!";
inline constexpr const char* kTitle = "Bourselle - %s";
inline constexpr const char* kNoPortfolio = "(None)";
inline constexpr const char* kHeldTab = " Held ";
inline constexpr const char* kSoldTab = " Sold ";
// What the empty list says while no portfolio is shown
inline constexpr const char* kHintNoPortfolios
    = "There is no portfolio yet.\nTo create one, choose Portfolio > New.";
inline constexpr const char* kHintChoosePortfolio = "No portfolio is shown.\nChoose one with the portfolio "
                                                    "button above, or create one with Portfolio > New.";
// Status texts
inline constexpr const char* kConnected = " Connected";
inline constexpr const char* kNotConnected = " Not connected";
inline constexpr const char* kStatusUpdating = " Updating...";
inline constexpr const char* kMarketUpdating = "Updating...";
inline constexpr const char* kStatusSeparator = "  |  ";
inline constexpr const char* kNoItems = "No items";
inline constexpr const char* kItems = "%d item(s)";
inline constexpr const char* kItemsSelected = "%d item(s), %d selected";
inline constexpr const char* kSimulatedPrices = "Simulated prices, not real market data";
// Save-file dialog of the export
inline constexpr const char* kExportFilter = "Bourselle 0.15 Export Files (*.xml);;All Files (*)";
} // namespace MainText
