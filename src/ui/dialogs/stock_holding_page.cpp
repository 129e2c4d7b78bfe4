/*
 * Edits one position on a page with the symbol, quantity and comment above tabs for purchase,
 * targets, margin and, for a sold position, the sale. load() puts the record into the widgets and
 * picks new, edit or sold mode; validate() gathers the texts with readFields(), has them checked,
 * and sends a failure to showFailure(), which leads the user to the field. The exchange rate goes
 * its own way: setCurrencies() enables the field, loadPurchaseRate() fills it, and readRate()
 * turns a changed text into chosenRate_. record_ is a reference, so the caller's record must
 * outlive the page.
 */
#include "ui/dialogs/stock_holding_page.h"

#include "base/local_day.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/holdings.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/stock_subpages.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"
#include "ui/widgets/fields.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/textformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

CDlgStockHolding::CDlgStockHolding(
    BVStockHoldingItem& record, MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QWidget(parent)
    , record_(record)
    , sink_(sink)
    , services_(services)
{
    symbolLabel_ = new QLabel(QStringLiteral("&Symbol:"), this);
    symbol_ = new QLineEdit(this);
    makeUpperCase(symbol_);
    symbolLabel_->setBuddy(symbol_);
    title_ = new QLineEdit(this);
    title_->setReadOnly(true);
    title_->setFocusPolicy(Qt::NoFocus);
    symbolFinder_ = new QPushButton(QStringLiteral("Symbol &Finder..."), this);
    changeSymbol_ = new QPushButton(QStringLiteral("Change symbol"), this);
    connect(symbolFinder_, &QPushButton::clicked, this, &CDlgStockHolding::findSymbol);
    connect(changeSymbol_, &QPushButton::clicked, this, &CDlgStockHolding::changeSymbol);

    auto* quantityLabel = new QLabel(QStringLiteral("&Quantity:"), this);
    // No character filter: a typed "." stays visible and OK says why it is refused.
    quantity_ = new QLineEdit(this);
    quantityLabel->setBuddy(quantity_);
    soldQuantity_ = new QLabel(this);
    soldQuantity_->setTextFormat(Qt::PlainText);
    auto* commentLabel = new QLabel(QStringLiteral("&Comment:"), this);
    comment_ = new QLineEdit(this);
    commentLabel->setBuddy(comment_);

    tabs_ = new QTabWidget(this);
    purchase_ = new CDlgStockHoldingPurchase(this);
    targets_ = new CDlgStockHoldingTargets(this);
    margin_ = new CDlgStockHoldingMargin(this);
    sale_ = new CDlgStockHoldingSale(this);
    // Until load() adds it as a tab, this page is a bare child in no layout and would be drawn
    // over the other widgets.
    sale_->hide();
    // Purchase and sale share one finder handler; capturing the page tells findPrice() which price
    // and date to fill.
    for (CDlgStockHoldingTrade* page :
        { static_cast<CDlgStockHoldingTrade*>(purchase_), static_cast<CDlgStockHoldingTrade*>(sale_) })
        connect(page->priceFinderButton(), &QPushButton::clicked, this, [this, page] { findPrice(page); });

    auto* grid = new QGridLayout;
    grid->addWidget(symbolLabel_, 0, 0);
    grid->addWidget(symbol_, 0, 1);
    // Takes the same cells as the symbol label and edit, as the two buttons below share one cell;
    // load() shows one of each pair by mode.
    grid->addWidget(title_, 0, 0, 1, 2);
    grid->addWidget(symbolFinder_, 0, 2);
    grid->addWidget(changeSymbol_, 0, 2);
    grid->addWidget(quantityLabel, 1, 0);
    grid->addWidget(quantity_, 1, 1);
    grid->addWidget(soldQuantity_, 1, 1);
    grid->addWidget(commentLabel, 2, 0);
    grid->addWidget(comment_, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(tabs_, 1);
    // Symbol, quantity and comment are typed one after the other; the finder buttons come after
    // them, so Tab after the symbol lands in the quantity.
    setTabOrder(symbol_, quantity_);
    setTabOrder(quantity_, comment_);
    setTabOrder(comment_, symbolFinder_);
    setTabOrder(symbolFinder_, changeSymbol_);
    setTabOrder(changeSymbol_, tabs_);
    setFocusProxy(symbol_);
    // The rate's pair follows the symbol typed; its default follows the purchase day.
    connect(symbol_, &QLineEdit::textChanged, this, &CDlgStockHolding::updateRateField);
    connect(
        purchase_->dateField()->picker(), &QDateEdit::dateChanged, this, &CDlgStockHolding::updateRateField);
    connect(
        purchase_->dateField()->checkBox(), &QCheckBox::toggled, this, &CDlgStockHolding::updateRateField);
    // Comes last because it touches the widgets and sub-pages created above.
    load();
}

// Call it again whenever the base or the lookups change; the field's state, pair text and hint are
// worked out anew from the stored copy.
void CDlgStockHolding::setCurrencies(const DialogCurrencies& currencies)
{
    currencies_ = currencies;
    updateRateField();
}

std::optional<std::string> CDlgStockHolding::instrumentCurrency() const
{
    if (!currencies_.available || !currencies_.instrumentCurrency)
        return std::nullopt;
    // A new position goes by the text being typed, an existing one by its pending new symbol, or
    // by the record's symbol when none is pending.
    const QString symbol = !editMode_ ? symbol_->text() : newSymbol_.isEmpty() ? currentSymbol() : newSymbol_;
    return currencies_.instrumentCurrency(symbol.toStdString());
}

// Leaves the rate field in one of four states: no currencies available, instrument currency
// unknown, same currency as the base, or a real pair with a suggested rate. It runs on each change
// of symbol, purchase date or date tick, so it must be cheap to repeat.
void CDlgStockHolding::updateRateField()
{
    QLineEdit* rate = purchase_->rateEdit();
    QLabel* pair = purchase_->ratePairLabel();
    // Cleared first, so the early returns below do not leave a hint from a previous pair.
    rate->setPlaceholderText(QString());
    if (!currencies_.available) {
        offerCurrencyField(rate, false);
        pair->clear();
        return;
    }
    offerCurrencyField(rate, true);
    const std::optional<std::string> currency = instrumentCurrency();
    if (!currency) {
        pair->setText(QString::fromStdString(formatMessage(kMsgRateCurrencyUnknown, currencies_.base)));
        return;
    }
    if (*currency == currencies_.base) {
        // Nothing to convert: the field takes no rate and keeps none.
        rate->clear();
        // loadPurchaseRate() and readRate() both test the enabled state, so a disabled field
        // neither receives nor yields a rate.
        rate->setEnabled(false);
        pair->setText(QString::fromStdString(formatMessage(kMsgRateNotNeeded, *currency)));
        return;
    }
    pair->setText(QString::fromStdString(formatMessage(kMsgRatePair, currencies_.base, *currency)));
    const int64_t date = purchase_->dateField()->storedDate();
    // A stored date of 0 means no purchase day, and today's rate is suggested instead.
    const int32_t day = date != 0 ? localDayOf(date) : currencies_.today;
    const std::optional<double> known
        = currencies_.rateToBase ? currencies_.rateToBase(*currency, day) : std::nullopt;
    // The known rate is only a placeholder. The field's text stays empty, so readRate() does not
    // take the suggestion for a rate the user chose.
    rate->setPlaceholderText(known ? rateText(*known) : QString::fromUtf8(messageText(kMsgRateUnavailable)));
}

// Call after load(), which clears loadedRate_, and after setCurrencies(), since a disabled field
// is left alone. A rate of zero or less counts as none.
void CDlgStockHolding::loadPurchaseRate(const HoldingRate& rate)
{
    QLineEdit* edit = purchase_->rateEdit();
    if (!edit->isEnabled() || rate.rate <= 0)
        return;
    const std::optional<std::string> currency = instrumentCurrency();
    // A rate set for another currency than the instrument has now does not apply to it.
    if (!rate.currency.empty() && currency && *currency != rate.currency)
        return;
    double shown = rate.rate;
    if (!rate.base.empty() && rate.base != currencies_.base) {
        // Typed while the portfolio had another base: shown in today's base, carried at the rate
        // of the purchase day; without that rate the field is left to the user.
        const int64_t date = purchase_->dateField()->storedDate();
        const int32_t day = date != 0 ? localDayOf(date) : currencies_.today;
        const std::optional<double> carried
            = currencies_.rateToBase ? currencies_.rateToBase(rate.base, day) : std::nullopt;
        if (!carried)
            return;
        // The stored rate leads to the old base and the carried one from there to today's base. A
        // rate of 0.9 carried at 1.2 is shown as 1.08.
        shown *= *carried;
    }
    // Remembered as text so that readRate() can tell an untouched field from an edited one.
    loadedRate_ = rateText(shown);
    edit->setText(loadedRate_);
}

// False only for a text that is no valid rate. A disabled, empty or untouched field passes and
// leaves chosenRate_ empty.
bool CDlgStockHolding::readRate()
{
    chosenRate_.reset();
    QLineEdit* edit = purchase_->rateEdit();
    const QString text = edit->text().trimmed();
    // The comparison is by text, not by value: with "1.08" loaded, a typed "1.080" counts as a new
    // rate.
    if (!edit->isEnabled() || text.isEmpty() || text == loadedRate_)
        return true;
    const std::optional<double> rate = typedExchangeRate(text.toStdString());
    if (!rate) {
        sink_.warning(formatMessage(kMsgExchangeRateInvalid, edit->text().toStdString()));
        tabs_->setCurrentWidget(purchase_);
        selectField(edit, true);
        return false;
    }
    // An unknown instrument currency is kept as an empty string, which loadPurchaseRate() accepts
    // for whatever currency the instrument has.
    chosenRate_ = HoldingRate { instrumentCurrency().value_or(std::string()), *rate };
    return true;
}

QString CDlgStockHolding::currentSymbol() const
{
    return QString::fromStdString(cellText(record_, ColSymbol, CellContext::current()));
}

void CDlgStockHolding::showTitle()
{
    title_->setText(positionTitle(record_));
}

// Mode comes from the record alone: a name means an existing position, and a sale price other than
// 0 means a sold one. Pending symbol and rate choices are dropped, so a reload starts afresh.
void CDlgStockHolding::load()
{
    editMode_ = !record_.name.empty();
    sold_ = record_.salePricePerShare != 0;
    // The mode and this member must be settled before the symbol is set below, because the text
    // change runs updateRateField(), which reads both.
    newSymbol_.clear();

    symbol_->setText(editMode_ ? currentSymbol() : QString());
    symbolLabel_->setVisible(!editMode_);
    symbol_->setVisible(!editMode_);
    title_->setVisible(editMode_);
    symbolFinder_->setVisible(!editMode_);
    changeSymbol_->setVisible(editMode_);
    if (editMode_)
        showTitle();
    loadedRate_.clear();
    chosenRate_.reset();

    // A quantity of 0 gives an empty edit, ready for typing, instead of a "0".
    quantity_->setText(record_.qty != 0 ? QString::number(record_.qty) : QString());
    // A sold position keeps its quantity here: it is shown, not edited.
    soldQuantity_->setText(QString::number(record_.qty));
    quantity_->setVisible(!sold_);
    soldQuantity_->setVisible(sold_);
    comment_->setText(QString::fromStdString(record_.comment));
    // Focus goes to the first field that can be edited: the symbol of a new position, the quantity
    // of a held one, the comment of a sold one.
    setFocusProxy(editMode_ ? static_cast<QWidget*>(sold_ ? comment_ : quantity_) : symbol_);

    // clear() takes the pages out without deleting them, so the same widgets can be added again on
    // each load.
    tabs_->clear();
    tabs_->addTab(purchase_, QStringLiteral(" Purchase "));
    tabs_->addTab(targets_, QStringLiteral(" Targets "));
    tabs_->addTab(margin_, QStringLiteral(" Margin Equity "));
    if (sold_)
        tabs_->addTab(sale_, QStringLiteral(" Sale "));
    else
        sale_->hide();
    purchase_->load(record_);
    targets_->load(record_);
    margin_->load(record_);
    // Loaded even when its tab is absent, because readFields() reads the sale page in every mode.
    sale_->load(record_);
    tabs_->setCurrentIndex(Purchase);
    // The symbol signal ran before the purchase page had its date, so the suggested rate is worked
    // out once more.
    updateRateField();
}

// Passes the texts on unparsed, with the mode flags for the checks to go by. For an existing
// position the symbol is the one loaded; a pending change stays in newSymbol_.
PositionFields CDlgStockHolding::readFields() const
{
    PositionFields f;
    f.editMode = editMode_;
    f.sold = sold_;
    f.symbol = symbol_->text().toStdString();
    f.quantity = quantity_->text().toStdString();
    f.comment = comment_->text().toStdString();
    f.buyPrice = purchase_->priceEdit()->text().toStdString();
    f.purchaseDate = purchase_->dateField()->storedDate();
    f.buyCommission = purchase_->commissionEdit()->text().toStdString();
    f.buyTarget = targets_->buyEdit()->text().toStdString();
    f.sellTarget = targets_->sellEdit()->text().toStdString();
    f.stopLoss = targets_->stopLossEdit()->text().toStdString();
    f.marginable = margin_->marginableBox()->isChecked();
    f.equityPercent = margin_->equityEdit()->text().toStdString();
    f.threshold = margin_->thresholdEdit()->text().toStdString();
    f.salePrice = sale_->priceEdit()->text().toStdString();
    f.saleDate = sale_->dateField()->storedDate();
    f.saleCommission = sale_->commissionEdit()->text().toStdString();
    return f;
}

bool CDlgStockHolding::validate(BVStockHoldingItem& record)
{
    // Lets the checks ask the user to confirm something, with Yes preselected; any other answer
    // counts as a refusal.
    const AskQuestion ask = [this](MessageId, const std::string& text) {
        return sink_.question(text, MessageSink::Answer::Yes) == MessageSink::Answer::Yes;
    };
    PositionFields fields = readFields();
    // The user may type amounts as the lists write them.
    const QLocale locale = viewLocale();
    // Only a pointer is stored, so the locale has to live until validatePosition() returns.
    fields.locale = &locale;
    // The rate is read after the position has passed, so validate() can still return false at that
    // point; callers must go by the return value, not by the contents of record.
    const auto failure = validatePosition(fields, record, ask);
    if (!failure)
        return readRate();
    showFailure(*failure);
    return false;
}

// The tab is switched before the field is focused, since a widget on a hidden page cannot take the
// focus.
void CDlgStockHolding::showFailure(const FormFailure& failure)
{
    if (!failure.message.empty())
        sink_.warning(failure.message);

    // The sub-page of each tab a check names; the sale page is shown only for a sold position.
    const std::pair<FormTab, QWidget*> pages[] = {
        { FormTab::Purchase, purchase_ },
        { FormTab::Targets, targets_ },
        { FormTab::MarginEquity, margin_ },
        { FormTab::Sale, sold_ ? sale_ : nullptr },
    };
    for (const auto& [tab, page] : pages)
        if (tab == failure.tab && page)
            tabs_->setCurrentWidget(page);

    // The widget of each field a check names; a sold position's quantity is shown, not edited.
    const std::pair<FormField, QWidget*> fields[] = {
        { FormField::Symbol, symbol_ },
        { FormField::Comment, comment_ },
        { FormField::Quantity, sold_ ? nullptr : quantity_ },
        { FormField::BuyPrice, purchase_->priceEdit() },
        { FormField::BuyCommission, purchase_->commissionEdit() },
        { FormField::PurchaseDate, purchase_->dateField() },
        { FormField::BuyTarget, targets_->buyEdit() },
        { FormField::SellTarget, targets_->sellEdit() },
        { FormField::StopLoss, targets_->stopLossEdit() },
        { FormField::EquityPercent, margin_->equityEdit() },
        { FormField::Threshold, margin_->thresholdEdit() },
        { FormField::SalePrice, sale_->priceEdit() },
        { FormField::SaleCommission, sale_->commissionEdit() },
    };
    QWidget* field = nullptr;
    for (const auto& [name, widget] : fields)
        if (name == failure.field)
            field = widget;
    // Reached when the failure names no field in the table, or the quantity of a sold position,
    // which has no edit to go to.
    if (!field) {
        tabs_->currentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A negative threshold fails silently: its text is selected, the focus stays where it is.
    const bool silent = failure.message.empty() && failure.field == FormField::Threshold;
    selectField(field, !silent);
}

void CDlgStockHolding::findSymbol()
{
    QString symbol;
    if (CDlgSymbolFinder::pickSymbol(this, sink_, services_, symbol))
        symbol_->setText(symbol);
}

// Only remembers the new symbol; record_ keeps the old one. Reopening the dialog starts from the
// pending symbol.
void CDlgStockHolding::changeSymbol()
{
    CDlgChangeSymbol dialog(sink_, services_, this);
    dialog.setPosition(record_, newSymbol_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    newSymbol_ = dialog.newSymbol().trimmed();
    const QString old = currentSymbol();
    // Entering the original symbol takes a pending change back. With "ABC" on record, "XYZ" shows
    // the change in the title, and "ABC" afterwards clears newSymbol_ and restores the normal
    // title.
    if (newSymbol_ != old) {
        title_->setText(QStringLiteral("Symbol changed from %1 to %2").arg(old, newSymbol_));
    } else {
        newSymbol_.clear();
        showTitle();
    }
    // Called by hand because newSymbol_ is no widget and sends no signal, yet it can change the
    // instrument currency.
    updateRateField();
}

// Serves both trade pages. Without a ticked date the search starts at the current time, and
// leaving the finder without a pick changes nothing on the page.
void CDlgStockHolding::findPrice(CDlgStockHoldingTrade* page)
{
    DateField* date = page->dateField();
    const int64_t reference = date->isChecked() ? date->pickerValue() : QDateTime::currentSecsSinceEpoch();
    QString price;
    int64_t picked = 0;
    if (!CDlgHistoricalPriceFinder::pickPrice(
            this, sink_, services_, symbol_->text(), reference, price, picked))
        return;
    page->priceEdit()->setText(price);
    date->pick(picked);
}
