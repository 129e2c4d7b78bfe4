/*
 * Collects a security, cash or margin-debt record on tabbed pages and hands back a checked copy.
 * The current kind decides which page takes the focus, which one is checked on OK and which record
 * item() returns: a new record takes its kind from the open tab, an edited one from the holding
 * given to setItem(). Currencies are set first, then the holding, then its stored currency or
 * rate, because setStoredCurrency() touches only fields that setCurrencies() has enabled. A
 * changed currency or rate is not part of the record and is read separately after OK.
 */
#include "ui/dialogs/holding_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/widgets/fields.h"
#include "view/forms.h"
#include "view/textformat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- cash and margin-debt pages

CDlgAmountHolding::CDlgAmountHolding(BVAmountHoldingItem& record, MessageSink& sink, QWidget* parent)
    : QWidget(parent)
    , record_(record)
    , sink_(sink)
{
    auto* amountLabel = new QLabel(QStringLiteral("&Amount:"), this);
    amount_ = new QLineEdit(this);
    amountLabel->setBuddy(amount_);
    auto* currencyLabel = new QLabel(QStringLiteral("C&urrency:"), this);
    currency_ = newCurrencyCombo(this);
    currency_->setObjectName(QStringLiteral("amountCurrencyCombo"));
    currencyLabel->setBuddy(currency_);
    // Until a caller supplies currencies the field shows a default for the system locale and stays
    // disabled, so readCurrency() passes over it.
    setCurrency(defaultBaseCurrency(QLocale()), false);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    description_ = new QLineEdit(this);
    descriptionLabel->setBuddy(description_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(amountLabel, 0, 0);
    grid->addWidget(amount_, 0, 1);
    grid->addWidget(currencyLabel, 1, 0);
    grid->addWidget(currency_, 1, 1, Qt::AlignLeft);
    grid->addWidget(descriptionLabel, 2, 0);
    grid->addWidget(description_, 2, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    setTabOrder(amount_, currency_);
    setTabOrder(currency_, description_);
    // Focus given to the page lands in the amount field; the editor relies on this when it focuses
    // a whole page.
    setFocusProxy(amount_);
    load();
}

void CDlgAmountHolding::setCurrency(const std::string& code, bool available)
{
    // This is the value readCurrency() compares with, so each call also moves the point from which
    // a change is counted.
    startCurrency_ = code;
    showCurrency(currency_, code);
    offerCurrencyField(currency_, available);
}

void CDlgAmountHolding::load()
{
    amount_->setText(QString::fromStdString(moneyFieldText(record_.amountCents())));
    description_->setText(QString::fromStdString(record_.name));
}

// Writes to the record only after every check has passed, so a refused OK leaves the working
// record as it was. A description failure found by the first check is held back until the currency
// has been read, which keeps the reports in field order.
bool CDlgAmountHolding::validate(BVAmountHoldingItem& record)
{
    uint32_t amount = 0;
    std::string description;
    const QLocale locale = viewLocale(); // the number form the lists show
    const auto failure = validateAmountEntry(
        amount_->text().toStdString(), description_->text().toStdString(), amount, description, &locale);
    // The fields are checked in reading order: amount, currency, description.
    if (failure && failure->field == FormField::Amount) {
        sink_.warning(failure->message);
        // The text is selected only when it is in no amount form; a missing, zero or negative
        // amount just takes the focus.
        if (failure->messageId == kMsgAmountForm)
            amount_->selectAll();
        amount_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!readCurrency())
        return false;
    if (failure) {
        sink_.warning(failure->message);
        selectField(description_, true);
        return false;
    }
    record.name = description;
    record.setAmountCents(amount);
    return true;
}

bool CDlgAmountHolding::readCurrency()
{
    // A choice from an earlier OK that was refused further down, say for its description, must not
    // survive into this attempt.
    chosenCurrency_.reset();
    if (!currency_->isEnabled())
        return true;
    const std::string typed = currency_->currentText().toStdString();
    const std::optional<std::string> code = typedCurrencyCode(typed);
    // The dereference below relies on a problem text being returned whenever no code could be read
    // from the entry. With a start of USD, an entry read as EUR is kept as the choice, while one
    // read as USD leaves it empty.
    if (std::string problem = typedCurrencyProblem(typed); !problem.empty()) {
        sink_.warning(problem);
        currency_->lineEdit()->selectAll();
        currency_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // An entry left in the currency it started in is not stored: one that never had a currency
    // of its own goes on following the portfolio's base.
    if (*code != startCurrency_)
        chosenCurrency_ = code;
    return true;
}

// ---- the editor

CDlgHolding::CDlgHolding(MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
{
    setWindowTitle(QStringLiteral("New Position"));
    setWindowModality(Qt::ApplicationModal);
    tabs_ = new QTabWidget(this);
    security_ = new CDlgStockHolding(stock_, sink, services, this);
    cash_ = new CDlgCashHolding(cashRecord_, sink, this);
    margin_ = new CDlgMarginHolding(marginRecord_, sink, this);
    tabs_->addTab(security_, QStringLiteral(" Security "));
    tabs_->addTab(cash_, QStringLiteral(" Cash "));
    tabs_->addTab(margin_, QStringLiteral(" Margin Debt "));
    // Connected after the tabs are added, so adding the first one does not reach the slot; the
    // kind already starts as Stock, which matches that tab.
    connect(tabs_, &QTabWidget::currentChanged, this, &CDlgHolding::onTabChanged);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CDlgHolding::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &CDlgHolding::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons_);
    resize(460, 400);
}

CDlgHolding::~CDlgHolding() = default;

// Relies on the kind numbers matching the order in which the constructor added the tabs, because
// the caption is looked up by kind. This must happen before the tabs are cleared.
void CDlgHolding::setItem(const BVHoldingItem& holding)
{
    editMode_ = true;
    kind_ = holding.kind();
    setWindowTitle(QStringLiteral("Edit Position"));
    if (kind_ == BVHoldingItem::Stock)
        stock_.copyStockFrom(static_cast<const BVStockHoldingItem*>(&holding));
    else if (kind_ == BVHoldingItem::Cash)
        cashRecord_.copyAmountFrom(static_cast<const BVAmountHoldingItem*>(&holding));
    else
        marginRecord_.copyAmountFrom(static_cast<const BVAmountHoldingItem*>(&holding));
    // Only the tab of the record's kind is left; its kind cannot change.
    const QString caption = tabs_->tabText(kind_);
    QWidget* page = pageOfKind(kind_);
    // Clearing and refilling the tabs would otherwise report tab changes and move the focus while
    // the dialog is still being set up. clear() does not delete the pages, so the kept one can be
    // added again and the other pointers stay valid.
    tabs_->blockSignals(true);
    tabs_->clear();
    tabs_->addTab(page, caption);
    tabs_->blockSignals(false);
    for (QWidget* other :
        { static_cast<QWidget*>(security_), static_cast<QWidget*>(cash_), static_cast<QWidget*>(margin_) })
        if (other != page)
            other->hide();
    // The pages read their records only when told to, so the copy made above becomes visible here.
    // The two hidden pages just show their untouched records.
    security_->load();
    cash_->load();
    margin_->load();
}

void CDlgHolding::setCurrencies(const DialogCurrencies& currencies)
{
    security_->setCurrencies(currencies);
    cash_->setCurrency(currencies.base, currencies.available);
    margin_->setCurrency(currencies.base, currencies.available);
}

// Both amount pages get the code, but chosenCurrency() asks only the one of the current kind. A
// disabled field is left alone, as enabling it here would offer a choice without a store.
void CDlgHolding::setStoredCurrency(const std::string& code)
{
    for (CDlgAmountHolding* page :
        { static_cast<CDlgAmountHolding*>(cash_), static_cast<CDlgAmountHolding*>(margin_) })
        if (page->currencyCombo()->isEnabled())
            page->setCurrency(code, true);
}

void CDlgHolding::setStoredRate(const HoldingRate& rate)
{
    security_->loadPurchaseRate(rate);
}

// A security position has no currency choice of its own here and gives nullopt; its counterpart is
// chosenRate().
std::optional<std::string> CDlgHolding::chosenCurrency() const
{
    if (kind_ == BVHoldingItem::Cash)
        return cash_->chosenCurrency();
    if (kind_ == BVHoldingItem::Margin)
        return margin_->chosenCurrency();
    return std::nullopt;
}

std::optional<HoldingRate> CDlgHolding::chosenRate() const
{
    return kind_ == BVHoldingItem::Stock ? security_->chosenRate() : std::nullopt;
}

QWidget* CDlgHolding::pageOfKind(int kind) const
{
    if (kind == BVHoldingItem::Cash)
        return cash_;
    if (kind == BVHoldingItem::Margin)
        return margin_;
    return security_;
}

const BVHoldingItem& CDlgHolding::item() const
{
    if (kind_ == BVHoldingItem::Cash)
        return cashRecord_;
    if (kind_ == BVHoldingItem::Margin)
        return marginRecord_;
    return stock_;
}

// For a new record the tab index is the kind: opening the second tab, index 1, makes OK check the
// cash page. An index of -1 means no tab is left and must not become a kind. In edit mode the kind
// stays fixed and only the focus follows.
void CDlgHolding::onTabChanged(int index)
{
    if (!editMode_ && index >= 0)
        kind_ = index;
    if (QWidget* page = tabs_->currentWidget())
        page->setFocus(Qt::TabFocusReason);
}

void CDlgHolding::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pageOfKind(kind_)->setFocus(Qt::OtherFocusReason);
}

// Only the page of the current kind is checked, so half-filled entries on other tabs do not block
// OK. The dialog closes only when that page accepts; otherwise it stays open with the focus where
// the page put it.
void CDlgHolding::accept()
{
    bool ok = false;
    if (kind_ == BVHoldingItem::Stock) {
        ok = security_->validate(stock_);
        newSymbol_ = security_->newSymbol();
    } else if (kind_ == BVHoldingItem::Cash) {
        ok = cash_->validate(cashRecord_);
    } else {
        ok = margin_->validate(marginRecord_);
    }
    if (ok)
        QDialog::accept();
}
