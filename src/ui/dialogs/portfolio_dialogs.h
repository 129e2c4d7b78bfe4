// The portfolio dialog (new or edit), the portfolio chooser used by Copy and Move, and the
// change-symbol dialog of the position editor.
#pragma once

#include "data/holdings.h"
#include "data/portfolio.h"
#include "market/service_settings.h"

#include <QDialog>

#include <cstdint>

class BVDatabase;
class BVDatabaseConn;
class MessageSink;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;

// Names a new portfolio or renames an existing one. Works on a copy; after OK the caller stores
// record() through the database.
class CDlgPortfolio : public QDialog {
    Q_OBJECT
public:
    CDlgPortfolio(MessageSink& sink, QWidget* parent = nullptr);
    // Edit mode: the fields start from `portfolio` and the caption is "Edit Portfolio".
    void setRecord(const BVPortfolioItem& portfolio);
    // After OK: the record with the trimmed name and comment.
    const BVPortfolioItem& record() const { return record_; }

    QLineEdit* nameEdit() const { return name_; }
    QPlainTextEdit* commentEdit() const { return comment_; }

public slots:
    void accept() override;

private:
    MessageSink& sink_;
    BVPortfolioItem record_;
    QLineEdit* name_;
    QPlainTextEdit* comment_;
};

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
