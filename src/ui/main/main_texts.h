// The portfolio window's captions, status texts and messages.
#pragma once

namespace MainText {
// Captions
inline constexpr const char* kTitleNone = "Bourselle!";
inline constexpr const char* kTitle = "Bourselle - %s";
inline constexpr const char* kNoPortfolio = "(None)";
inline constexpr const char* kHeldTab = " Held ";
inline constexpr const char* kSoldTab = " Sold ";
// Status texts
inline constexpr const char* kConnected = " Connected";
inline constexpr const char* kNotConnected = " Not connected";
inline constexpr const char* kStatusUpdating = " Updating...";
inline constexpr const char* kMarketUpdating = "Updating...";
inline constexpr const char* kStatusSeparator = "  |  ";
inline constexpr const char* kNoItems = "No items";
inline constexpr const char* kItems = "%d item(s)";
inline constexpr const char* kItemsSelected = "%d item(s), %d selected";
inline constexpr const char* kExporting = "Exporting data to %s ...";
inline constexpr const char* kSimulatedPrices = "Simulated prices, not real market data";
// Messages
inline constexpr const char* kNotImplemented = "Sorry, this feature isn't yet implemented.";
inline constexpr const char* kUpdateFailed
    = "Bourselle was unable to update its database.\nPlease check that you are connected to the Internet.";
inline constexpr const char* kNewVersion
    = "A new version of Bourselle is available.\nWould you like to download it?";
inline constexpr const char* kWelcome = "Welcome to Bourselle!\n\nWould you like to create a new portfolio?";
inline constexpr const char* kTasksInProgress
    = "Please complete or cancel the task(s) in\nprogress before exiting Bourselle.";
inline constexpr const char* kConfirmExit = "Are you sure you want to exit Bourselle?";
inline constexpr const char* kListFailed
    = "Bourselle was unable to get the list of positions\nin the selected portfolio.";
inline constexpr const char* kDeletePortfolioAsk
    = "\"%s\"\n\nAre you sure you want to delete this portfolio\nand its contents?";
inline constexpr const char* kDeletePortfolioFailed
    = "\"%s\"\n\nBourselle was unable to delete this portfolio.";
inline constexpr const char* kSelectToDelete = "Please select the position(s) you want to delete.";
inline constexpr const char* kDeletePositionsAsk
    = "Are you sure you want to delete the selected\nposition(s)?";
inline constexpr const char* kDeletePositionsFailed
    = "Bourselle was unable to delete all the\nselected position(s).";
inline constexpr const char* kAccessFailed
    = "Bourselle was unable to access one or more positions.\nThe Bourselle database may be corrupt.";
inline constexpr const char* kSummaryFailed = "Bourselle was unable to retrieve this portfolio's\nsummary.";
inline constexpr const char* kNoPortfolios = "The Bourselle database doesn't contain any\nportfolios.";
inline constexpr const char* kExportAllNote
    = "This command will export the contents of all portfolios\n(not just the currently viewed one).";
inline constexpr const char* kExportFailed
    = "Bourselle was unable to export the selected portfolio(s) to\n%s.";
// Save-file dialog of the export
inline constexpr const char* kExportFilter = "Bourselle 0.15 Export Files (*.xml);;All Files (*)";
} // namespace MainText
