// Every text the user is told, kept once under a name. Texts are UTF-8; "\n" breaks a line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// The names of the texts. The numbers up to 2129 are those of the program's numbered string
// table; the others are this program's own.
enum MessageId : int {
    kMsgNoSuchSymbol = 102,
    kMsgQuoteFetchFailed = 104,
    kMsgSelectedColumnsHeld = 111,
    kMsgSelectedColumnsSold = 112,
    kMsgChartCaption = 114,
    kMsgChartCaptionFor = 115,
    kMsgQuoteBarIndex = 116,
    kMsgQuoteBarSecurityShort = 117,
    kMsgEditPortfolioCaption = 118,
    kMsgLookupNoMatch = 128,
    kMsgLookupOneMatch = 129,
    kMsgLookupMatches = 130,
    kMsgHistoryFetchFailed = 134,
    kMsgPageCount = 146,
    kMsgCreateDatabaseFailed = 2048,
    kMsgOpenDatabaseFailed = 2049,
    kMsgPortfolioNameMissing = 2050,
    kMsgPortfolioExists = 2051,
    kMsgAddPortfolioFailed = 2052,
    kMsgModifyPortfolioFailed = 2055,
    kMsgSymbolMissing = 2056,
    kMsgMarginEquityRange = 2058,
    kMsgAddPositionFailed = 2059,
    kMsgPricePaidMissing = 2060,
    kMsgSharesMissing = 2061,
    kMsgPriceNegative = 2062,
    kMsgEquityNotMarginable = 2063,
    kMsgAmountMissing = 2068,
    kMsgDescriptionMissing = 2069,
    kMsgSelectPositionToEdit = 2070,
    kMsgSelectSinglePosition = 2071,
    kMsgPositionGone = 2072,
    kMsgModifyPositionFailed = 2075,
    kMsgSelectPortfolio = 2082,
    kMsgLookupTextTooShort = 2085,
    kMsgLookupCommonPhrase = 2089,
    kMsgHighlightPosition = 2093,
    kMsgHighlightHistoricalPrice = 2094,
    kMsgColumnAlreadySelected = 2095,
    kMsgResetHeldColumns = 2096,
    kMsgColumnsListEmpty = 2097,
    kMsgTooManyShares = 2102,
    kMsgNewSymbolMissing = 2107,
    kMsgSelectColumnToAdd = 2108,
    kMsgResetSoldColumns = 2109,
    kMsgBuyCommissionNegative = 2110,
    kMsgSaleCommissionNegative = 2111,
    kMsgSaleBeforePurchase = 2112,
    kMsgSelectPositionToSell = 2114,
    kMsgCashCannotBeSold = 2115,
    kMsgSellFailed = 2116,
    kMsgAlreadySold = 2117,
    kMsgNoShares = 2118,
    kMsgSoldQuantityRange = 2119,
    kMsgSalePriceInvalid = 2120,
    kMsgSoldFieldsMissing = 2121,
    kMsgSelectPositionsToUnsell = 2122,
    kMsgUnsellConfirm = 2123,
    kMsgUnsellFailed = 2124,
    kMsgResetOptions = 2125,
    kMsgBackupFolderFailed = 2126,
    kMsgNoBackupName = 2127,
    kMsgBackupCopyFailed = 2128,
    kMsgBackupConfirm = 2129,
    // Texts of our own, beyond the numbered table above.
    kMsgSymbolInvalid = 2201,
    kMsgUpdateSaveFailed = 2202,
    kMsgUpdateFailed = 2203,
    kMsgAlertCheckFailed = 2204,
    kMsgAlertStateUnreadable = 2205,
    kMsgLiveServiceUnavailable = 2206,
    kMsgSourceNotSaved = 2207,
    // More texts of our own: the windows' own and the command line's.
    kMsgNotImplemented = 10000,
    kMsgDeletePortfolioConfirm = 10001,
    kMsgDeletePortfolioFailed = 10002,
    kMsgSelectPositionsToDelete = 10003,
    kMsgDeletePositionsConfirm = 10004,
    kMsgDeletePositionsFailed = 10005,
    kMsgSelectPositionsToCopy = 10006,
    kMsgCopyPositionsFailed = 10007,
    kMsgSelectPositionsToMove = 10008,
    kMsgMovePositionsFailed = 10009,
    kMsgPortfolioListFailed = 10010,
    kMsgPositionListFailed = 10011,
    kMsgWelcome = 10012,
    kMsgExitConfirm = 10013,
    kMsgTasksInProgress = 10014,
    kMsgNoPortfoliosToExport = 10015,
    kMsgExportAllNotice = 10016,
    kMsgExporting = 10017,
    kMsgExportFailed = 10018,
    kMsgNewVersion = 10019,
    kMsgQuoteBarSecurity = 10021,
    kMsgMarketUpdated = 10022,
    kMsgMarketTimeMissing = 10023,
    kMsgCliNewVersion = 10024,
    kMsgCliDataFolderMissing = 10025,
    kMsgCliNoDatabaseToBackUp = 10026,
    kMsgCliProgramRunning = 10027,
    kMsgCliProgramProcess = 10028,
    kMsgCliLockFailed = 10029,
    kMsgCliNoSuchPortfolio = 10030,
    kMsgCliPositionsUnreadable = 10031,
    kMsgCliInvalidValue = 10032,
    kMsgCliItemsFound = 10033,
    kMsgPositionAccessFailed = 10034,
    kMsgSummaryFailed = 10035,
    kMsgAlertReached = 10036,
    kMsgAlertPrice = 10037,
    kMsgAlertPortfoliosUnreadable = 10038,
    kMsgAlertPositionsUnreadable = 10039,
    kMsgAlertFileUnreadable = 10040,
    kMsgAlertFileInvalid = 10041,
    kMsgChartImageMissing = 10042,
    kMsgFolderNotCreated = 10043,
    // Reasons of failed file and folder operations (a system error may follow after ": ").
    kMsgFolderCreateFailed = 10044,
    kMsgDataFolderCreateFailed = 10045,
    kMsgDataFolderBlocked = 10046,
    kMsgFileOpenFailed = 10047,
    kMsgFileReadFailed = 10048,
    kMsgFileCreateFailed = 10049,
    kMsgFileWriteFailed = 10050,
    kMsgTemporaryFileFailed = 10051,
    kMsgFilePermissionsFailed = 10052,
    kMsgFileContentFailed = 10053,
    kMsgFileFlushFailed = 10054,
    kMsgFileReplaceFailed = 10055,
    kMsgFolderFlushFailed = 10056,
    kMsgTemporaryFolderFailed = 10057,
    // Reasons of failed downloads and of the live market service.
    kMsgAnswerTooLarge = 10058,
    kMsgServiceTimedOut = 10059,
    kMsgNotHttpAddress = 10060,
    kMsgHttpStatus = 10061,
    kMsgDownloadNotSaved = 10062,
    kMsgLiveSimulatedOnPort = 10063,
    kMsgLivePortTaken = 10064,
    kMsgLiveServiceMissing = 10065,
    kMsgLiveServiceStartFailed = 10066,
    kMsgLiveServiceListenFailed = 10067,
    // The market data providers' failures.
    kMsgErrorParsing = 10068,
    kMsgErrorFetching = 10069,
    kMsgErrorInit = 10070,
    // The summary panel's note and the report printer's failures.
    kMsgSummarySelectionNote = 10071,
    kMsgPrintFailed = 10072,
    kMsgReportWriteFailed = 10073,
    kMsgNoPassingFolder = 10074,
    // The command line's help and usage errors (printed after "bourselle-cli: ").
    kMsgCliUsage = 10075,
    kMsgCliNoCommand = 10076,
    kMsgCliUnknownCommand = 10077,
    kMsgCliNotUtf8 = 10078,
    kMsgCliOptionName = 10079,
    kMsgCliOptionNeedsValue = 10080,
    kMsgCliOptionTakesNoValue = 10081,
    kMsgCliMissingArgument = 10082,
    kMsgCliUnknownOption = 10083,
    kMsgCliUnexpectedArgument = 10084,
    kMsgCliNotWholeNumber = 10085,
    kMsgCliBadDate = 10086,
    kMsgCliBadAmount = 10087,
    kMsgCliNoSuchColumn = 10088,
    kMsgCliNoColumns = 10089,
    kMsgCliColumnNotSortable = 10090,
    kMsgCliAlertsArguments = 10091,
    kMsgCliMonthRange = 10092,
    kMsgCliYearRange = 10093,
    kMsgCliCategoryRange = 10094,
    kMsgCliIntervalRange = 10095,
    kMsgCliChartArguments = 10096,
    kMsgCliSourceChoice = 10097,
    // The command line's failures.
    kMsgCliSummaryFailed = 10098,
    kMsgCliReportFailed = 10099,
    kMsgCliChartFailed = 10100,
    // The local finance service's texts to its user.
    kMsgMarketUsage = 10101,
    kMsgMarketCannotListen = 10102,
    // Why a database could not be saved.
    kMsgDatabaseNoFile = 10103,
    kMsgDatabaseFileGone = 10104,
    kMsgDatabaseNotEncoded = 10105,
    // The command line's program for the finance services could not be started.
    kMsgCliCannotStart = 10106,
    // Typed numbers the editing dialogs refuse, with the form they accept.
    kMsgQuantityNotWhole = 10200,
    kMsgEquityNotWhole = 10201,
    kMsgAmountForm = 10202,
    // Positions the summary leaves out because they have no price yet.
    kMsgSummaryOneUnpriced = 10203,
    kMsgSummaryUnpriced = 10204,
    // A failed Update, in the market line and the status bar.
    kMsgMarketUpdateFailed = 10205,
    kMsgStatusUpdateFailed = 10206,
    // A web page could not be shown: the address is given so it can be copied.
    kMsgBrowserFailed = 10250,
    // The command line's help: the pointer after a usage error, the version, the lists of
    // column ids and chart intervals, and one usage per command.
    kMsgCliTryHelp = 10300,
    kMsgCliVersion = 10301,
    kMsgCliSourceSet = 10302,
    kMsgCliColumnIds = 10303,
    kMsgCliIntervals = 10304,
    // Under a chart image of the local finance service: a moving average asked for but not drawn.
    kMsgChartAveragesCompared = 10305,
    kMsgChartAveragesInterval = 10306,
    kMsgCliUsagePortfolios = 10310,
    kMsgCliUsageHoldings = 10311,
    kMsgCliUsageSummary = 10312,
    kMsgCliUsageDump = 10313,
    kMsgCliUsageReport = 10314,
    kMsgCliUsageAlerts = 10315,
    kMsgCliUsageUpdate = 10316,
    kMsgCliUsageQuote = 10317,
    kMsgCliUsageHistory = 10318,
    kMsgCliUsageLookup = 10319,
    kMsgCliUsageChart = 10320,
    kMsgCliUsageAddPortfolio = 10321,
    kMsgCliUsageAddPosition = 10322,
    kMsgCliUsageAddCash = 10323,
    kMsgCliUsageAddMargin = 10324,
    kMsgCliUsageSell = 10325,
    kMsgCliUsageUnsell = 10326,
    kMsgCliUsageDeleteHolding = 10327,
    kMsgCliUsageDeletePortfolio = 10328,
    kMsgCliUsageExport = 10329,
    kMsgCliUsageBackup = 10330,
    kMsgCliUsageServices = 10331,
    kMsgCliUsageSetSource = 10332,
    // Files that are not what they should be, and a start-up that goes on without its backup.
    kMsgDatabaseNotRegularFile = 10400,
    kMsgNotRegularFile = 10401,
    kMsgOpenWithoutBackup = 10402,
    // Typed text that cannot be stored.
    kMsgControlCharacter = 10403,
    // Another process holds the data folder.
    kMsgDataFolderBusy = 10404,
    kMsgDataFolderBusyUnknown = 10405,
    // A database whose id counters are used up.
    kMsgNoIdsLeft = 10406,
    kMsgNotSold = 10407,
    // Quotes refused as implausible, and the failures of the look-up and the history command.
    kMsgQuotesRefused = 10450,
    kMsgPriceImplausible = 10451,
    kMsgLookupFailed = 10452,
    // The live service belongs to the process that started it and to one data folder.
    kMsgLiveServiceNotOurs = 10500,
    kMsgMarketLiveKeyMissing = 10501,
    kMsgLiveServiceForbidden = 10502,
    // The companion store beside the database: its failures and their reasons.
    kMsgStoreOpenFailed = 10550,
    kMsgStoreSetAside = 10551,
    kMsgStoreUnavailable = 10552,
    kMsgStoreBackupFailed = 10553,
    kMsgStoreReasonNewer = 10554,
    kMsgStoreReasonForeign = 10555,
    kMsgStoreReasonDamaged = 10556,
    kMsgStoreReasonSetAsideFailed = 10557,
    kMsgStoreReasonNotOpen = 10558,
    kMsgStoreReasonWithSystem = 10559,
    kMsgStoreChangeFailed = 10560,
    kMsgCliStoreMissing = 10561,
    kMsgCliUsageStore = 10562,

    // Several currencies: what the summary says of its base and of positions without a rate.
    kMsgSummaryBaseCurrency = 10700,
    kMsgSummaryOneNoRate = 10701,
    kMsgSummaryNoRate = 10702,
    kMsgCurrenciesUnreadable = 10703,
    kMsgCurrencyCodeInvalid = 10704,
    kMsgExchangeRateInvalid = 10705,
    kMsgCurrencyNeedsStore = 10706,
    kMsgPerformanceWithoutRate = 10707,
    kMsgCurrencyMinorUnit = 10708,
    kMsgSummaryDividendsNoRate = 10709,
    kMsgRatesRefused = 10710,
    kMsgRateImplausible = 10711,
    kMsgRateOutOfStep = 10712,
    kMsgAmountTooLarge = 10713,
    kMsgRatesRefreshed = 10714,
    kMsgSummaryTooLarge = 10715,
    kMsgTotalsTooLarge = 10716,

    kMsgImportXmlMalformed = 10800,
    kMsgImportXmlWrongRoot = 10801,
    kMsgImportXmlUnknownElement = 10802,
    kMsgImportXmlOutOfRange = 10803,
    kMsgImportXmlMissing = 10804,
    kMsgImportXmlBadSymbol = 10805,
    kMsgImportXmlControlCharacter = 10806,
    kMsgImportXmlEmpty = 10807,
    kMsgImportFileUnreadable = 10808,
    kMsgImportFailed = 10809,
    kMsgImportXmlDone = 10810,
    kMsgImportUnknownFormat = 10811,
    kMsgImportCellBadDate = 10820,
    kMsgImportCellNotNumber = 10821,
    kMsgImportCellGrouping = 10822,
    kMsgImportCellFraction = 10823,
    kMsgImportCellRange = 10824,
    kMsgImportCellBadSymbol = 10825,
    kMsgImportCellUnknownType = 10826,
    kMsgImportCellMissing = 10827,
    kMsgImportCellShort = 10828,
    kMsgImportCellNoHolder = 10829,
    kMsgImportCellDuplicate = 10830,
    kMsgImportCellReadAs = 10831,
    kMsgImportDateOrderOpen = 10832,
    kMsgImportCellBeforePurchase = 10833,
    kMsgImportRowBuy = 10840,
    kMsgImportRowSell = 10841,
    kMsgImportRowDeposit = 10842,
    kMsgImportRowWithdrawal = 10843,
    kMsgImportRowDividend = 10844,
    kMsgImportRowFee = 10845,
    kMsgImportRowIgnored = 10846,
    kMsgImportFileSeen = 10850,
    kMsgImportDone = 10851,
    kMsgImportLogFailed = 10852,
    kMsgImportUndoQuestion = 10853,
    kMsgImportNothingToUndo = 10854,
    kMsgImportUndoChanged = 10855,
    kMsgImportUndoFailed = 10856,
    kMsgImportUndone = 10857,
    kMsgImportNoProfile = 10858,
    kMsgImportNeedsStore = 10859,
    kMsgImportUnmapped = 10860,
    kMsgImportNoRows = 10861,
    kMsgImportHeaderMissing = 10862,
    kMsgImportBadProfile = 10863,
    kMsgImportProfileSaved = 10864,
    kMsgImportNothingChosen = 10865,
    kMsgImportQuoteUnclosed = 10866,
    kMsgImportQuoteTooLong = 10867,
    kMsgImportRowBuyCommission = 10868,
    kMsgImportRowSellCommission = 10869,
    kMsgImportBadBaseCurrency = 10870,
    kMsgImportBadDelimiter = 10871,
    kMsgImportBadMappingOption = 10872,
    kMsgImportProposedColumns = 10873,
    kMsgImportBaseForNewOnly = 10874,
    kMsgCliUsageImport = 10880,
    // price history, splits and dividends
    kMsgSplitQuestion = 10900,
    kMsgSplitQuestionOne = 10901,
    kMsgSplitNotWhole = 10902,
    kMsgSplitNothingToApply = 10903,
    kMsgSplitApplyFailed = 10904,
    kMsgSplitApplied = 10905,
    kMsgHistoryStoreNeeded = 10906,
    kMsgDividendNotPosition = 10910,
    kMsgDividendNotHeld = 10911,
    kMsgDividendAmount = 10912,
    kMsgDividendWithheld = 10913,
    kMsgDividendDuplicate = 10914,
    kMsgDividendNotSuggested = 10915,
    kMsgDividendPayBeforeEx = 10916,
    kMsgDividendRecordFailed = 10917,
    kMsgDividendDismissQuestion = 10918,
    kMsgHistoryLoaded = 10920,
    kMsgHistoryUnknownSymbols = 10921,
    kMsgHistoryLoadFailed = 10922,
    kMsgHistoryCancelled = 10923,
    kMsgHistoryNothingHeld = 10924,
    kMsgCliUsageEvents = 10930,
    kMsgCliUsageApplySplit = 10931,
    kMsgCliUsageDividend = 10932,
    kMsgCliUsageLoadHistory = 10933,
    kMsgCliBadSplitRatio = 10934,
    kMsgCliDismissTakesNoAmount = 10935,
    // performance over time, deposits and withdrawals
    kMsgCashFlowBadDate = 11000,
    kMsgCashFlowFutureDate = 11001,
    kMsgCashFlowBadAmount = 11002,
    kMsgCashFlowBadNote = 11003,
    kMsgCashFlowNotFound = 11004,
    kMsgCashFlowRemoveQuestion = 11005,
    kMsgCashFlowSaveFailed = 11006,
    kMsgPerformanceFailed = 11007,
    kMsgPerformanceFromAfterTo = 11008,
    kMsgPerformanceValuedAtCost = 11009,
    kMsgPerformanceLeftOut = 11010,
    kMsgPerformanceNothingHeld = 11011,
    kMsgPerformanceFlowsRecorded = 11012,
    kMsgPerformanceFlowsTrades = 11013,
    kMsgPerformanceUnchained = 11014,
    kMsgPerformanceCappedAtToday = 11015,
    kMsgPerformanceFromAfterToday = 11016,
    kMsgTipTimeWeighted = 11020,
    kMsgTipTimeWeightedYearly = 11021,
    kMsgTipInternalRate = 11022,
    kMsgTipGain = 11023,
    kMsgTipDividends = 11024,
    kMsgTipFees = 11025,
    kMsgTipInvested = 11026,
    kMsgTipValue = 11027,
    kMsgTipStartValue = 11028,
    kMsgCliUsagePerformance = 11030,
    kMsgCliUsageCashFlow = 11031,
    kMsgCliUsageCashFlows = 11032,
    kMsgCliUsageRemoveCashFlow = 11033,
    kMsgRateNotCurrency = 11100,
    kMsgRateNoSuchPair = 11101,
    kMsgRateNoDays = 11102,
    kMsgRateWrongCurrency = 11103,
    kMsgRateStoreFailed = 11104,
    kMsgRatesFailed = 11105,
    kMsgCurrencyUnreadable = 11106,
    kMsgCurrencyStoreFailed = 11107,
    kMsgCliUsageRates = 11108,
    kMsgCliNoRates = 11109,
    kMsgCliNoRatesMatch = 11110,

    // Currencies in the record dialogs.
    kMsgCompanionStoreUnavailable = 11200,
    kMsgBaseCurrencyNotStored = 11201,
    kMsgEntryCurrencyNotStored = 11202,
    kMsgPurchaseRateNotStored = 11203,
    kMsgRatePair = 11204,
    kMsgRateCurrencyUnknown = 11205,
    kMsgRateNotNeeded = 11206,
    kMsgRateUnavailable = 11207,

    // The portfolio window's commands and the dividends window.
    kMsgNewPositionNeedsPortfolio = 11600,
    kMsgDividendNotDismissed = 11601,
    kMsgDividendRestoreFailed = 11602,
};

// A failure message with the system's reason: the main text, then the reason on a line of its
// own (the command line prints both; a window shows the reason as the box's detail text).
struct FailureMessage {
    std::string text;
    std::string reason;
    // text, and when there is a reason, a line break and the reason.
    std::string joined() const { return reason.empty() ? text : text + "\n" + reason; }
};

// The text of a message, or "" for an unknown id.
const char* messageText(int id);

// One value to put into a message: a text for "%s", a whole number for "%d".
class MessageArg {
public:
    MessageArg(const char* text)
        : text_(text ? text : "")
        , isNumber_(false)
    {
    }
    MessageArg(std::string_view text)
        : text_(text)
        , isNumber_(false)
    {
    }
    MessageArg(const std::string& text)
        : text_(text)
        , isNumber_(false)
    {
    }
    template <typename N, typename = std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool>>>
    MessageArg(N number)
        : number_(static_cast<long long>(number))
        , isNumber_(true)
    {
    }

    // The value as the placeholder `conversion` ('s' or 'd') writes it.
    std::string text() const;

private:
    std::string_view text_;
    long long number_ = 0;
    bool isNumber_;
};

// The pattern with its "%s" and "%d" placeholders filled by the arguments in order (a number
// given for "%s" is written in decimal, a text given for "%d" as it is). Arguments are inserted
// as they are, never read as formats; placeholders beyond the arguments and every other "%"
// stay as they are.
std::string fillMessage(std::string_view pattern, std::initializer_list<MessageArg> args);

// The message `id` filled with the arguments.
template <typename... Args> std::string formatMessage(int id, const Args&... args)
{
    return fillMessage(messageText(id), { MessageArg(args)... });
}

// Replaces the first "%s" of the pattern by the argument.
inline std::string formatText(std::string_view pattern, const std::string& argument)
{
    return fillMessage(pattern, { MessageArg(argument) });
}
