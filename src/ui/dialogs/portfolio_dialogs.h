// The portfolio dialog (new or edit), the portfolio chooser used by Copy and Move, and the
// change-symbol dialog of the position editor.
#pragma once

#include "data/holdings.h"
#include "data/portfolio.h"
#include "market/service_settings.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class BVDatabase;
class BVDatabaseConn;
class MessageSink;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class Store;

// Names a new portfolio or renames an existing one, and chooses its base currency. Works on a
// copy; after OK the caller stores record() through the database and the base currency in the
// companion store.
class CDlgPortfolio : public QDialog {
    Q_OBJECT
public:
    CDlgPortfolio(MessageSink& sink, QWidget* parent = nullptr);
    // Edit mode: the fields start from `portfolio` and the caption is "Edit Portfolio".
    void setRecord(const BVPortfolioItem& portfolio);
    // The base currency the field starts at; without a store the field is disabled (and so it
    // starts until this is called).
    void setBaseCurrency(const std::string& code, bool available);
    // After OK: the record with the trimmed name and comment.
    const BVPortfolioItem& record() const { return record_; }
    // After OK: the base currency when the user chose another than the field started at.
    const std::optional<std::string>& chosenBaseCurrency() const { return chosenBase_; }

    QLineEdit* nameEdit() const { return name_; }
    QComboBox* baseCurrencyCombo() const { return base_; }
    QPlainTextEdit* commentEdit() const { return comment_; }

public slots:
    void accept() override;

private:
    MessageSink& sink_;
    BVPortfolioItem record_;
    std::string startBase_;
    std::optional<std::string> chosenBase_;
    QLineEdit* name_;
    QComboBox* base_;
    QPlainTextEdit* comment_;
};

// Offers the base currency of `portfolioId` (0: the default of a new one) in the dialog; the
// field is disabled without a writable store.
void offerBaseCurrency(CDlgPortfolio& dialog, Store* store, int32_t portfolioId);
// After the database took the dialog's record: stores the base currency the user chose, and
// reports a failure with the store's reason (the database change stays).
void storeBaseCurrency(const CDlgPortfolio& dialog, Store* store, MessageSink& sink, int32_t portfolioId);

// Adds the portfolio of a CDlgPortfolio through the database and reports a failure; true with
// the new id on success.
bool addPortfolioReporting(
    BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink, BVPortfolioItem portfolio, int32_t& id);

// Picks a target portfolio; "New..." creates one on the spot.
class CDlgSelectPortfolio : public QDialog {
    Q_OBJECT
public:
    CDlgSelectPortfolio(
        BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink, QWidget* parent = nullptr);
    // The companion store a portfolio made through "New..." keeps its base currency in.
    void setStore(Store* store) { store_ = store; }
    // The portfolio left out of the list (0: none).
    void setExcludedId(int32_t id) { excludedId_ = id; }
    // Before showing: the row to preselect; after OK: the chosen portfolio.
    void setSelectedId(int32_t id) { selectedId_ = id; }
    int32_t selectedId() const { return selectedId_; }

    QTableView* list() const { return list_; }
    QStatusBar* statusBar() const { return status_; }
    QPushButton* newButton() const { return new_; }
    // The names listed, in order.
    QStringList names() const;
    // Selects the row of `id`; false when it is not listed.
    bool selectPortfolio(int32_t id);

public slots:
    void accept() override;
    void newPortfolio();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // False when the portfolios could not be read.
    bool fill();
    void updateStatus();

    BVDatabase& db_;
    BVDatabaseConn* connection_; // not owned
    MessageSink& sink_;
    Store* store_ = nullptr;
    int32_t excludedId_ = 0;
    int32_t selectedId_ = 0;
    bool sizeFixed_ = false;
    QTableView* list_;
    QStandardItemModel* model_;
    QPushButton* new_;
    QStatusBar* status_;
};

// Takes a new symbol for an existing position.
class CDlgChangeSymbol : public QDialog {
    Q_OBJECT
public:
    CDlgChangeSymbol(MessageSink& sink, const ServiceSettings& services, QWidget* parent = nullptr);
    // The position shown as "(symbol) name", and the new symbol the edit starts with.
    void setPosition(const BVStockHoldingItem& position, const QString& newSymbol);
    // After OK: the trimmed new symbol.
    QString newSymbol() const { return newSymbol_; }

    QLineEdit* originalField() const { return original_; }
    QLineEdit* newSymbolEdit() const { return edit_; }
    QPushButton* symbolFinderButton() const { return finder_; }

public slots:
    void accept() override;

private:
    MessageSink& sink_;
    ServiceSettings services_;
    QString newSymbol_;
    QLineEdit* original_;
    QLineEdit* edit_;
    QPushButton* finder_;
};

// "(symbol) name" of a position, as the dialogs show it at the top.
QString positionTitle(const BVStockHoldingItem& position);
