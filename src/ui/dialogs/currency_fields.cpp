/*
 * Gathers the currency facts a record dialog needs and formats them for its fields.
 * dialogCurrencies starts from an unavailable answer with the locale's base currency and turns it
 * into an available one only when the store can be written and, for an existing portfolio, read.
 * Its two lookups are closures that query later, while the dialog is open. The remaining functions
 * fill, show and disable the currency widgets.
 */
#include "ui/dialogs/currency_fields.h"

#include "analysis/holding_currencies_store.h"
#include "base/messages.h"
#include "store/store.h"
#include "ui/common/tool_tip.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include <memory>

DialogCurrencies dialogCurrencies(Store* store, int32_t portfolioId, int32_t today)
{
    DialogCurrencies out;
    out.today = today;
    out.base = defaultBaseCurrency(QLocale());
    if (!store || !store->isWritable())
        return out;
    // Shared, because the rateToBase closure keeps using it after this function has returned.
    auto currencies = std::make_shared<HoldingCurrencies>(out.base);
    if (portfolioId != 0) {
        // A store that cannot be read is not written either: the main window has said why.
        if (!loadHoldingCurrencies(*store, portfolioId, QLocale(), today, *currencies).ok())
            return out;
        out.base = currencies->base();
    } else {
        // A portfolio without an id has nothing to load, so the day and the source of rates are
        // set by hand.
        currencies->setToday(today);
        currencies->setRateBook(std::make_shared<StoreRateBook>(*store));
    }
    out.available = true;
    // The closure holds the bare store pointer, so the store must outlive the returned struct.
    out.instrumentCurrency = [store](const std::string& symbol) -> std::optional<std::string> {
        // Symbols are looked up trimmed and in capitals: " abc " is asked for as "ABC". A code
        // that majorUnitOf does not know counts as no currency.
        std::string upper = QString::fromStdString(symbol).trimmed().toUpper().toStdString();
        if (upper.empty())
            return std::nullopt;
        const std::optional<std::string> code = store->instrumentCurrency(upper);
        if (!code)
            return std::nullopt;
        const std::optional<CurrencyUnit> unit = majorUnitOf(*code);
        return unit ? std::optional(unit->code) : std::nullopt;
    };
    out.rateToBase = [currencies](const std::string& currency, int32_t day) {
        return currencies->rateToBase(currency, day);
    };
    return out;
}

QComboBox* newCurrencyCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems({ QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
        QStringLiteral("JPY"), QStringLiteral("CHF"), QStringLiteral("CAD"), QStringLiteral("AUD"),
        QStringLiteral("NZD"), QStringLiteral("ZAR"), QStringLiteral("ILS"), QStringLiteral("SEK"),
        QStringLiteral("NOK"), QStringLiteral("DKK"), QStringLiteral("HKD"), QStringLiteral("SGD"),
        QStringLiteral("CNY"), QStringLiteral("INR"), QStringLiteral("BRL"), QStringLiteral("MXN") });
    combo->lineEdit()->setMaxLength(8);
    return combo;
}

void showCurrency(QComboBox* combo, const std::string& code)
{
    const QString text = QString::fromStdString(code);
    // findText matches exactly and by case here, so "usd" is not taken for "USD" but gets an entry
    // of its own.
    if (combo->findText(text) < 0)
        combo->addItem(text);
    combo->setCurrentIndex(combo->findText(text));
    combo->setEditText(text);
}

void offerCurrencyField(QWidget* field, bool available)
{
    field->setEnabled(available);
    field->setToolTip(
        available ? QString() : toolTipText(std::string(messageText(kMsgCompanionStoreUnavailable))));
}

QString rateText(double rate)
{
    // Six decimals are always written, so there is a point to stop at and zeros of the whole part
    // survive: 1.250000 becomes "1.25", and 100.000000 becomes "100." and then "100".
    QString text = QString::number(rate, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
