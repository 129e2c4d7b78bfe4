/*
 * Builds the sub-pages' widgets and fills them from a position record. The purchase and sale pages
 * share one base, whose constructor lays out price, date and commission in a grid; the purchase
 * page then adds its rate row to that same grid. Data flows one way here: each load() turns the
 * record's cents, dates and flags into field contents, and nothing typed is written back to the
 * record.
 */
#include "ui/dialogs/stock_subpages.h"

#include "data/holdings.h"
#include "ui/widgets/fields.h"
#include "view/forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString moneyText(uint32_t cents)
{
    return QString::fromStdString(moneyFieldText(cents));
}

// Puts the label in column 0 and the field in column 1 of the row, leaving column 2 free for a
// button or a note. Both widgets belong to `parent`.
QLineEdit* labelledEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent)
{
    auto* l = new QLabel(label, parent);
    auto* edit = new QLineEdit(parent);
    // A price, a commission or a rate stays readable whatever the row beside it holds.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000,000.00")) + 16);
    // The letter marked with & in the label moves the focus to this field.
    l->setBuddy(edit);
    grid->addWidget(l, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

CDlgStockHoldingTrade::CDlgStockHoldingTrade(
    const QString& priceLabel, const QString& dateLabel, const QString& commissionLabel, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    price_ = labelledEdit(grid, 0, priceLabel, this);
    finder_ = new QPushButton(QStringLiteral("P&rice Finder..."), this);
    finder_->setToolTip(QStringLiteral("Find Historical Price"));
    grid->addWidget(finder_, 0, 2);
    date_ = new DateField(dateLabel, this);
    // The date field is given its label itself, so it spans all three columns.
    grid->addWidget(date_, 1, 0, 1, 3);
    commission_ = labelledEdit(grid, 2, commissionLabel, this);
    grid->setColumnStretch(1, 1);
    // The empty row 3 takes the spare height and keeps the fields at the top.
    grid->setRowStretch(3, 1);
}

// Hides QWidget::show() for calls made through this class or its subclasses; these three arguments
// fill the fields and do not make the page visible.
void CDlgStockHoldingTrade::show(uint32_t price, int64_t date, uint32_t commission)
{
    price_->setText(moneyText(price));
    date_->setStoredDate(date);
    commission_->setText(moneyText(commission));
}

CDlgStockHoldingPurchase::CDlgStockHoldingPurchase(QWidget* parent)
    : CDlgStockHoldingTrade(QStringLiteral("&Per-share buy price:"), QStringLiteral("Buy &date:"),
        QStringLiteral("Buy comm&ission:"), parent)
{
    // The base constructor has already run and installed a QGridLayout; this cast depends on that.
    auto* grid = static_cast<QGridLayout*>(layout());
    rate_ = labelledEdit(grid, 3, QStringLiteral("E&xchange rate:"), this);
    rate_->setObjectName(QStringLiteral("purchaseRateEdit"));
    pair_ = new QLabel(this);
    pair_->setObjectName(QStringLiteral("purchaseRatePairLabel"));
    pair_->setTextFormat(Qt::PlainText);
    // The pair's long form (while the security's currency is not known) wraps under itself
    // instead of taking the width of the fields.
    pair_->setWordWrap(true);
    // The ignored width lets the finder button above set the width of column 2.
    pair_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(pair_, 3, 2);
    // Row 3 now holds the rate, so the stretch the base gave it moves on to row 4.
    grid->setRowStretch(3, 0);
    grid->setRowStretch(4, 1);
}

void CDlgStockHoldingPurchase::load(const BVStockHoldingItem& record)
{
    show(record.buyPricePerShare, record.purchaseDate, record.buyCommision);
    // A rate from an earlier load must not remain, so a stored rate has to be filled in after this
    // call.
    rate_->clear();
}

CDlgStockHoldingSale::CDlgStockHoldingSale(QWidget* parent)
    : CDlgStockHoldingTrade(QStringLiteral("&Per-share sale price:"), QStringLiteral("Sale &date:"),
        QStringLiteral("Sale comm&ission:"), parent)
{
}

void CDlgStockHoldingSale::load(const BVStockHoldingItem& record)
{
    show(record.salePricePerShare, record.saleDate, record.saleCommision);
}

CDlgStockHoldingTargets::CDlgStockHoldingTargets(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    buy_ = labelledEdit(grid, 0, QStringLiteral("&Buy:"), this);
    sell_ = labelledEdit(grid, 1, QStringLiteral("S&ell:"), this);
    stopLoss_ = labelledEdit(grid, 2, QStringLiteral("Sto&p loss:"), this);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
}

void CDlgStockHoldingTargets::load(const BVStockHoldingItem& record)
{
    buy_->setText(moneyText(record.perShareBuyTarget));
    sell_->setText(moneyText(record.perShareSellTarget));
    stopLoss_->setText(moneyText(record.perShareStopLossTarget));
}

CDlgStockHoldingMargin::CDlgStockHoldingMargin(QWidget* parent)
    : QWidget(parent)
{
    marginable_ = new QCheckBox(QStringLiteral("This equity is &marginable at"), this);
    equity_ = new QLineEdit(this);
    equity_->setMaximumWidth(equity_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    auto* when = new QLabel(QStringLiteral("% when the per-share"), this);
    auto* atLeast = new QLabel(QStringLiteral("price is at least"), this);
    threshold_ = new QLineEdit(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(marginable_, 0, 0);
    grid->addWidget(equity_, 0, 1);
    grid->addWidget(when, 0, 2);
    grid->addWidget(atLeast, 1, 0, Qt::AlignRight);
    grid->addWidget(threshold_, 1, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
}

void CDlgStockHoldingMargin::load(const BVStockHoldingItem& record)
{
    marginable_->setChecked(record.marginable);
    // An equity of 0 leaves the field empty, while 30 is shown as "30".
    equity_->setText(record.mgnEquity > 0 ? QString::number(record.mgnEquity) : QString());
    threshold_->setText(moneyText(record.mgnThreshold));
}
