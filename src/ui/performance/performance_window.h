// "Performance": how a portfolio did over a period, dividends included. A period picker, the
// chart of daily value and invested capital, and the figures (true time-weighted return, its
// yearly rate, internal rate of return, absolute gain, dividends, fees), each with a tip that
// says what it means. Computed from the price history held in the store; Load Price History
// fetches what is missing, and Deposits and Withdrawals edits the flows. Modeless, one per
// portfolio; the application keeps it with the chart windows and closes it at exit.
#pragma once

#include "analysis/history_load.h"
#include "analysis/performance.h"
#include "data/bvdatabase.h"
#include "market/service_settings.h"
#include "ui/history/history_load_runner.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class Clock;
class IHttpTransport;
class MessageSink;
class PerformanceChart;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class Store;

class PerformanceWindow : public QDialog, private IBVConnectionTarget {
    Q_OBJECT
public:
    // Nothing is owned; all must outlive the window. `transport` null: a fresh Qt transport.
    PerformanceWindow(BVDatabase& database, Store& store, MessageSink& messages,
        const ServiceSettings& services, const Clock& clock, int32_t portfolioId,
        const std::string& portfolioName, QWidget* parent = nullptr, IHttpTransport* transport = nullptr);
    ~PerformanceWindow() override;

    int32_t portfolioId() const { return portfolioId_; }

    // The period shown; a custom one takes the two dates.
    void setPeriod(PerformancePeriod period);
    void setCustomPeriod(int32_t fromDay, int32_t toDay);
    // Computes the series and figures again from what the store holds.
    void refresh();
    // Loads the missing price history of the portfolio's symbols, then computes again. A second
    // start while loading is ignored; closing waits for the symbol being loaded.
    void loadHistory();
    void cancelLoading() { loader_.cancel(); }
    bool isLoading() const { return loader_.isBusy(); }
    // The deposits and withdrawals (a modal dialog), then computes again.
    void editCashFlows();

    // Close, Escape and the title bar's close all end here; while loading, the window closes
    // once the symbol being loaded is done.
    void reject() override;

    // Runs the deposits and withdrawals dialog; tests drive it instead. Default: exec().
    std::function<void(QDialog& dialog)> runCashFlows;
    // Called during a load with each step (tests close the window or press Cancel here).
    std::function<void(const HistoryProgress&)> onProgress;

    const PerformanceResult& result() const { return result_; }
    PerformanceChart* chart() const { return chart_; }
    // The shown text of a figure by its object name ("ttwrorValue", "irrValue", ...).
    QLabel* figure(const char* objectName) const;
    QLabel* statusLabel() const { return status_; }

signals:
    void closed(PerformanceWindow* window);

private:
    void postCommand(int32_t) override;
    void periodChosen();
    void showResult();
    void setLoadingState(bool loading);
    void finishClosing();

    BVDatabase& database_;
    BVDatabaseConn* connection_ = nullptr;
    Store& store_;
    MessageSink& messages_;
    const Clock& clock_;
    int32_t portfolioId_;
    HistoryLoadRunner loader_;
    bool refreshPosted_ = false;
    bool closing_ = false;
    PerformanceResult result_;

    QComboBox* period_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* load_;
    QPushButton* cancel_;
    QPushButton* cashFlows_;
    QProgressBar* progress_;
    PerformanceChart* chart_;
    QLabel* status_;
};
