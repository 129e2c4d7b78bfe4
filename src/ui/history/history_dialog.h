// "Dividends and Splits": loads the price history of the portfolio's symbols (with a progress
// bar and Cancel), lists the splits waiting to be applied and the dividends suggested and
// recorded, and lets the user apply a split or confirm, edit and dismiss a dividend. Questions
// and failures go through the message sink.
#pragma once

#include "analysis/history_load.h"
#include "analysis/portfolio_events.h"
#include "market/service_settings.h"
#include "ui/history/history_load_runner.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;
class Clock;
class QCheckBox;
class IHttpTransport;
class MessageSink;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class Store;
class QStandardItemModel;

class CDlgHistory : public QDialog {
    Q_OBJECT
public:
    // Nothing is owned; all must outlive the dialog. `transport` null: a fresh Qt transport.
    CDlgHistory(BVDatabase& database, BVDatabaseConn* connection, Store& store, MessageSink& messages,
        const ServiceSettings& services, const Clock& clock, int32_t portfolioId,
        const std::string& portfolioName, QWidget* parent = nullptr, IHttpTransport* transport = nullptr);
    ~CDlgHistory() override;

    // Loads the missing history of every symbol the portfolio ever held, then asks about each
    // split waiting to be applied. Cancel stops it after the symbol being loaded.
    void loadHistory();
    void cancelLoading();
    bool isLoading() const { return loading_; }
    // The split of the selected row (the first when none): the question, then the change.
    void applySelectedSplit();
    // The dividend of the selected row: recorded as suggested, edited first, or dismissed.
    void confirmSelectedDividend();
    void editSelectedDividend();
    void dismissSelectedDividend();
    // The dismissed dividend of the selected row is suggested again.
    void restoreSelectedDividend();
    // Whether the dismissed dividends are listed (after the recorded ones).
    void setDismissedShown(bool shown);
    // Reads the events again and fills both lists.
    void refreshLists();

    // Asks for the dividend's figures (amount, tax, fee, pay day); false when cancelled. Tests
    // put an answer in; by default the dividend dialog.
    std::function<bool(QWidget* parent, const std::string& symbol, DividendEntry& entry)> editDividend;
    // Called during a load with each step, after the bar moved (tests press Cancel here).
    std::function<void(const HistoryProgress&)> onProgress;

    const PortfolioEvents& events() const { return events_; }
    QTableView* splitsList() const { return splitsView_; }
    QTableView* dividendsList() const { return dividendsView_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* restoreButton() const { return restore_; }
    QPushButton* confirmButton() const { return confirm_; }
    QCheckBox* showDismissedBox() const { return showDismissed_; }
    QLabel* statusLabel() const { return status_; }

protected:
    void reject() override;

private:
    // What a row of the dividends list shows: a suggested, recorded or dismissed dividend.
    enum class RowKind { Suggested, Recorded, Dismissed };
    struct DividendRow {
        RowKind kind;
        size_t index; // in the list of its kind
        int32_t holdingId;
        int32_t exDay;
    };
    // The dividend row selected; none when no row is.
    std::optional<DividendRow> selectedDividend() const;
    void updateDividendButtons();
    void askAboutSplits();
    void applySplit(const SplitSuggestion& split);
    bool recordEntry(const DividendEntry& entry, bool replace);
    void setLoading(bool loading);

    BVDatabase& database_;
    BVDatabaseConn* connection_;
    Store& store_;
    MessageSink& messages_;
    const Clock& clock_;
    int32_t portfolioId_;
    HistoryLoadRunner loader_;
    PortfolioEvents events_;
    bool loading_ = false;
    bool closeRequested_ = false;

    QPushButton* load_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QLabel* status_;
    QTableView* splitsView_;
    QTableView* dividendsView_;
    QPushButton* apply_;
    QPushButton* confirm_;
    QPushButton* edit_;
    QPushButton* dismiss_;
    QPushButton* restore_;
    QCheckBox* showDismissed_;
    std::vector<DividendRow> dividendRows_;
    QStandardItemModel* splitsModel_;
    QStandardItemModel* dividendsModel_;
};

// The figures of one dividend: amount, tax withheld, fee and pay date (empty until known), in
// the currency `currency` (empty: not known yet).
class CDlgDividend : public QDialog {
    Q_OBJECT
public:
    CDlgDividend(MessageSink& messages, const std::string& symbol, const DividendEntry& entry,
        QWidget* parent = nullptr, const std::string& currency = {});
    // The entry after OK.
    const DividendEntry& entry() const { return entry_; }
    void accept() override;

    // The pay date's box: unchecked while the pay date is not known.
    QLineEdit* amountField() const { return amount_; }
    QCheckBox* paidBox() const { return paidKnown_; }
    QDateEdit* paidEdit() const { return paid_; }

private:
    MessageSink& messages_;
    DividendEntry entry_;
    QLineEdit* amount_;
    QLineEdit* tax_;
    QLineEdit* fee_;
    QCheckBox* paidKnown_;
    QDateEdit* paid_;
};
