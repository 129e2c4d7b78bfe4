/*
 * Collects the quantity, price, date and commission of a sale and hands them out as one
 * SaleAnswers. setPosition() must come before exec(): the copied position supplies the quantity
 * the sale is checked against and the name the price finder starts from. Nothing is written to the
 * position or the database here; accept() fills answers_ once validateSale() has passed.
 */
#include "ui/dialogs/sell_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/widgets/fields.h"
#include "view/textformat.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

CDlgSellHolding::CDlgSellHolding(MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
    , services_(services)
{
    setWindowTitle(QStringLiteral("Sell Position"));
    setWindowModality(Qt::ApplicationModal);
    title_ = new QLineEdit(this);
    title_->setReadOnly(true);
    // Shown for information, so Tab and clicks pass it by.
    title_->setFocusPolicy(Qt::NoFocus);

    auto* quantityLabel = new QLabel(QStringLiteral("&Quantity:"), this);
    // No character filter: whatever is typed stays visible and OK says what is refused.
    quantity_ = new QLineEdit(this);
    quantityLabel->setBuddy(quantity_);
    of_ = new QLabel(this);
    // Keeps QLabel from guessing the format and reading the text as markup.
    of_->setTextFormat(Qt::PlainText);

    auto* priceLabel = new QLabel(QStringLiteral("&Per-share sale price:"), this);
    price_ = new QLineEdit(this);
    priceLabel->setBuddy(price_);
    priceFinder_ = new QPushButton(QStringLiteral("P&rice Finder..."), this);
    priceFinder_->setToolTip(QStringLiteral("Find Historical Price"));
    connect(priceFinder_, &QPushButton::clicked, this, &CDlgSellHolding::findPrice);

    date_ = new DateField(QStringLiteral("Sale &date:"), this);

    auto* commissionLabel = new QLabel(QStringLiteral("Sale comm&ission:"), this);
    commission_ = new QLineEdit(this);
    commissionLabel->setBuddy(commission_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSellHolding::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSellHolding::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(title_, 0, 0, 1, 3);
    grid->addWidget(quantityLabel, 1, 0);
    grid->addWidget(quantity_, 1, 1);
    grid->addWidget(of_, 1, 2);
    grid->addWidget(priceLabel, 2, 0);
    grid->addWidget(price_, 2, 1);
    grid->addWidget(priceFinder_, 2, 2);
    grid->addWidget(date_, 3, 0, 1, 3);
    grid->addWidget(commissionLabel, 4, 0);
    grid->addWidget(commission_, 4, 1);
    grid->addWidget(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(400, sizeHint().height());
}

void CDlgSellHolding::setPosition(const BVStockHoldingItem& position)
{
    position.copyStockTo(&position_);
    title_->setText(positionTitle(position));
    // Shows the position's full quantity, the same figure accept() passes to validateSale().
    of_->setText(QString::fromStdString(formatMessage(kMsgPageCount, static_cast<long long>(position.qty))));
}

// The check writes into a local copy, so after a refusal answers() still returns what it held
// before.
void CDlgSellHolding::accept()
{
    SaleAnswers answers;
    const QLocale locale = viewLocale(); // the number form the lists show
    const auto failure
        = validateSale(position_.qty, quantity_->text().toStdString(), price_->text().toStdString(),
            date_->storedDate(), commission_->text().toStdString(), answers, &locale);
    if (failure) {
        sink_.warning(failure->message);
        const std::pair<FormField, QLineEdit*> fields[] = {
            { FormField::Quantity, quantity_ },
            { FormField::SalePrice, price_ },
            { FormField::SaleCommission, commission_ },
        };
        // A failure that names a field outside the table, such as the date, puts the focus in the
        // commission edit.
        QLineEdit* field = commission_;
        for (const auto& [name, edit] : fields)
            if (name == failure->field)
                field = edit;
        selectField(field, true);
        return;
    }
    answers_ = answers;
    QDialog::accept();
}

// Price and date are replaced together when a price was picked; otherwise both stay as they are.
void CDlgSellHolding::findPrice()
{
    // The search starts at the ticked sale date, or at the current time when no date is ticked.
    const int64_t reference = date_->isChecked() ? date_->pickerValue() : QDateTime::currentSecsSinceEpoch();
    QString price;
    int64_t date = 0;
    if (!CDlgHistoricalPriceFinder::pickPrice(
            this, sink_, services_, QString::fromStdString(position_.name), reference, price, date))
        return;
    price_->setText(price);
    date_->pick(date);
}
