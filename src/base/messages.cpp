/*
 * Holds the program's message texts in one table sorted by number and builds finished messages
 * from them. messageText looks a number up by binary search and gives the raw pattern, in which
 * "%s" and "%d" mark the places to fill. fillMessage then walks a pattern once and puts the
 * arguments into those places from left to right, asking MessageArg::text for the words of an
 * argument when its place is reached. The table is constant and the functions keep no state
 * between calls, so they can be called in any order. The sort order of the table is what the
 * lookup depends on, and the build checks it.
 */
#include "base/messages.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table: a message number and its pattern. Singular and plural are separate rows
// with different places to fill, so they need different argument lists. kMsgSummaryNoRate takes a
// count and then a currency, while kMsgSummaryOneNoRate has the 1 written out and takes the
// currency alone; given the count as well, it would show the count where the currency belongs.
// Some patterns are pieces for use inside another: kMsgCliProgramProcess begins with a blank, so
// that, filled with 42 and put in the place of kMsgCliProgramRunning, it reads "data folder
// (process 42)."
struct Entry {
    // The search key. Rows are ordered by the value of this number, not by topic or by the name of
    // the constant, so a new row belongs where its number falls, which may be far from related
    // messages. The numbers have to be compile-time constants, because the table is constexpr. A
    // constant that has no row still compiles; looking it up then gives an empty text.
    int id;
    // Points to a string literal, which lives as long as the program. Literals written one after
    // another are joined by the compiler without a break, so the lines of a long text in the table
    // say nothing about its layout: only "\n" starts a new line, and a blank between two joined
    // pieces has to stand inside one of them. The number and order of the "%s" and "%d" places are
    // a contract with the code that fills them, so a rewording that swaps two places also needs
    // the arguments swapped.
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
        "       bourselle-cli COMMAND --help    the usage of one command\n"
        "       bourselle-cli --version\n"
        "\n"
        "Reading (add --json for JSON):\n"
        "  portfolios\n"
        "  holdings PORTFOLIO [--sold] [--columns IDS|all] [--sort ID] [--descending]\n"
        "  summary PORTFOLIO [--sold] [--selected ID,...]\n"
        "  dump\n"
        "  report PORTFOLIO [--sold] FILE\n"
        "  alerts [PORTFOLIO]    held positions whose stop loss, sell or buy target is reached\n"
        "  store                 where the store of currencies and prices is, its schema version\n"
        "                        and the rows of each table\n"
        "  rates [CURRENCY] [--from DATE] [--to DATE]\n"
        "                        the exchange rates held (the update fetches them)\n"
        "Using the finance services:\n"
        "  update\n"
        "  quote SYMBOL\n"
        "  history SYMBOL MONTH YEAR [--adjusted] [--refresh]\n"
        "  lookup TEXT [--category 0..4] [--worldwide]\n"
        "  chart SYMBOL... [--interval N] [--ma50] [--ma200] [--djia] [--nasdaq] [--sp500] FILE\n"
        "  load-history [PORTFOLIO] [--refresh]  daily closes, dividends and splits into the store\n"
        "Splits and dividends (from the history loaded):\n"
        "  events [PORTFOLIO]    suggested and recorded splits and dividends\n"
        "  apply-split SYMBOL DATE N:D [--portfolio PORTFOLIO]\n"
        "  dividend HOLDING EXDATE AMOUNT [--tax C] [--fee C] [--paid DATE] [--replace]\n"
        "  dividend HOLDING EXDATE --dismiss\n"
        "Performance (from the history loaded):\n"
        "  performance PORTFOLIO [--from DATE] [--to DATE] [--daily]\n"
        "  cash-flows PORTFOLIO  the deposits and withdrawals recorded\n"
        "  cash-flow PORTFOLIO --date YYYY-MM-DD --amount AMOUNT [--note TEXT]\n"
        "  remove-cash-flow ID\n"
        "Writing:\n"
        "  add-portfolio NAME [--comment TEXT] [--currency CODE]\n"
        "  add-position PORTFOLIO SYMBOL QTY PRICE [--date YYYY-MM-DD] [--commission C]\n"
        "               [--buy-target C] [--sell-target C] [--stop-loss C] [--comment TEXT] [--fx RATE]\n"
        "  add-cash PORTFOLIO AMOUNT DESCRIPTION [--currency CODE]\n"
        "  add-margin PORTFOLIO AMOUNT DESCRIPTION [--currency CODE]\n"
        "  sell HOLDING QTY PRICE [--date YYYY-MM-DD] [--commission C]\n"
        "  unsell HOLDING\n"
        "  delete-holding HOLDING\n"
        "  delete-portfolio PORTFOLIO\n"
        "  export FILE [--portfolio PORTFOLIO] [--no-cash] [--no-margin] [--no-indexes]\n"
        "  import FILE [--profile NAME] [--portfolio PORTFOLIO] [--dry-run]\n"
        "         [--delimiter C] [--column HEADER=FIELD]... [--type-word WORD=KIND]... [--base-currency "
        "CODE]\n"
        "  import --profiles | --log | --undo-last\n"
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
    { kMsgCliNoSuchColumn, "no column %s (ids are 0 to 77)" },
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
        "the simulated market. It reads its access key from the first line of the standard input,\n"
        "answers only requests that carry it, and ends when the standard input is closed.\n" },
    { kMsgMarketCannotListen, "bourselle-market: cannot listen on 127.0.0.1:%d" },
    { kMsgDatabaseNoFile, "No database file" },
    { kMsgDatabaseFileGone, "The database file %s no longer exists" },
    { kMsgDatabaseNotEncoded, "The database could not be encoded" },
    { kMsgCliCannotStart, "Cannot start %s: %s" },
    { kMsgQuantityNotWhole, "Quantities are whole shares." },
    { kMsgEquityNotWhole, "The margin equity is a whole percentage between\n1% and 100%." },
    { kMsgAmountForm, "Please write the amount as %s or %s." },
    { kMsgSummaryOneUnpriced, "1 position has no price yet and is not counted." },
    { kMsgSummaryUnpriced, "%d positions have no price yet and are not counted." },
    { kMsgMarketUpdateFailed, "Updated: %s  (the last attempt failed)" },
    { kMsgStatusUpdateFailed, "Last update failed" },
    { kMsgBrowserFailed,
        "Bourselle could not open a web browser for this address:\n\n%s\n\nSelect the address to copy it "
        "into a browser." },
    { kMsgCliTryHelp, "Try 'bourselle-cli --help'" },
    { kMsgCliVersion, "bourselle-cli %s" },
    { kMsgCliSourceSet, "Market data source set to %s in %s" },
    { kMsgCliColumnIds, "Column ids of --columns and --sort (* cannot be sorted):" },
    { kMsgCliIntervals,
        "Chart intervals of --interval: 0 intraday, 1 last week, 2 last month, 3 three months,\n"
        "4 six months, 5 last year, 6 three years, 7 five years, 8 ten years.\n" },
    { kMsgChartAveragesCompared, "Moving averages are not drawn on a compared chart." },
    { kMsgChartAveragesInterval, "Moving averages are not drawn for this interval." },
    { kMsgCliUsagePortfolios,
        "usage: bourselle-cli portfolios [--json]\n"
        "The portfolios: id, name, comment, the times they were made and last changed.\n" },
    { kMsgCliUsageHoldings,
        "usage: bourselle-cli holdings PORTFOLIO [--sold] [--columns IDS|all] [--sort ID]\n"
        "                              [--descending] [--json]\n"
        "The held positions of a portfolio, or its sold ones with --sold, one line each: the holding\n"
        "id, then the columns of the list (--columns: column ids joined by commas, or all), sorted as\n"
        "the list sorts them (--sort: a column id, ascending unless --descending).\n" },
    { kMsgCliUsageSummary,
        "usage: bourselle-cli summary PORTFOLIO [--sold] [--selected ID,...] [--json]\n"
        "The portfolio summary of the held (or sold) view; --selected adds up the given holdings only.\n" },
    { kMsgCliUsageDump,
        "usage: bourselle-cli dump\n"
        "Every record of the database, as JSON.\n" },
    { kMsgCliUsageReport,
        "usage: bourselle-cli report PORTFOLIO [--sold] FILE\n"
        "Writes the printable HTML report of the held (or sold) view to FILE.\n" },
    { kMsgCliUsageAlerts,
        "usage: bourselle-cli alerts [PORTFOLIO] [--json]\n"
        "The held positions whose stop loss, sell target or buy target is reached, of one portfolio\n"
        "or of all: portfolio, holding id, symbol, alert and price.\n" },
    { kMsgCliUsageUpdate,
        "usage: bourselle-cli update\n"
        "Refreshes the market status and every stored quote, then prints the market line. Keeps\n"
        "each quote's currency and the exchange rates of the last days in the companion store;\n"
        "rates that could not be fetched are named on the error output.\n" },
    { kMsgCliUsageQuote,
        "usage: bourselle-cli quote SYMBOL [--json]\n"
        "Prints the quote line of one symbol; nothing is stored.\n" },
    { kMsgCliUsageHistory,
        "usage: bourselle-cli history SYMBOL MONTH YEAR [--adjusted] [--json]\n"
        "The daily prices of one month (MONTH 1 to 12); --adjusted gives the adjusted close.\n" },
    { kMsgCliUsageLookup,
        "usage: bourselle-cli lookup TEXT [--category 0..4] [--worldwide] [--json]\n"
        "The symbols whose name matches TEXT (at least three letters). Categories: 0 stock, 1 fund,\n"
        "2 exchange-traded fund, 3 future, 4 index (lists the indexes, TEXT ignored).\n" },
    { kMsgCliUsageChart,
        "usage: bourselle-cli chart SYMBOL... [--interval N] [--ma50] [--ma200] [--djia] [--nasdaq]\n"
        "                           [--sp500] FILE\n"
        "Saves the chart image of the first SYMBOL, compared with the others and the chosen indexes,\n"
        "to FILE; --ma50 and --ma200 add the moving averages.\n" },
    { kMsgCliUsageAddPortfolio,
        "usage: bourselle-cli add-portfolio NAME [--comment TEXT] [--currency CODE]\n"
        "Adds a portfolio and prints its id. CODE (such as EUR) is the base currency its totals are\n"
        "shown in; without it, the currency of the locale (else USD).\n" },
    { kMsgCliUsageAddPosition,
        "usage: bourselle-cli add-position PORTFOLIO SYMBOL QTY PRICE [--date YYYY-MM-DD]\n"
        "                                  [--commission C] [--buy-target C] [--sell-target C]\n"
        "                                  [--stop-loss C] [--comment TEXT] [--fx RATE]\n"
        "Adds a security position and prints its holding id. QTY is a whole number; PRICE and C are\n"
        "amounts such as 12.50 (a point, no grouping), in the currency the security trades in.\n"
        "RATE is the purchase exchange rate (units of the portfolio's base currency per unit of the\n"
        "security's); without it, the rate of the purchase date.\n" },
    { kMsgCliUsageAddCash,
        "usage: bourselle-cli add-cash PORTFOLIO AMOUNT DESCRIPTION [--currency CODE]\n"
        "Adds a cash entry and prints its holding id. CODE is its currency (default: the\n"
        "portfolio's base currency).\n" },
    { kMsgCliUsageAddMargin,
        "usage: bourselle-cli add-margin PORTFOLIO AMOUNT DESCRIPTION [--currency CODE]\n"
        "Adds a margin-debt entry and prints its holding id. CODE is its currency (default: the\n"
        "portfolio's base currency).\n" },
    { kMsgCliUsageSell,
        "usage: bourselle-cli sell HOLDING QTY PRICE [--date YYYY-MM-DD] [--commission C]\n"
        "Sells QTY shares of a held position and prints the id of the held rest (0 when none).\n" },
    { kMsgCliUsageUnsell,
        "usage: bourselle-cli unsell HOLDING\n"
        "Makes a sold position held again.\n" },
    { kMsgCliUsageDeleteHolding,
        "usage: bourselle-cli delete-holding HOLDING\n"
        "Deletes a position, cash or margin-debt entry.\n" },
    { kMsgCliUsageDeletePortfolio,
        "usage: bourselle-cli delete-portfolio PORTFOLIO\n"
        "Deletes a portfolio with everything in it.\n" },
    { kMsgCliUsageExport,
        "usage: bourselle-cli export FILE [--portfolio PORTFOLIO] [--no-cash] [--no-margin]\n"
        "                            [--no-indexes]\n"
        "Exports every portfolio, or one, to an XML file.\n" },
    { kMsgCliUsageBackup,
        "usage: bourselle-cli backup\n"
        "Copies the database to the next numbered backup file and prints its path.\n" },
    { kMsgCliUsageServices,
        "usage: bourselle-cli services\n"
        "Where prices come from and the service hosts, one key=value line each: source (live or\n"
        "simulated), source-chosen (yes when the profile names it), quote-host, chart-host, site-host\n"
        "and live-port.\n" },
    { kMsgCliUsageSetSource,
        "usage: bourselle-cli set-source live|simulated\n"
        "Stores where prices come from in section [Services] of the profile.\n" },
    { kMsgDatabaseNotRegularFile,
        "[ %s ]\n\nThis is not a regular file, so Bourselle cannot use it\nas its database." },
    { kMsgNotRegularFile, "%s is not a regular file" },
    { kMsgOpenWithoutBackup,
        "Bourselle could not back up its database.\n\nDo you want to open the database without a backup?" },
    { kMsgControlCharacter, "The %s contains a control character.\nPlease remove it." },
    { kMsgDataFolderBusy, "%s (pid %d) is working on this data folder. Try again when it has finished." },
    { kMsgDataFolderBusyUnknown,
        "Another program is working on this data folder. Try again when it has finished." },
    { kMsgNoIdsLeft, "The database has no ids left for new records; its file may be corrupt." },
    { kMsgNotSold, "The selected position has not been sold." },
    { kMsgQuotesRefused, "The prices given for %s were refused as implausible; the stored quotes are kept." },
    { kMsgPriceImplausible, "implausible price %s" },
    { kMsgLookupFailed, "The look-up failed." },
    { kMsgLiveServiceNotOurs,
        "Something on %s presents itself as the live market service but cannot prove that it was "
        "started for this data folder (it may serve another data folder or belong to another user). "
        "None of its answers are used. Stop it, or set another LivePort in section \"Services\" of "
        "the profile." },
    { kMsgMarketLiveKeyMissing,
        "bourselle-market: --live expects its access key as the first line of the standard input; "
        "the program and bourselle-cli start it themselves." },
    { kMsgLiveServiceForbidden,
        "Forbidden: this live market service answers only the program that started it.\n" },
    { kMsgStoreOpenFailed,
        "[ %s ]\n\nBourselle was unable to open its store of currencies, exchange rates, daily closes "
        "and dividends.\nEverything else works as before; these features are unavailable until the "
        "store opens." },
    { kMsgStoreSetAside,
        "[ %s ]\n\nThis file is not a store Bourselle can read. It was renamed to\n%s\nand a new, "
        "empty store was made. The data in the renamed file may still be rescued (see the README)." },
    { kMsgStoreUnavailable, "Currencies, exchange rates, daily closes and dividends are unavailable: %s" },
    { kMsgStoreBackupFailed, "[ %s ]\n\nBourselle was unable to create this backup of its store." },
    { kMsgStoreReasonNewer,
        "it was written by a newer version of Bourselle (schema version %d; this one "
        "knows up to %d)" },
    { kMsgStoreReasonForeign, "it is an SQLite database of another program" },
    { kMsgStoreReasonDamaged, "the file is damaged: %s" },
    { kMsgStoreReasonSetAsideFailed, "the damaged file could not be renamed aside: %s" },
    { kMsgStoreReasonNotOpen, "the store is not open" },
    { kMsgStoreReasonWithSystem, "%s (%s)" },
    { kMsgStoreChangeFailed,
        "Bourselle was unable to bring its store of currencies and dividends up to date with this "
        "change." },
    { kMsgCliStoreMissing, "There is no store in %s yet; the program makes it at its next start." },
    { kMsgCliUsageStore,
        "usage: bourselle-cli store [--json]\n"
        "Prints where the companion store is, its schema version and the rows of each table; it\n"
        "never makes the store.\n" },
    { kMsgSummaryBaseCurrency, "Totals in %s." },
    { kMsgSummaryOneNoRate, "1 position has no exchange rate to %s and is not counted." },
    { kMsgSummaryNoRate, "%d positions have no exchange rate to %s and are not counted." },
    { kMsgCurrenciesUnreadable,
        "The currencies and exchange rates could not be read from the companion store. Amounts in other "
        "currencies are shown unconverted until it can be read." },
    { kMsgCurrencyCodeInvalid, "\"%s\" is not a currency code. Give its three letters, such as EUR." },
    { kMsgExchangeRateInvalid, "\"%s\" is not an exchange rate. Give a number above zero, such as 0.965." },
    { kMsgCurrencyNeedsStore,
        "Currencies and exchange rates are kept in the companion store, which is not available. "
        "Nothing was changed." },
    { kMsgPerformanceWithoutRate,
        "No exchange rate into the portfolio's currency is held for %s on some days: they count nothing "
        "there. An Update fetches the rates." },
    { kMsgCurrencyMinorUnit,
        "\"%s\" is a hundredth of %s, a unit prices are quoted in. Amounts are held in whole units: give "
        "%s." },
    { kMsgSummaryDividendsNoRate, "%d dividend(s) have no exchange rate to %s and are not counted." },
    { kMsgRatesRefused,
        "Bourselle refused implausible exchange rates of %s; the rates held for those days stay as they "
        "were." },
    { kMsgRateImplausible, "%s on %s: %s is no plausible rate" },
    { kMsgRateOutOfStep, "%s on %s: %s is out of step with the neighbouring days (about %s)" },
    { kMsgAmountTooLarge,
        "%s shares at %s come to more than one position can hold (90,071,992,547,409.92)." },
    { kMsgRatesRefreshed, "Fetched the exchange rates of %d currencies again: %d rates stored." },
    { kMsgSummaryTooLarge, "%d position(s) are too large to be added up and are not counted." },
    { kMsgTotalsTooLarge, "The totals are too large to be shown." },
    { kMsgImportXmlMalformed, "%s, line %d: the file is not well-formed XML (%s). Nothing was imported." },
    { kMsgImportXmlWrongRoot,
        "%s, line %d: the root element is <%s>, not the <BVDatabase> of a Bourselle export. Nothing was "
        "imported." },
    { kMsgImportXmlUnknownElement,
        "%s, line %d: the element <%s> has no place in a Bourselle export. Nothing was imported." },
    { kMsgImportXmlOutOfRange,
        "%s, line %d, field %s: the value \"%s\" is out of range. Nothing was imported." },
    { kMsgImportXmlMissing, "%s, line %d: the field %s of <%s> is missing or empty. Nothing was imported." },
    { kMsgImportXmlBadSymbol,
        "%s, line %d, field symbol: \"%s\" is not a valid symbol. Nothing was imported." },
    { kMsgImportXmlControlCharacter,
        "%s, line %d, field %s: the text holds a control character or is not UTF-8. Nothing was imported." },
    { kMsgImportXmlEmpty, "%s holds no portfolio. Nothing was imported." },
    { kMsgImportFileUnreadable, "[ %s ]\n\nBourselle was unable to read this file." },
    { kMsgImportFailed, "[ %s ]\n\nBourselle was unable to import this file. The database is as it was." },
    { kMsgImportXmlDone, "Imported %d portfolio(s) from %s: %s." },
    { kMsgImportUnknownFormat, "[ %s ]\n\nBourselle imports its own export (.xml) and CSV files (.csv)." },
    { kMsgImportCellBadDate, "\"%s\" is not a date in the order %s" },
    { kMsgImportCellNotNumber, "\"%s\" is not a number" },
    { kMsgImportCellGrouping,
        "\"%s\" has three digits after the decimal symbol: if it groups thousands, choose the other decimal "
        "symbol" },
    { kMsgImportCellFraction, "\"%s\" is not a whole number of shares" },
    { kMsgImportCellRange, "\"%s\" is out of range" },
    { kMsgImportCellBadSymbol, "\"%s\" is not a valid symbol" },
    { kMsgImportCellUnknownType, "the type \"%s\" is not in the table of type words" },
    { kMsgImportCellMissing, "no %s" },
    { kMsgImportCellShort, "nothing held to sell: %d of the %d shares of %s are not held" },
    { kMsgImportCellNoHolder, "no held position of %s to receive the dividend" },
    { kMsgImportCellDuplicate, "likely a duplicate of an entry already stored" },
    { kMsgImportCellReadAs, "\"%s\" was read as %s: check the decimal symbol" },
    { kMsgImportDateOrderOpen,
        "No date settles the order of day and month (none has a value over 12): choose the date order." },
    { kMsgImportCellBeforePurchase, "the sale is dated before the purchase of the lot it sells" },
    { kMsgImportRowBuy, "buy %s %s at %s" },
    { kMsgImportRowSell, "sell %s %s at %s" },
    { kMsgImportRowDeposit, "cash deposit %s" },
    { kMsgImportRowWithdrawal, "withdrawal %s (kept in the import log only)" },
    { kMsgImportRowDividend, "dividend %s on %s" },
    { kMsgImportRowFee, "fee %s (kept in the import log only)" },
    { kMsgImportRowIgnored, "ignored" },
    { kMsgImportFileSeen,
        "This file was imported before (%s, into \"%s\"); its rows are marked as stored already." },
    { kMsgImportDone, "Imported %d row(s) from %s into \"%s\"; %d skipped." },
    { kMsgImportLogFailed,
        "The import is saved, but the store could not record it, so it cannot be undone and a second import "
        "of the file will not be recognised." },
    { kMsgImportUndoQuestion,
        "Undo the import of %s into \"%s\" (%d row(s))?\nIts positions, cash entries and dividends are "
        "removed and its sales taken back." },
    { kMsgImportNothingToUndo, "There is no import to undo." },
    { kMsgImportUndoChanged,
        "The import of %s cannot be undone: holding %d has been changed or deleted since." },
    { kMsgImportUndoFailed, "Bourselle was unable to undo the import." },
    { kMsgImportUndone, "The import of %s into \"%s\" was undone." },
    { kMsgImportNoProfile, "There is no mapping profile named \"%s\"." },
    { kMsgImportNeedsStore, "Importing a CSV file needs the companion store, which is unavailable: %s" },
    { kMsgImportUnmapped, "No column is mapped to the %s." },
    { kMsgImportNoRows, "The file has no rows below its header." },
    { kMsgImportHeaderMissing, "The file has no line %d to take as its header." },
    { kMsgImportBadProfile, "The mapping profile \"%s\" cannot be read: %s" },
    { kMsgImportProfileSaved, "Saved the mapping profile \"%s\"." },
    { kMsgImportNothingChosen, "No row is ticked for import." },
    { kMsgImportQuoteUnclosed,
        "Line %d: the quoted cell that starts there is not closed before the end of the file. "
        "Close its quote (or remove it) and read the file again." },
    { kMsgImportQuoteTooLong,
        "Line %d: the quoted cell that starts there runs over more than %d line breaks, so its quote is "
        "likely not closed. Close its quote (or remove it) and read the file again." },
    { kMsgImportRowBuyCommission, "buy %s %s at %s, commission %s" },
    { kMsgImportRowSellCommission, "sell %s %s at %s, commission %s" },
    { kMsgImportBadBaseCurrency,
        "\"%s\" cannot be the base currency of a portfolio: give the three-letter code of a currency, in "
        "its major unit (GBP, not GBX)." },
    { kMsgImportBadDelimiter,
        "\"%s\" cannot separate cells: give one character that is not a letter, a digit, a blank or a "
        "quote (or \"tab\")." },
    { kMsgImportBadMappingOption, "%s: \"%s\" is not valid (expected %s)." },
    { kMsgImportProposedColumns, "Columns mapped from the header's words: %s." },
    { kMsgImportBaseForNewOnly,
        "--base-currency is for a new portfolio: an import into PORTFOLIO keeps its base currency." },
    { kMsgCliUsageImport,
        "usage: bourselle-cli import FILE [--profile NAME] [--portfolio PORTFOLIO] [--dry-run] [--json]\n"
        "         [--delimiter C|tab|auto] [--encoding auto|utf-8|utf-16|windows-1252] [--skip N]\n"
        "         [--header yes|no] [--column HEADER=FIELD]... [--type-word WORD=KIND]...\n"
        "         [--date-order auto|dmy|mdy|ymd] [--decimal .|,] [--multiplier NUMBER]\n"
        "         [--base-currency CODE] [--save-profile NAME]\n"
        "Imports FILE.xml, a file written by export (every portfolio in it becomes a new one), or\n"
        "FILE.csv, read by the mapping profile NAME (a preset or one saved in the store), into\n"
        "PORTFOLIO or into a new portfolio named after the file. --dry-run prints what each row\n"
        "would become and changes nothing.\n"
        "The mapping options set what a profile holds, over the profile NAME or without one:\n"
        "--column maps a header (or #N, the N-th column) to date, symbol, type, quantity, price,\n"
        "commission, amount, currency, description or none; --type-word gives a type word its\n"
        "meaning (buy, sell, deposit, withdrawal, dividend, fee, ignore). Without --profile and\n"
        "--column, the header's words propose the columns (\"Ticker\", \"Qty\", \"Trade date\").\n"
        "A new portfolio's base currency is --base-currency, else the file's currency column;\n"
        "its cash entries are in it. --save-profile keeps the mapping under NAME.\n"
        "bourselle-cli import --profiles lists the profiles, --log the imports, and --undo-last\n"
        "undoes the last import.\n" },
    { kMsgSplitQuestion, "%s split %d:%d on %s: apply to %d positions?" },
    { kMsgSplitQuestionOne, "%s split %d:%d on %s: apply to 1 position?" },
    { kMsgSplitNotWhole,
        "Position %d holds %d shares, which this split does not turn into whole shares; no position "
        "was changed. Edit that position by hand (a split pays out a fraction in cash)." },
    { kMsgSplitNothingToApply, "No position of %s bought before %s is waiting for this split." },
    { kMsgSplitApplyFailed, "Bourselle was unable to apply the split to position %d." },
    { kMsgSplitApplied, "%s split %d:%d on %s applied to %d positions." },
    { kMsgHistoryStoreNeeded,
        "Price history, splits and dividends are kept in the companion store, which is not "
        "available." },
    { kMsgDividendNotPosition, "Dividends are recorded for security positions only." },
    { kMsgDividendNotHeld, "The position was not held at the close before the ex-date." },
    { kMsgDividendAmount, "The dividend must be above zero." },
    { kMsgDividendWithheld, "Tax and fee must not be below zero, nor together above the dividend." },
    { kMsgDividendDuplicate, "A dividend of this position with this ex-date is recorded already." },
    { kMsgDividendNotSuggested, "No dividend of this position with this ex-date is suggested." },
    { kMsgDividendPayBeforeEx, "The pay date must not be before the ex-date." },
    { kMsgDividendRecordFailed, "Bourselle was unable to record this dividend." },
    { kMsgDividendDismissQuestion,
        "Dismiss the dividend of %s with the ex-date %s?\nIt is not suggested again." },
    { kMsgHistoryLoaded, "Price history loaded: %d symbols, %d requests, %d closes." },
    { kMsgHistoryUnknownSymbols, "The finance service has no prices for: %s" },
    { kMsgHistoryLoadFailed, "Bourselle was unable to load the price history of some symbols." },
    { kMsgHistoryCancelled, "Loading the price history was cancelled; what was loaded is kept." },
    { kMsgHistoryNothingHeld, "No position has a purchase date to load prices from." },
    { kMsgCliUsageEvents,
        "usage: bourselle-cli events [PORTFOLIO] [--all] [--json]\n"
        "Lists the splits and dividends of the positions (of every portfolio when none is named)\n"
        "from the price history held: suggested ones waiting for a decision, applied splits and\n"
        "recorded dividends; --all adds the dismissed dividends. A dividend shows the shares and the\n"
        "amount per share as held on its day. Load the history first (load-history).\n" },
    { kMsgCliUsageApplySplit,
        "usage: bourselle-cli apply-split SYMBOL DATE N:D [--portfolio PORTFOLIO]\n"
        "Applies a split of D shares into N on DATE (YYYY-MM-DD; 2:1 doubles the shares, 1:10 is a\n"
        "reverse split) to every position of SYMBOL bought before DATE and held over it: quantity\n"
        "times N/D, purchase price divided by the same factor, total cost unchanged. A split is\n"
        "never applied twice to a position.\n" },
    { kMsgCliUsageDividend,
        "usage: bourselle-cli dividend HOLDING EXDATE AMOUNT [--tax C] [--fee C] [--paid DATE] [--replace]\n"
        "Or: bourselle-cli dividend HOLDING EXDATE --dismiss|--restore\n"
        "Records the dividend AMOUNT (gross) of a position with the ex-date EXDATE (YYYY-MM-DD),\n"
        "with the tax withheld, the fee and the pay date (empty until given); --replace changes one\n"
        "recorded before. --dismiss dismisses a suggested dividend, which is then not suggested\n"
        "again; --restore suggests a dismissed one again (events --all lists them).\n" },
    { kMsgCliUsageLoadHistory,
        "usage: bourselle-cli load-history [PORTFOLIO] [--refresh]\n"
        "Loads the daily closes, dividends and splits of every symbol ever held (of every portfolio\n"
        "when none is named) from its first purchase into the companion store; only days not held\n"
        "yet are asked for. With --refresh, the exchange rates of the currencies held are fetched\n"
        "again from the first purchase on and replace the rates held for those days (a range spoiled\n"
        "by a bad answer); implausible rates are refused and named.\n" },
    { kMsgCliBadSplitRatio,
        "the split ratio must be N:D, two whole numbers above zero such as 2:1, not \"%s\"" },
    { kMsgCliDismissTakesNoAmount,
        "--dismiss and --restore take no amount, --tax, --fee, --paid or --replace, nor each other" },
    { kMsgCashFlowBadDate, "The date \"%s\" is not a date of the form YYYY-MM-DD." },
    { kMsgCashFlowFutureDate, "A deposit or withdrawal cannot lie after today." },
    { kMsgCashFlowBadAmount,
        "Enter the amount as a number other than zero, above zero for a deposit and below zero for a "
        "withdrawal (not \"%s\")." },
    { kMsgCashFlowBadNote, "The note must be one line of at most 200 characters." },
    { kMsgCashFlowNotFound, "There is no deposit or withdrawal %s." },
    { kMsgCashFlowRemoveQuestion, "Remove the deposit or withdrawal of %s on %s?" },
    { kMsgCashFlowSaveFailed, "The deposits and withdrawals could not be changed in the store." },
    { kMsgPerformanceFailed, "The performance could not be computed." },
    { kMsgPerformanceFromAfterTo, "The period's first day (%s) lies after its last day (%s)." },
    { kMsgPerformanceValuedAtCost,
        "No close is held for %s on some days they were held: valued at the purchase price there. "
        "Load Price History fetches the closes." },
    { kMsgPerformanceLeftOut,
        "%d positions without a purchase date, or sold without a sale date, are left out." },
    { kMsgPerformanceNothingHeld, "Nothing was bought or deposited in this portfolio by then." },
    { kMsgPerformanceFlowsRecorded,
        "Flows: the deposits and withdrawals recorded; the cash they bring is part of the value." },
    { kMsgPerformanceFlowsTrades,
        "Flows: each purchase is money put in, each sale's proceeds money taken out (no deposits "
        "recorded)." },
    { kMsgPerformanceUnchained,
        "The time-weighted return leaves out %s: the portfolio was worth nothing or less then, and such "
        "a day has no return of its own." },
    { kMsgPerformanceCappedAtToday, "%s lies after today: the period ends today, %s." },
    { kMsgPerformanceFromAfterToday, "The period's first day (%s) lies after today (%s)." },
    { kMsgTipTimeWeighted,
        "True time-weighted return: the daily returns r = (value + money taken out) / (value the day "
        "before + money put in) - 1, chained over the period. Money put in or taken out does not move "
        "it: it measures how the investments did." },
    { kMsgTipTimeWeightedYearly,
        "The time-weighted return as a yearly rate, (1 + return) ^ (365 / days) - 1. Shown only for a "
        "period of a year or more." },
    { kMsgTipInternalRate,
        "Internal rate of return, a yearly rate: the rate at which the value at the start, the money "
        "put in and taken out, and the value at the end balance (days / 365). It weighs each stretch "
        "by the money invested then. n/a when no rate between -99% and 1000% fits." },
    { kMsgTipGain,
        "Absolute gain: the value at the end less the value at the start, less the money put in and "
        "plus the money taken out during the period." },
    { kMsgTipDividends,
        "Dividends received in the period, net of the tax withheld and the fee. They stay in the "
        "value." },
    { kMsgTipFees,
        "Commissions of the purchases and sales made in the period, and the fees kept from its "
        "dividends." },
    { kMsgTipInvested,
        "Invested capital: all money put in less all money taken out, up to the end of the period." },
    { kMsgTipValue, "The portfolio's value at the close of the period's last day." },
    { kMsgTipStartValue,
        "The portfolio's value at the close of the day before the period; it counts as put in at the "
        "start." },
    { kMsgCliUsagePerformance,
        "usage: bourselle-cli performance PORTFOLIO [--from DATE] [--to DATE] [--daily] [--json]\n"
        "The portfolio's return from DATE (default: its first purchase or deposit) to DATE (default,\n"
        "and at the latest: today), from the price history in the store: true time-weighted return\n"
        "(yearly for a year or more), internal rate of return, absolute gain, dividends and fees.\n"
        "--daily adds the value, invested capital and flows of every day. The flows are the deposits\n"
        "and withdrawals recorded (cash-flow), else each purchase and sale.\n" },
    { kMsgCliUsageCashFlow,
        "usage: bourselle-cli cash-flow PORTFOLIO --date YYYY-MM-DD --amount AMOUNT [--note TEXT]\n"
        "Records a deposit into the portfolio (AMOUNT above zero) or a withdrawal (below zero) for\n"
        "its performance; prints its id.\n" },
    { kMsgCliUsageCashFlows,
        "usage: bourselle-cli cash-flows PORTFOLIO [--json]\n"
        "Lists the deposits and withdrawals recorded for the portfolio.\n" },
    { kMsgCliUsageRemoveCashFlow,
        "usage: bourselle-cli remove-cash-flow ID\n"
        "Removes a recorded deposit or withdrawal.\n" },
    { kMsgRateNotCurrency, "\"%s\" is not a currency code" },
    { kMsgRateNoSuchPair, "the finance service has no rate %s" },
    { kMsgRateNoDays, "the finance service gave no rate %s from %s to %s" },
    { kMsgRateWrongCurrency, "the finance service gave the rate %s in %s, not in US dollars" },
    { kMsgRateStoreFailed, "the rates could not be stored: %s" },
    { kMsgRatesFailed,
        "Bourselle was unable to bring the exchange rates of %s up to date; the quotes were updated." },
    { kMsgCurrencyUnreadable,
        "The finance service named no known currency for %s; the currency of these quotes is left as it "
        "was." },
    { kMsgCurrencyStoreFailed, "Bourselle was unable to keep the currencies of the quotes." },
    { kMsgCliUsageRates,
        "usage: bourselle-cli rates [CURRENCY] [--from DATE] [--to DATE] [--json]\n"
        "Lists the exchange rates held in the companion store, one line per currency pair and day:\n"
        "base, quote, day (YYYY-MM-DD) and the units of quote for one unit of base. The Update\n"
        "fetches them for the currencies of the quotes held. CURRENCY keeps the pairs with that\n"
        "currency on either side, --from and --to the days from and to DATE (YYYY-MM-DD, both\n"
        "included).\n" },
    { kMsgCliNoRates, "no exchange rates stored yet (an update fetches them)" },
    { kMsgCliNoRatesMatch, "no exchange rate stored matches the currency and days asked for" },
    { kMsgCompanionStoreUnavailable,
        "Currencies and exchange rates are kept in the companion store, which is not available." },
    { kMsgBaseCurrencyNotStored, "The portfolio was saved, but its base currency could not be stored." },
    { kMsgEntryCurrencyNotStored, "The entry was saved, but its currency could not be stored." },
    { kMsgPurchaseRateNotStored,
        "The position was saved, but its purchase exchange rate could not be stored." },
    { kMsgRatePair, "%s per %s" },
    { kMsgRateCurrencyUnknown, "%s per unit of the security's currency, which is not known yet" },
    { kMsgRateNotNeeded, "None needed: the security is in %s" },
    { kMsgRateUnavailable, "No rate known for this day: type one" },
    { kMsgNewPositionNeedsPortfolio,
        "A position is added to a portfolio, and none is shown. Choose one with the portfolio button, "
        "or create one with Portfolio > New." },
    { kMsgDividendNotDismissed, "No dividend of this position with this ex-date is dismissed." },
    { kMsgDividendRestoreFailed, "Bourselle was unable to restore this dividend." },
};

// Checked while compiling: a row put in the wrong place stops the build, where otherwise the
// binary search could miss rows that are in the table and give empty messages at run time. The
// comparison has to order by id in the same direction as the one in messageText. The check asks
// for no row to be smaller than the one before it, so two neighbouring rows with the same id pass;
// the search would then find the first of them and the second would not be reached.
static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; }),
    "the table is searched by halves");

} // namespace

// Gives the pattern as it stands in the table, with its places unfilled and its leading or
// trailing blanks kept. The result is never null: an id without a row gives "", so it can go
// straight into fillMessage or a std::string without a check. It points to static storage, so the
// caller may keep it and must not free it. An empty result thus means an unknown id, since no row
// in the table has an empty text.
const char* messageText(int id)
{
    // Finds the first row whose id is not below the wanted one, halving the range at each step.
    // The comparison takes the row first and the plain number second, the order in which
    // lower_bound passes them, so no Entry has to be made up for the key. With rows 10, 20 and 30,
    // looking for 20 stops at 20, looking for 25 stops at 30, and looking for 40 runs to the end.
    auto it = std::lower_bound(
        std::begin(kMessages), std::end(kMessages), id, [](const Entry& e, int key) { return e.id < key; });
    // lower_bound gives a position even when the id is absent, so both tests are needed. The end
    // is tested first because there is no row there to read. The id is compared next because the
    // row found may be the next larger one: with rows 10, 20 and 30, a search for 25 stops at 30,
    // which does not match, and the answer is "".
    return it != std::end(kMessages) && it->id == id ? it->text : "";
}

// Gives the words that fillMessage puts into a place. The kind is settled by the argument itself
// and not by the letter in the pattern, so a number given for "%s" or a text given for "%d" is
// still shown properly; in printf such a mismatch would be undefined behaviour. The result is a
// string of its own, independent of the argument.
std::string MessageArg::text() const
{
    // std::to_string writes plain digits without grouping, so 1000000 appears as "1000000". A
    // value that needs grouping, a fixed number of decimals or a currency has to be formatted by
    // the caller and passed as text, which fits patterns such as kMsgAlertPrice, where the price
    // is a "%s". A text argument is copied unchanged, with no quoting or trimming; quotation marks
    // around a name come from the pattern.
    return isNumber_ ? std::to_string(number_) : std::string(text_);
}

// Fills the places in order, one argument for each, with no numbered places and no widths or
// precisions: "%5d" is not a place and stays as written. A value that appears twice in a pattern
// has to be passed twice, as in kMsgCurrencyMinorUnit, which has three places and names the main
// currency in the last two. Too few arguments leave the remaining places visible as "%s" or "%d";
// surplus ones are ignored. For example, kMsgLookupMatches with 3 and "bank" gives " 3 securities
// matched "bank"", leading blank included.
std::string fillMessage(std::string_view pattern, std::initializer_list<MessageArg> args)
{
    // The result is built apart from the pattern, which is only read. The pattern may therefore be
    // a literal from the table, and what has been inserted is not seen again by the loop.
    std::string out;
    // The argument for the next place. It moves on only when a place is filled, so percent signs
    // that are ordinary text use up no argument. With an empty list it equals the end from the
    // start, and the pattern comes out unchanged.
    auto next = args.begin();
    // Goes through the pattern byte by byte. This is sound for UTF-8 too: the bytes of a character
    // beyond ASCII are all 0x80 or higher, so none of them can be taken for "%", "s" or "d", and
    // they are copied one after another in their order. The length comes from the view, not from a
    // closing null. An empty pattern, such as messageText gives for an unknown id, skips the loop
    // and yields an empty string, whatever the arguments.
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A place is a "%" directly followed by "s" or "d", with an argument left to put there.
        // The test i + 1 < size() has to come before the following byte is read, since a pattern
        // may end in "%"; written as an addition it also avoids the wrap-around that size() - 1
        // would have on an empty pattern. When the arguments have run out, the "%" is copied as
        // ordinary text and its letter follows in the next round: kMsgAlertReached with only "ABC"
        // gives "ABC: %s reached".
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')
            && next != args.end()) {
            // The step to the next argument happens here, together with its use, so that one
            // argument cannot fill two places. The words go into the result whole and are not
            // searched for places themselves: a portfolio that is named "%s" appears under that
            // name and does not swallow the argument meant for a later place.
            out += (next++)->text();
            // Steps over the letter, and the loop's own step then passes on to what follows it;
            // without this, the "s" or "d" would appear after the inserted words. In "of %d" with
            // 7, the "%" is at index 3, i becomes 4 here and 5 in the loop header, which is the
            // length, so the result is "of 7" and not "of 7d".
            ++i;
        } else {
            // Takes ordinary bytes, and with them a "%" that opens no place. Percentages can
            // therefore be written plainly in the table: in "1% and 100%." the signs are followed
            // by a blank and a point and stay as they are. There is no doubled form as in printf:
            // "%%" comes out as two signs, and in "%%d" the second sign still opens a place. A
            // percent sign directly before an "s" or "d" that is meant literally has to arrive as
            // part of an argument.
            out += pattern[i];
        }
    }
    // Nothing reports a mismatch between places and arguments: the caller gets the text either
    // way, and a place left over shows only in the text itself. Whoever changes the number of
    // places in a row of the table has to look at the calls that fill it, because the compiler
    // does not compare the two.
    return out;
}
