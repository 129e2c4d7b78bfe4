// The commands that change the database, export it or back it up.
#include "cli.h"

#include "app/backup.h"
#include "base/files.h"
#include "base/messages.h"
#include "data/holdings.h"
#include "ui/dialogs/forms.h"
#include "view/textformat.h"

#include <ostream>

namespace {

// A failed check of the dialogs: the same message the dialog shows (a silent failure of a
// money field names the field instead).
[[noreturn]] void reject(const FormFailure& failure)
{
    if (!failure.message.empty())
        throw CommandError(failure.message);
    throw CommandError("Invalid value for " + failure.field + ".");
}

// Every number on the command line is one whole number or one amount. The dialogs' checks read
// a malformed field as 0 or by its leading digits; here a malformed argument is refused and
// named instead, so that "--commission abc" never stores 0 and "1.5" shares never store 1. An
// empty argument stands for an empty field and is left to the checks.
std::string wholeNumberArgument(const std::string& text, const std::string& what)
{
    if (!trimBlanks(text).empty())
        parseWholeNumber(trimBlanks(text), what);
    return text;
}

std::string amountArgument(const std::string& text, const std::string& what)
{
    int64_t cents = 0;
    if (!trimBlanks(text).empty() && !readMoney(text, cents))
        throw UsageError(what
            + " must be an amount such as 12.50 (digits with at most one point, at most "
              "42949672.95): \""
            + text + "\"");
    return text;
}

std::string amountOption(Args& args, const std::string& name)
{
    return amountArgument(args.option(name).value_or(""), "--" + name);
}

void printId(Cli& cli, int32_t id)
{
    cli.out() << id << '\n';
}

int addAmount(Cli& cli, Args& args, bool margin)
{
    const std::string name = args.positional("PORTFOLIO");
    const std::string amountText = amountArgument(args.positional("AMOUNT"), "AMOUNT");
    const std::string descriptionText = args.positional("DESCRIPTION");
    args.finish();
    uint32_t amount = 0;
    std::string description;
    if (auto failure = validateAmountEntry(amountText, descriptionText, amount, description))
        reject(*failure);
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    int32_t id = 0;
    const int r = margin ? cli.db().addMarginHolding(cli.conn(), portfolio.id, amount, description, id)
                         : cli.db().addCashHolding(cli.conn(), portfolio.id, amount, description, id);
    if (r != 0)
        throw CommandError(cli.withReason(formatMessage(kMsgAddPositionFailed, description)));
    printId(cli, id);
    return 0;
}

} // namespace

int cmdAddPortfolio(Cli& cli, Args& args)
{
    const std::string nameText = args.positional("NAME");
    const std::string commentText = args.option("comment").value_or("");
    args.finish();
    std::string name, comment;
    if (auto failure = validatePortfolioFields(nameText, commentText, name, comment))
        reject(*failure);
    cli.openForWriting();
    BVPortfolioItem portfolio;
    portfolio.name = name;
    portfolio.comment = comment;
    portfolio.modified = cli.now();
    const int r = cli.db().addPortfolio(cli.conn(), portfolio);
    if (r == BVDatabase::NameClash)
        throw CommandError(formatMessage(kMsgPortfolioExists, name));
    if (r != 0)
        throw CommandError(cli.withReason(formatMessage(kMsgAddPortfolioFailed, name)));
    printId(cli, portfolio.id);
    return 0;
}

int cmdAddPosition(Cli& cli, Args& args)
{
    PositionFields fields;
    const std::string name = args.positional("PORTFOLIO");
    fields.symbol = args.positional("SYMBOL");
    fields.quantity = wholeNumberArgument(args.positional("QTY"), "QTY");
    fields.buyPrice = amountArgument(args.positional("PRICE"), "PRICE");
    if (auto date = args.option("date"))
        fields.purchaseDate = parseDate(*date);
    fields.buyCommission = amountOption(args, "commission");
    fields.buyTarget = amountOption(args, "buy-target");
    fields.sellTarget = amountOption(args, "sell-target");
    fields.stopLoss = amountOption(args, "stop-loss");
    fields.comment = args.option("comment").value_or("");
    args.finish();
    BVStockHoldingItem record;
    // The companion asks nothing: with no margin settings on its command line the question
    // of the editor never comes up.
    if (auto failure = validatePosition(fields, record, [](int, const std::string&) { return false; }))
        reject(*failure);
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    int32_t id = 0;
    if (cli.db().addStockHolding(cli.conn(), portfolio.id, record, id) != 0)
        throw CommandError(cli.withReason(formatMessage(kMsgAddPositionFailed, record.name)));
    printId(cli, id);
    return 0;
}

int cmdAddCash(Cli& cli, Args& args)
{
    return addAmount(cli, args, false);
}

int cmdAddMargin(Cli& cli, Args& args)
{
    return addAmount(cli, args, true);
}

int cmdSell(Cli& cli, Args& args)
{
    const std::string holdingText = args.positional("HOLDING");
    const std::string qtyText = wholeNumberArgument(args.positional("QTY"), "QTY");
    const std::string priceText = amountArgument(args.positional("PRICE"), "PRICE");
    int64_t saleDate = 0;
    if (auto date = args.option("date"))
        saleDate = parseDate(*date);
    const std::string commissionText = amountOption(args, "commission");
    args.finish();
    cli.openForWriting();
    auto holding = cli.holding(holdingText);
    auto* position = dynamic_cast<BVStockHoldingItem*>(holding.get());
    if (!position)
        throw CommandError(messageText(kMsgCashCannotBeSold));
    if (position->isSold())
        throw CommandError(messageText(kMsgAlreadySold));
    if (position->qty == 0)
        throw CommandError(messageText(kMsgNoShares));
    SaleAnswers answers;
    if (auto failure = validateSale(position->qty, qtyText, priceText, saleDate, commissionText, answers))
        reject(*failure);
    int32_t remainder = 0;
    if (cli.db().sellHolding(cli.conn(), position->id, answers.qtySold, answers.salePrice, answers.saleCommission,
                             answers.saleDate, remainder) != 0)
        throw CommandError(cli.withReason(messageText(kMsgSellFailed)));
    // The id of the held rest of a partial sale, 0 when everything was sold.
    printId(cli, remainder);
    return 0;
}

int cmdUnsell(Cli& cli, Args& args)
{
    const std::string holdingText = args.positional("HOLDING");
    args.finish();
    cli.openForWriting();
    auto holding = cli.holding(holdingText);
    const int r = cli.db().unsellHolding(cli.conn(), holding->id);
    // As in the window, a position that is not sold is passed over without a message.
    if (r != 0 && r != BVDatabase::NotSold && r != BVDatabase::NotFound)
        throw CommandError(cli.withReason(messageText(kMsgUnsellFailed)));
    return 0;
}

int cmdDeleteHolding(Cli& cli, Args& args)
{
    const std::string holdingText = args.positional("HOLDING");
    args.finish();
    cli.openForWriting();
    auto holding = cli.holding(holdingText);
    if (cli.db().deleteHolding(cli.conn(), holding->id) != 0)
        throw CommandError(cli.withReason("Bourselle was unable to delete all the\nselected position(s)."));
    return 0;
}

int cmdDeletePortfolio(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    args.finish();
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    if (cli.db().deletePortfolio(cli.conn(), portfolio.id) != 0)
        throw CommandError(cli.withReason(
            formatText("\"%s\"\n\nBourselle was unable to delete this portfolio.", portfolio.name)));
    return 0;
}

int cmdExport(Cli& cli, Args& args)
{
    const std::string file = args.positionalPath("FILE");
    const auto portfolioText = args.option("portfolio");
    const bool noCash = args.flag("no-cash");
    const bool noMargin = args.flag("no-margin");
    const bool noIndexes = args.flag("no-indexes");
    args.finish();
    // Exporting reads the database only, so it also runs while the program is open.
    cli.openForReading();
    int32_t portfolioId = 0;
    if (portfolioText)
        portfolioId = cli.portfolio(*portfolioText).id;
    const int r =
        cli.db().exportPortfolios(cli.conn(), portfolioId, !noCash, !noMargin, !noIndexes, file, true);
    if (r == BVDatabase::NotFound)
        throw CommandError("The Bourselle database doesn't contain any\nportfolios.");
    if (r != 0)
        throw CommandError(cli.withReason(
            formatText("Bourselle was unable to export the selected portfolio(s) to\n%s.", file)));
    return 0;
}

int cmdBackup(Cli& cli, Args& args)
{
    args.finish();
    if (!fileExists(databaseFilePath()))
        throw CommandError("There is no database to back up in " + programDirectory());
    // The database file is only ever replaced whole, so copying it is safe while the program runs.
    const BackupResult result = backupDatabase();
    if (!result.ok)
        throw CommandError(
            FailureMessage { formatMessage(result.messageId, result.argument), result.reason }.joined());
    cli.out() << result.argument << '\n'; // the name of the copy
    return 0;
}
