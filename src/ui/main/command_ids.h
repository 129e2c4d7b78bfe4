// The command numbers of the portfolio window: menu items, buttons and the commands the window
// posts to itself.
#pragma once

#include "data/bvdatabase.h"

namespace Command {
enum : int {
    // File
    Print = 32863,
    PrintPreview = 32864,
    Backup = 32882,
    Exit = 32771,
    Close = 32844,
    // Portfolio
    NewPortfolio = 32776,
    EditPortfolio = 32785,
    DeletePortfolio = 32778,
    Import = 32868,
    Export = 32869,
    // Position
    NewPosition = 32782,
    EditPosition = 32783,
    DeletePosition = 32784,
    Sell = 32878,
    Unsell = 32879,
    CopyToPortfolio = 32822,
    MoveToPortfolio = 32823,
    // View
    ChooseColumns = 32867,
    DefineDefaultColumns = 32875,
    NewWindow = 32788,
    Favorites = 32830,
    OnTop = 32841,
    Update = 32787,
    // Tools
    ToolsChart = 32793,
    ToolsNews = 32795,
    ToolsInfo = 32831,
    ToolsPrice = 32866,
    BusinessHeadlines = 32794,
    OrganizeFavorites = 32796,
    SymbolFinder = 32792,
    Options = 32791,
    DividendsAndSplits = 32950,
    // Help
    About = 32790,
    // Buttons of the research commands
    Chart = 32786,
    News = 32789,
    Info = 32734,
    Price = 32735,
    // Posted by the window to itself
    StartUp = 32824,
    RefreshChecks = 32843,
    Disclaimer = 32845,
    Welcome = 32846,
    // Posted by the database to every connected window; the window redraws through events instead
    NotifyPortfolios = kCmdPortfoliosChanged,
    NotifyHoldings = kCmdHoldingsChanged,
    NotifyQuotes = kCmdQuotesUpdated,
};
} // namespace Command
