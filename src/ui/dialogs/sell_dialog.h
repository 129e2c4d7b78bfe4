// The sell dialog: how many shares of a held position were sold, at what price, on which day
// and with what commission. The caller passes the answers to the database's sell operation.
#pragma once

#include "data/holdings.h"
#include "market/service_settings.h"
#include "view/forms.h"

#include <QDialog>

class DateField;
class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgSellHolding : public QDialog {
    Q_OBJECT
public:
    CDlgSellHolding(MessageSink& sink, const ServiceSettings& services, QWidget* parent = nullptr);
    // The position sold (copied).
    void setPosition(const BVStockHoldingItem& position);
    // After OK: quantity, price, commission and date of the sale.
    const SaleAnswers& answers() const { return answers_; }

    QLineEdit* titleField() const { return title_; }
    QLineEdit* quantityEdit() const { return quantity_; }
    QLabel* ofLabel() const { return of_; }
    QLineEdit* priceEdit() const { return price_; }
    QPushButton* priceFinderButton() const { return priceFinder_; }
    DateField* dateField() const { return date_; }
    QLineEdit* commissionEdit() const { return commission_; }

public slots:
    void accept() override;
    void findPrice();

private:
    MessageSink& sink_;
    ServiceSettings services_;
    BVStockHoldingItem position_;
    SaleAnswers answers_;
    QLineEdit* title_;
    QLineEdit* quantity_;
    QLabel* of_;
    QLineEdit* price_;
    QPushButton* priceFinder_;
    DateField* date_;
    QLineEdit* commission_;
};
