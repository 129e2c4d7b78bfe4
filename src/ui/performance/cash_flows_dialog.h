// "Deposits and Withdrawals": the money put into and taken out of a portfolio, listed, added
// and removed. The flows of its performance; written to the store at once.
#pragma once

#include "store/store.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class MessageSink;
class QLineEdit;
class QPushButton;
class CashFlowTableModel;
class QTableView;

class CashFlowsDialog : public QDialog {
    Q_OBJECT
public:
    // Not owned; both outlive the dialog.
    CashFlowsDialog(
        Store& store, MessageSink& messages, int32_t portfolioId, int32_t today, QWidget* parent = nullptr);

    // Adds the flow the fields describe; the first thing wrong is said and its field focused.
    bool addEntered();
    // Removes the selected flow after asking.
    void removeSelected();

    const std::vector<CashFlow>& flows() const { return flows_; }
    QLineEdit* dateField() const { return date_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* noteField() const { return note_; }
    QTableView* list() const { return list_; }

private:
    void reload();

    Store& store_;
    MessageSink& messages_;
    int32_t portfolioId_;
    int32_t today_;
    std::vector<CashFlow> flows_;
    CashFlowTableModel* model_;
    QTableView* list_;
    QLineEdit* date_;
    QLineEdit* amount_;
    QLineEdit* note_;
    QPushButton* add_;
    QPushButton* remove_;
};
