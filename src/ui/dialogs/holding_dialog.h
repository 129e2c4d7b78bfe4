// The position editor: creates a security position, cash holding or margin-debt entry in the
// current portfolio, or edits one. It works on copies; the caller stores item() through the
// database after OK.
#pragma once

#include "data/holdings.h"
#include "market/service_settings.h"
#include "ui/dialogs/currency_fields.h"

#include <QDialog>

#include <optional>
#include <string>

class CDlgStockHolding;
class MessageSink;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QTabWidget;

// The cash page and the margin-debt page: an amount, its currency and a description.
class CDlgAmountHolding : public QWidget {
    Q_OBJECT
public:
    // `record` is the editor's working record (not owned).
    CDlgAmountHolding(BVAmountHoldingItem& record, MessageSink& sink, QWidget* parent = nullptr);
    void load();
    // The currency the field starts at; without a store the field is disabled (and so it starts
    // until this is called).
    void setCurrency(const std::string& code, bool available);
    // Checks the fields and writes them into `record`; on failure reports it and returns false.
    bool validate(BVAmountHoldingItem& record);
    // After OK: the currency when the user chose another than the field started at.
    const std::optional<std::string>& chosenCurrency() const { return chosenCurrency_; }
    QLineEdit* amountEdit() const { return amount_; }
    QComboBox* currencyCombo() const { return currency_; }
    QLineEdit* descriptionEdit() const { return description_; }

private:
    // False (after saying why) when the currency field holds no currency code.
    bool readCurrency();

    BVAmountHoldingItem& record_;
    MessageSink& sink_;
    std::string startCurrency_;
    std::optional<std::string> chosenCurrency_;
    QLineEdit* amount_;
    QComboBox* currency_;
    QLineEdit* description_;
};

class CDlgCashHolding : public CDlgAmountHolding {
    Q_OBJECT
public:
    using CDlgAmountHolding::CDlgAmountHolding;
};

class CDlgMarginHolding : public CDlgAmountHolding {
    Q_OBJECT
public:
    using CDlgAmountHolding::CDlgAmountHolding;
};

class CDlgHolding : public QDialog {
    Q_OBJECT
public:
    CDlgHolding(MessageSink& sink, const ServiceSettings& services, QWidget* parent = nullptr);
    ~CDlgHolding() override;

    // Edit mode: copies `holding` into the working record of its kind; only that tab is shown.
    void setItem(const BVHoldingItem& holding);
    // What the fields offer of currencies (before setItem); without this call the currency
    // fields are disabled.
    void setCurrencies(const DialogCurrencies& currencies);
    // Edit mode, after setItem: the entry's stored currency, or the position's stored purchase
    // rate, shown in its field.
    void setStoredCurrency(const std::string& code);
    void setStoredRate(const HoldingRate& rate);
    // The working record of the current kind.
    const BVHoldingItem& item() const;
    // After OK: the currency chosen for a cash or margin-debt entry, when it changed.
    std::optional<std::string> chosenCurrency() const;
    // After OK: the purchase rate typed for a position, when it changed.
    std::optional<HoldingRate> chosenRate() const;
    // The symbol chosen through "Change symbol" (edit mode); empty when unchanged.
    QString newSymbol() const { return newSymbol_; }
    bool editMode() const { return editMode_; }
    int kind() const { return kind_; }

    QTabWidget* tabs() const { return tabs_; }
    CDlgStockHolding* securityPage() const { return security_; }
    CDlgCashHolding* cashPage() const { return cash_; }
    CDlgMarginHolding* marginPage() const { return margin_; }
    QDialogButtonBox* buttons() const { return buttons_; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onTabChanged(int index);
    QWidget* pageOfKind(int kind) const;

    MessageSink& sink_;
    bool editMode_ = false;
    int kind_ = BVHoldingItem::Stock;
    QString newSymbol_;
    BVStockHoldingItem stock_;
    BVCashHoldingItem cashRecord_;
    BVMarginHoldingItem marginRecord_;
    QTabWidget* tabs_;
    CDlgStockHolding* security_;
    CDlgCashHolding* cash_;
    CDlgMarginHolding* margin_;
    QDialogButtonBox* buttons_;
};
