// The security page of the position editor: symbol, quantity and comment, and an inner tab strip
// with the purchase, targets, margin-equity and (for a sold position) sale sub-pages.
#pragma once

#include "market/service_settings.h"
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

    BVStockHoldingItem& record_;
    MessageSink& sink_;
    ServiceSettings services_;
    bool editMode_ = false;
    bool sold_ = false;
    QString newSymbol_;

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
