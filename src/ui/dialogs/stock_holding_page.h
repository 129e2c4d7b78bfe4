// The security page of the position editor: symbol, quantity and comment, and an inner tab strip
// with the purchase, targets, margin-equity and (for a sold position) sale sub-pages.
#pragma once

#include "market/service_settings.h"
#include "ui/dialogs/currency_fields.h"
#include "view/forms.h"

#include <QString>
#include <QWidget>

class BVStockHoldingItem;
class CDlgStockHoldingMargin;
class CDlgStockHoldingPurchase;
class CDlgStockHoldingSale;
class CDlgStockHoldingTargets;
class CDlgStockHoldingTrade;
class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class CDlgStockHolding : public QWidget {
    Q_OBJECT
public:
    enum Tab { Purchase = 0, Targets = 1, Margin = 2, Sale = 3 };

    // `record` is the editor's working record (not owned).
    CDlgStockHolding(BVStockHoldingItem& record, MessageSink& sink, const ServiceSettings& services,
        QWidget* parent = nullptr);

    // Fills the fields from the record: edit mode when it has a symbol, sold when it has a sale price.
    void load();
    // What the exchange-rate field offers (before load); without this call it is disabled.
    void setCurrencies(const DialogCurrencies& currencies);
    // Edit mode, after load: the stored purchase rate, shown when it is for the instrument's
    // currency (or was set before that was known).
    void loadPurchaseRate(const HoldingRate& rate);
    // After OK: the rate typed for the purchase when it differs from the one loaded; its
    // currency is the instrument's ("" while that is not known).
    const std::optional<HoldingRate>& chosenRate() const { return chosenRate_; }
    // Checks the fields in order and writes them into `record`; on failure reports it, shows the
    // sub-page and selects the field, and returns false.
    bool validate(BVStockHoldingItem& record);

    bool editMode() const { return editMode_; }
    bool isSold() const { return sold_; }
    // The symbol chosen through "Change symbol"; empty when unchanged.
    QString newSymbol() const { return newSymbol_; }

    QLineEdit* symbolEdit() const { return symbol_; }
    QLineEdit* titleField() const { return title_; }
    QLineEdit* quantityEdit() const { return quantity_; }
    QLabel* soldQuantityLabel() const { return soldQuantity_; }
    QLineEdit* commentEdit() const { return comment_; }
    QPushButton* symbolFinderButton() const { return symbolFinder_; }
    QPushButton* changeSymbolButton() const { return changeSymbol_; }
    QTabWidget* tabs() const { return tabs_; }
    CDlgStockHoldingPurchase* purchasePage() const { return purchase_; }
    CDlgStockHoldingTargets* targetsPage() const { return targets_; }
    CDlgStockHoldingMargin* marginPage() const { return margin_; }
    CDlgStockHoldingSale* salePage() const { return sale_; }

public slots:
    void findSymbol();
    void changeSymbol();
    void findPrice(CDlgStockHoldingTrade* page);

private:
    PositionFields readFields() const;
    void showFailure(const FormFailure& failure);
    QString currentSymbol() const;
    void showTitle();
    // The instrument's currency for the symbol the position has or is given.
    std::optional<std::string> instrumentCurrency() const;
    // Updates the rate field's pair, its default and whether it takes a rate.
    void updateRateField();
    // False (after saying why) when the rate field holds no rate.
    bool readRate();

    BVStockHoldingItem& record_;
    MessageSink& sink_;
    ServiceSettings services_;
    bool editMode_ = false;
    bool sold_ = false;
    QString newSymbol_;
    DialogCurrencies currencies_;
    QString loadedRate_;
    std::optional<HoldingRate> chosenRate_;

    QLabel* symbolLabel_;
    QLineEdit* symbol_;
    QLineEdit* title_;
    QPushButton* symbolFinder_;
    QPushButton* changeSymbol_;
    QLineEdit* quantity_;
    QLabel* soldQuantity_;
    QLineEdit* comment_;
    QTabWidget* tabs_;
    CDlgStockHoldingPurchase* purchase_;
    CDlgStockHoldingTargets* targets_;
    CDlgStockHoldingMargin* margin_;
    CDlgStockHoldingSale* sale_;
};
