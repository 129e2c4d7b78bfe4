#include "base/messages.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr Entry kMessages[] = {
    { kMsgNoSuchSymbol, " No such ticker symbol \"%s\"" },
    { kMsgQuoteFetchFailed, " Unable to get quote - please check your internet connection" },
    { kMsgSelectedColumnsHeld, "Selected columns [Held]:" },
    { kMsgSelectedColumnsSold, "Selected columns [Sold]:" },
    { kMsgChartCaption, "Chart" },
    { kMsgChartCaptionFor, "Chart for %s" },
    { kMsgQuoteBarIndex, " %s (%s)  %s at %s  (%s, %s) " },
    { kMsgQuoteBarSecurityShort, "%s (%s)  %s at %s  (%s, %s)  Vol: %s" },
    { kMsgEditPortfolioCaption, "Edit Portfolio" },
    { kMsgLookupNoMatch, " No securities matched \"%s\"" },
    { kMsgLookupOneMatch, " 1 security matched \"%s\"" },
    { kMsgLookupMatches, " %d securities matched \"%s\"" },
    { kMsgHistoryFetchFailed,
        "[%s]\n\nBourselle was unable to retrieve historical prices\nfor this security for the selected "
        "period." },
    { kMsgPageCount, "of %d" },
    { kMsgCreateDatabaseFailed, "[ %s ]\n\nBourselle was unable to create this database\nfile." },
    { kMsgOpenDatabaseFailed,
        "An error occured while opening the Bourselle\ndatabase.  The database file may be corrupt." },
    { kMsgPortfolioNameMissing, "Please specify a portfolio name or click\nCancel to quit." },
    { kMsgPortfolioExists, "\"%s\"\n\nThis portfolio already exists." },
    { kMsgAddPortfolioFailed, "\"%s\"\n\nBourselle was unable to add this portfolio." },
    { kMsgModifyPortfolioFailed, "\"%s\"\n\nBourselle was unable to modify this portfolio." },
    { kMsgSymbolMissing, "Please specify the position's symbol." },
    { kMsgMarginEquityRange, "Please specify a margin equity between\n1% and 100%." },
    { kMsgAddPositionFailed, "\"%s\"\n\nBourselle was unable to add this position." },
    { kMsgPricePaidMissing, "Please specify the price paid for this position." },
    { kMsgSharesMissing, "Please specify the number of shares purchased." },
    { kMsgPriceNegative, "The price paid cannot be negative." },
    { kMsgEquityNotMarginable,
        "You have specified a margin equity for a\nnon-marginable security.  Is this OK?" },
    { kMsgAmountMissing, "Please specify an amount." },
    { kMsgDescriptionMissing, "Please specify a description." },
    { kMsgSelectPositionToEdit, "Please select the position you want to edit." },
    { kMsgSelectSinglePosition, "Please select a single position." },
    { kMsgPositionGone, "That position no longer exists." },
    { kMsgModifyPositionFailed, "Bourselle was unable to modify this position." },
    { kMsgSelectPortfolio, "Please select a portfolio or click Cancel to quit." },
    { kMsgLookupTextTooShort, "Please enter the text (at least 3 characters)\nyou want to search for." },
    { kMsgLookupCommonPhrase,
        "The text you're looking for contains a very common\nphrase and could take the search a long time to "
        "complete.\n\nDo you want to search anyway?" },
    { kMsgHighlightPosition, "Please highlight the position you want to select." },
    { kMsgHighlightHistoricalPrice, "Please highlight the historical price you want\nto select." },
    { kMsgColumnAlreadySelected,
        "[ %s ]\n\nThis column is already selected.  Do you want to\nadd it anyway?" },
    { kMsgResetHeldColumns,
        "Are you sure you want to reset this portfolio's\nheld columns to Bourselle's defaults?" },
    { kMsgColumnsListEmpty, "The selected columns list must contain at least\none column." },
    { kMsgTooManyShares, "The number of shares cannot exceed 1,000,000." },
    { kMsgNewSymbolMissing, "Please specify the new symbol or click Cancel to quit." },
    { kMsgSelectColumnToAdd, "Please select the column you want to add." },
    { kMsgResetSoldColumns,
        "Are you sure you want to reset this portfolio's\nsold columns to Bourselle's defaults?" },
    { kMsgBuyCommissionNegative, "The buy commission cannot be a negative amount." },
    { kMsgSaleCommissionNegative, "The sale commission cannot be a negative amount." },
    { kMsgSaleBeforePurchase, "The position's sale date cannot precede its purchase date." },
    { kMsgSelectPositionToSell, "Please select the position you want to sell." },
    { kMsgCashCannotBeSold, "A cash or margin debt position cannot be sold." },
    { kMsgSellFailed, "Bourselle was unable to mark the selected\nposition as sold." },
    { kMsgAlreadySold, "The selected position has already been sold." },
    { kMsgNoShares, "The selected position doesn't contain any shares." },
    { kMsgSoldQuantityRange, "Please specify the number of shares sold\nas a quantity between 1 and %d." },
    { kMsgSalePriceInvalid, "The per-share sale price is invalid or missing." },
    { kMsgSoldFieldsMissing,
        "A sold position's quantity, purchase price and\nsale price must be specified." },
    { kMsgSelectPositionsToUnsell, "Please select the position(s) you want to unsell." },
    { kMsgUnsellConfirm, "Are you sure you want to unsell the selected\nposition(s)?" },
    { kMsgUnsellFailed, "Bourselle was unable to unsell all the\nselected position(s)." },
    { kMsgResetOptions, "Are you sure you want to reset these options\nto Bourselle's defaults?" },
    { kMsgBackupFolderFailed, "[ %s ]\n\nBourselle was unable to create this backup folder." },
    { kMsgNoBackupName, "[ %s ]\n\nBourselle was unable to backup its database to this folder." },
    { kMsgBackupCopyFailed, "[ %s ]\n\nBourselle was unable to create this backup of its database." },
    { kMsgBackupConfirm, "[ %s ]\n\nBourselle will save a backup copy of its database to this file." },
    { kMsgSymbolInvalid, "A symbol must be 1 to 24 characters long, without\nblanks or control characters." },
    { kMsgUpdateSaveFailed, "Bourselle fetched the quotes but was unable to save\nthem to its database." },
    { kMsgUpdateFailed,
        "Bourselle was unable to update its database.\nPlease check that you are connected to the "
        "Internet." },
    { kMsgAlertCheckFailed, "Bourselle updated its database but was unable to check\nyour price targets." },
    { kMsgAlertStateUnreadable,
        "Bourselle was unable to read which price alerts it has\nannounced. Alerts that are on will be "
        "announced "
        "again." },
    { kMsgLiveServiceUnavailable,
        "Live market data is not available: the live market service\ncould not be started. Updates will fail "
        "until it runs." },
    { kMsgSourceNotSaved, "Bourselle was unable to store the choice of market data\nin its settings file." },
    { kMsgNotImplemented, "Sorry, this feature isn\'t yet implemented." },
    { kMsgDeletePortfolioConfirm,
        "\"%s\"\n\nAre you sure you want to delete this portfolio\nand its contents?" },
    { kMsgDeletePortfolioFailed, "\"%s\"\n\nBourselle was unable to delete this portfolio." },
    { kMsgSelectPositionsToDelete, "Please select the position(s) you want to delete." },
    { kMsgDeletePositionsConfirm, "Are you sure you want to delete the selected\nposition(s)?" },
    { kMsgDeletePositionsFailed, "Bourselle was unable to delete all the\nselected position(s)." },
    { kMsgSelectPositionsToCopy, "Please select the position(s) you want to copy." },
    { kMsgCopyPositionsFailed, "Bourselle was unable to copy all the\nselected positions." },
    { kMsgSelectPositionsToMove, "Please select the position(s) you want to move." },
    { kMsgMovePositionsFailed, "Bourselle was unable to move all the\nselected positions." },
    { kMsgPortfolioListFailed, "Bourselle was unable to retrieve the list of\nportfolios." },
    { kMsgPositionListFailed,
        "Bourselle was unable to get the list of positions\nin the selected portfolio." },
    { kMsgWelcome, "Welcome to Bourselle!\n\nWould you like to create a new portfolio?" },
    { kMsgExitConfirm, "Are you sure you want to exit Bourselle?" },
    { kMsgTasksInProgress, "Please complete or cancel the task(s) in\nprogress before exiting Bourselle." },
    { kMsgNoPortfoliosToExport, "The Bourselle database doesn\'t contain any\nportfolios." },
    { kMsgExportAllNotice,
        "This command will export the contents of all portfolios\n(not just the currently viewed one)." },
    { kMsgExporting, "Exporting data to %s ..." },
    { kMsgExportFailed, "Bourselle was unable to export the selected portfolio(s) to\n%s." },
    { kMsgNewVersion, "A new version of Bourselle is available.\nWould you like to download it?" },
    { kMsgQuoteBarSecurity, " %s (%s)  %s at %s  (%s, %s)  Vol: %s  Bid: %s  Ask: %s  P/E: %s  " },
    { kMsgMarketUpdated, "Updated: %s" },
    { kMsgMarketTimeMissing, "(Market time not available)" },
    { kMsgCliNewVersion, "A new version of Bourselle is available." },
    { kMsgCliDataFolderMissing, "The data folder %s does not exist." },
    { kMsgCliNoDatabaseToBackUp, "There is no database to back up in %s" },
    { kMsgCliProgramRunning,
        "Bourselle is running on this data folder%s.\nClose it first: its next save would overwrite this "
        "change." },
    { kMsgCliProgramProcess, " (process %d)" },
    { kMsgCliLockFailed, "Unable to lock the data folder.\n%s" },
    { kMsgCliNoSuchPortfolio, "No portfolio \"%s\"." },
    { kMsgCliPositionsUnreadable, "Unable to read the positions of this portfolio." },
    { kMsgCliInvalidValue, "Invalid value for %s." },
    { kMsgCliItemsFound, " %d items found" },
    { kMsgPositionAccessFailed,
        "Bourselle was unable to access one or more positions.\nThe Bourselle database may be corrupt." },
    { kMsgSummaryFailed, "Bourselle was unable to retrieve this portfolio's\nsummary." },
    { kMsgAlertReached, "%s: %s reached" },
    { kMsgAlertPrice, "Price %s in portfolio %s" },
    { kMsgAlertPortfoliosUnreadable, "Unable to read the portfolios." },
    { kMsgAlertPositionsUnreadable, "Unable to read the positions of portfolio \"%s\"." },
    { kMsgAlertFileUnreadable, "%s: the file cannot be read." },
    { kMsgAlertFileInvalid, "%s: the file is not an alert state file." },
    { kMsgChartImageMissing, "Unable to obtain stock chart" },
    { kMsgFolderNotCreated, "Cannot create %s: %s" },
    { kMsgFolderCreateFailed, "Unable to create the folder %s" },
    { kMsgDataFolderCreateFailed, "Unable to create the data folder %s" },
    { kMsgDataFolderBlocked, "Unable to create the data folder %s: a file of that name is in the way" },
    { kMsgFileOpenFailed, "Cannot open %s" },
    { kMsgFileReadFailed, "Cannot read %s" },
    { kMsgFileCreateFailed, "Cannot create %s" },
    { kMsgFileWriteFailed, "Cannot write %s" },
    { kMsgTemporaryFileFailed, "Cannot create a temporary file in %s" },
    { kMsgFilePermissionsFailed, "Cannot set the permissions of %s" },
    { kMsgFileContentFailed, "Cannot make the content of %s" },
    { kMsgFileFlushFailed, "Cannot flush %s" },
    { kMsgFileReplaceFailed, "Cannot replace %s" },
    { kMsgFolderFlushFailed, "Cannot flush the folder %s" },
    { kMsgTemporaryFolderFailed, "Unable to create a temporary folder: %s" },
    { kMsgAnswerTooLarge, "The answer was larger than %d bytes." },
    { kMsgServiceTimedOut, "The service did not answer in time." },
    { kMsgNotHttpAddress, "Not an http address." },
    { kMsgHttpStatus, "HTTP status %d." },
    { kMsgDownloadNotSaved, "The download could not be saved to %s." },
    { kMsgLiveSimulatedOnPort,
        "The simulated market runs on %s, where the live market service belongs. Stop it, or set "
        "another LivePort in section \"Services\" of the profile." },
    { kMsgLivePortTaken,
        "Another program answers on %s. Set a free LivePort in section \"Services\" of the profile." },
    { kMsgLiveServiceMissing,
        "The live market service (bourselle-market) was not found beside the program." },
    { kMsgLiveServiceStartFailed, "The live market service could not be started: %s" },
    { kMsgLiveServiceListenFailed, "The live market service could not listen on %s." },
    { kMsgErrorParsing, "Error parsing content" },
    { kMsgErrorFetching, "Error fetching resource" },
    { kMsgErrorInit, "Unable to initialize resource provider" },
    { kMsgSummarySelectionNote,
        "To display the portfolio summary, select one or more positions or uncheck the \"For "
        "selected items only\" box." },
    { kMsgPrintFailed,
        "[ %s ]\n\nBourselle was unable to print this file.  Please\nverify that your printer is "
        "properly installed." },
    { kMsgReportWriteFailed, "[ %s ]\n\nBourselle was unable to write this file." },
    { kMsgNoPassingFolder, "no folder for passing files" },
    { kMsgCliUsage,
        "usage: bourselle-cli [--home DIR] [--now SECONDS] COMMAND [ARGS]\n"
        "\n"
        "Reading (add --json for JSON):\n"
        "  portfolios\n"
        "  holdings PORTFOLIO [--sold] [--columns IDS|all] [--sort ID] [--descending]\n"
        "  summary PORTFOLIO [--sold] [--selected ID,...]\n"
        "  dump\n"
        "  report PORTFOLIO [--sold] FILE\n"
        "  alerts [PORTFOLIO]    held positions whose stop loss, sell or buy target is reached\n"
        "Using the finance services:\n"
        "  update\n"
        "  quote SYMBOL\n"
        "  history SYMBOL MONTH YEAR [--adjusted]\n"
        "  lookup TEXT [--category 0..4] [--worldwide]\n"
        "  chart SYMBOL... [--interval N] [--ma50] [--ma200] [--djia] [--nasdaq] [--sp500] FILE\n"
        "Writing:\n"
        "  add-portfolio NAME [--comment TEXT]\n"
        "  add-position PORTFOLIO SYMBOL QTY PRICE [--date YYYY-MM-DD] [--commission C]\n"
        "               [--buy-target C] [--sell-target C] [--stop-loss C] [--comment TEXT]\n"
        "  add-cash PORTFOLIO AMOUNT DESCRIPTION\n"
        "  add-margin PORTFOLIO AMOUNT DESCRIPTION\n"
        "  sell HOLDING QTY PRICE [--date YYYY-MM-DD] [--commission C]\n"
        "  unsell HOLDING\n"
        "  delete-holding HOLDING\n"
        "  delete-portfolio PORTFOLIO\n"
        "  export FILE [--portfolio PORTFOLIO] [--no-cash] [--no-margin] [--no-indexes]\n"
        "  backup\n"
        "Market data settings:\n"
        "  services              where prices come from (source=live|simulated) and the service hosts\n"
        "  set-source live|simulated\n"
        "\n"
        "PORTFOLIO is an id or a name (any case); HOLDING is a holding id (first column of holdings).\n"
        "QTY is a whole number; PRICE, AMOUNT and C are amounts such as 12.50 (a point, no grouping).\n"
        "Exit codes: 0 success, 1 failure, 2 usage.\n" },
    { kMsgCliNoCommand, "no command given" },
    { kMsgCliUnknownCommand, "unknown command \"%s\"" },
    { kMsgCliNotUtf8, "%s is not valid UTF-8 text" },
    { kMsgCliOptionName, "option --%s" },
    { kMsgCliOptionNeedsValue, "option --%s needs a value" },
    { kMsgCliOptionTakesNoValue, "option --%s takes no value" },
    { kMsgCliMissingArgument, "missing %s" },
    { kMsgCliUnknownOption, "unknown option --%s" },
    { kMsgCliUnexpectedArgument, "unexpected argument \"%s\"" },
    { kMsgCliNotWholeNumber, "%s must be a whole number: \"%s\"" },
    { kMsgCliBadDate, "a date must be written YYYY-MM-DD: \"%s\"" },
    { kMsgCliBadAmount,
        "%s must be an amount such as 12.50 (digits with at most one point, at most 42949672.95): "
        "\"%s\"" },
    { kMsgCliNoSuchColumn, "no column %s (ids are 0 to 73)" },
    { kMsgCliNoColumns, "--columns needs at least one column id" },
    { kMsgCliColumnNotSortable, "column %s cannot be sorted" },
    { kMsgCliAlertsArguments, "alerts takes at most one portfolio" },
    { kMsgCliMonthRange, "MONTH must be 1 to 12" },
    { kMsgCliYearRange, "YEAR must be 1900 to 9999" },
    { kMsgCliCategoryRange, "category must be 0 (stock) to 4 (index)" },
    { kMsgCliIntervalRange, "interval must be 0 (intraday) to 8 (ten years)" },
    { kMsgCliChartArguments, "chart needs at least one SYMBOL and the FILE" },
    { kMsgCliSourceChoice, "SOURCE is live or simulated" },
    { kMsgCliSummaryFailed, "Unable to add up this portfolio." },
    { kMsgCliReportFailed, "Unable to write the report: %s" },
    { kMsgCliChartFailed, "Unable to download the chart of %s." },
    { kMsgMarketUsage,
        "usage: bourselle-market [--port N] [--quote-host NAME] [--chart-host NAME] [--site-host NAME]\n"
        "                        [--version MAJOR.MINOR.EDIT] [--time SECONDS] [--live]\n"
        "Listens on 127.0.0.1:N (0 = any free port; the port is printed on start).\n"
        "--live answers quotes, history, market pages, look-ups and charts from today's public\n"
        "sources (section \"Services\" of the profile in the data folder names them) instead of\n"
        "the simulated market.\n" },
    { kMsgMarketCannotListen, "bourselle-market: cannot listen on 127.0.0.1:%d" },
    { kMsgDatabaseNoFile, "No database file" },
    { kMsgDatabaseFileGone, "The database file %s no longer exists" },
    { kMsgDatabaseNotEncoded, "The database could not be encoded" },
    { kMsgCliCannotStart, "Cannot start %s: %s" },
    { kMsgBrowserFailed,
        "Bourselle could not open a web browser for this address:\n\n%s\n\nSelect the address to copy it "
        "into a browser." },
};

static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; }),
    "the table is searched by halves");

} // namespace

const char* messageText(int id)
{
    auto it = std::lower_bound(
        std::begin(kMessages), std::end(kMessages), id, [](const Entry& e, int key) { return e.id < key; });
    return it != std::end(kMessages) && it->id == id ? it->text : "";
}

std::string MessageArg::text() const
{
    return isNumber_ ? std::to_string(number_) : std::string(text_);
}

std::string fillMessage(std::string_view pattern, std::initializer_list<MessageArg> args)
{
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')
            && next != args.end()) {
            out += (next++)->text();
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
