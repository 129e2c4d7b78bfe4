// The commands that change the database, export it or back it up.
#include "cli.h"

#include <iostream>

#include "analysis/holding_currencies_store.h"
#include "base/messages.h"
#include "base/paths.h"
#include "data/holdings.h"
#include "tasks/backup.h"
#include "view/forms.h"
#include "view/operation_messages.h"
#include "view/textformat.h"

#include <optional>
#include <ostream>

namespace {

// A failed check of the dialogs: the same message the dialog shows (a silent failure of a
// money field names the field instead).
[[noreturn]] void reject(const FormFailure& failure)
{
    if (!failure.message.empty())
        throw CommandError(failure.message);
    throw CommandError(formatMessage(kMsgCliInvalidValue, formFieldName(failure.field)));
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
        throw UsageError(formatMessage(kMsgCliBadAmount, what, text));
    return text;
}

std::string amountOption(Args& args, const std::string& name)
{
    return amountArgument(args.option(name).value_or(""), "--" + name);
}

// The failure of a database change, told as the windows tell it.
// Throws the user's message for a failed operation, with the reason of the failure (a save's
// system error) on a line of its own when there is one.
void failIfNot(
    const Cli& cli, BVDatabase::Result result, UserOperation operation, const std::string& subject = {})
{
    if (std::string message = operationFailureMessage(operation, result, subject); !message.empty())
        throw CommandError(cli.withReason(message));
}

// --currency CODE, checked before anything is changed.
std::optional<std::string> currencyOption(Args& args)
{
    const auto typed = args.option("currency");
    if (!typed)
        return std::nullopt;
    if (std::string problem = typedCurrencyProblem(*typed); !problem.empty())
        throw UsageError(problem);
    return typedCurrencyCode(*typed);
}

// After openForWriting, before the database changes: a currency needs the store.
Store& storeForCurrencies(Cli& cli)
{
    if (!cli.store().isOpen())
        throw CommandError(messageText(kMsgCurrencyNeedsStore));
    return cli.store();
}

// The store's part of a change the database has made already.
void failIfStoreFailed(const StoreStatus& status)
{
    if (!status.ok())
        throw CommandError(FailureMessage { messageText(kMsgStoreChangeFailed), status.reason }.joined());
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
    const std::optional<std::string> currency = currencyOption(args);
    args.finish();
    uint32_t amount = 0;
    std::string description;
    if (auto failure = validateAmountEntry(amountText, descriptionText, amount, description))
        reject(*failure);
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    if (currency)
        storeForCurrencies(cli);
    int32_t id = 0;
    const BVDatabase::Result r = margin
        ? cli.db().addMarginHolding(cli.conn(), portfolio.id, amount, description, id)
        : cli.db().addCashHolding(cli.conn(), portfolio.id, amount, description, id);
    failIfNot(cli, r, UserOperation::AddPosition, description);
    if (currency)
        failIfStoreFailed(cli.store().setCashCurrency(id, portfolio.id, *currency));
    printId(cli, id);
    return 0;
}

} // namespace

int cmdAddPortfolio(Cli& cli, Args& args)
{
    const std::string nameText = args.positional("NAME");
    const std::string commentText = args.option("comment").value_or("");
    const std::optional<std::string> currency = currencyOption(args);
    args.finish();
    std::string name, comment;
    if (auto failure = validatePortfolioFields(nameText, commentText, name, comment))
        reject(*failure);
    cli.openForWriting();
    if (currency)
        storeForCurrencies(cli);
    BVPortfolioItem portfolio;
    portfolio.name = name;
    portfolio.comment = comment;
    portfolio.modified = cli.now();
    failIfNot(cli, cli.db().addPortfolio(cli.conn(), portfolio), UserOperation::AddPortfolio, name);
    if (currency)
        failIfStoreFailed(cli.store().setPortfolioCurrency(portfolio.id, *currency));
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
    std::optional<double> rate;
    if (auto typed = args.option("fx")) {
        rate = typedExchangeRate(*typed);
        if (!rate)
            throw UsageError(formatMessage(kMsgExchangeRateInvalid, *typed));
    }
    args.finish();
    BVStockHoldingItem record;
    // The companion asks nothing: with no margin settings on its command line the question
    // of the editor never comes up.
    if (auto failure = validatePosition(fields, record, [](MessageId, const std::string&) { return false; }))
        reject(*failure);
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    if (rate)
        storeForCurrencies(cli);
    int32_t id = 0;
    failIfNot(cli, cli.db().addStockHolding(cli.conn(), portfolio.id, record, id), UserOperation::AddPosition,
        record.name);
    if (rate) {
        // The instrument's currency when an Update has told it; else the rate holds for the
        // currency it will have.
        const std::string currency = cli.store().instrumentCurrency(record.name).value_or("");
        // The rate is the base's per unit of the instrument's currency: it keeps the base it was
        // given in, so a later change of the base carries it over instead of misreading it.
        const std::string base = portfolioBaseCurrency(cli.store(), portfolio.id, viewLocale());
        failIfStoreFailed(
            cli.store().setPurchaseRate(id, portfolio.id, PurchaseRate { currency, *rate, base }));
    }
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
    failIfNot(cli,
        cli.db().sellHolding(cli.conn(), position->id, answers.qtySold, answers.salePrice,
            answers.saleCommission, answers.saleDate, remainder),
        UserOperation::SellPosition);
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
    const BVDatabase::Result result = cli.db().unsellHolding(cli.conn(), holding->id);
    // The window passes over the positions of a selection that are not sold; a command names
    // one position, so its user is told.
    if (result == BVDatabase::NotSold)
        throw CommandError(messageText(kMsgNotSold));
    failIfNot(cli, result, UserOperation::UnsellPositions);
    return 0;
}

int cmdDeleteHolding(Cli& cli, Args& args)
{
    const std::string holdingText = args.positional("HOLDING");
    args.finish();
    cli.openForWriting();
    auto holding = cli.holding(holdingText);
    failIfNot(cli, cli.db().deleteHolding(cli.conn(), holding->id), UserOperation::DeletePositions);
    return 0;
}

int cmdDeletePortfolio(Cli& cli, Args& args)
{
    const std::string name = args.positional("PORTFOLIO");
    args.finish();
    cli.openForWriting();
    const BVPortfolioItem portfolio = cli.portfolio(name);
    failIfNot(cli, cli.db().deletePortfolio(cli.conn(), portfolio.id), UserOperation::DeletePortfolio,
        portfolio.name);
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
    if (!cli.store().isOpen())
        cli.openStoreForReading();
    ExportCurrencies currencies;
    if (StoreStatus status
        = exportCurrencies(cli.store(), cli.db(), cli.conn(), portfolioId, viewLocale(), currencies);
        !status.ok())
        throw CommandError(FailureMessage { messageText(kMsgCurrenciesUnreadable), status.reason }.joined());
    failIfNot(cli,
        cli.db().exportPortfolios(
            cli.conn(), portfolioId, !noCash, !noMargin, !noIndexes, file, true, &currencies),
        UserOperation::Export, file);
    return 0;
}

int cmdBackup(Cli& cli, Args& args)
{
    args.finish();
    if (!fileExists(cli.dataFolder().databasePath()))
        throw CommandError(formatMessage(kMsgCliNoDatabaseToBackUp, cli.dataFolder().path()));
    // The database file is only ever replaced whole, so copying it is safe while the program runs.
    const BackupResult result = backupDatabase(cli.dataFolder());
    if (!result.ok)
        throw CommandError(
            FailureMessage { formatMessage(result.messageId, result.argument), result.reason }.joined());
    cli.out() << result.argument << '\n'; // the name of the copy
    if (result.storeFailure)
        std::cerr << result.storeFailure->joined() << '\n';
    return 0;
}
