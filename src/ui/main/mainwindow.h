// The portfolio window: one portfolio at a time in a held and a sold list, the summary panel,
// the check boxes, the quote bar and the status bar. The first window is the main window; "New
// Window" makes secondary ones on the same database (see WindowGroup). The window itself only
// holds its life's state and the layout; the actions, the commands, the update cycle, the lists,
// the quote bar and the summary are classes of their own. Its widgets have object names (see
// main_layout.cpp), by which tests find them.
#pragma once

#include "data/bvdatabase.h"
#include "ui/common/busy_guard.h"
#include "ui/main/actions.h"
#include "ui/main/grouped_window.h"
#include "ui/main/holding_lists.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/window_group.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MainCommands;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QuoteBar;
class SummaryPanel;
class WindowUpdateCycle;

class CMainWindow : public QMainWindow,
                    public PortfolioWindow,
                    public GroupedWindow,
                    public IBVDatabaseListener,
                    public IBVConnectionTarget {
    Q_OBJECT
public:
    enum class Role { Main, Secondary };

    // The main window joins `group` as its main window; WindowGroup::newWindow makes the
    // secondary ones.
    CMainWindow(WindowShared& shared, WindowGroup& group, Role role = Role::Main);
    ~CMainWindow() override;
    // What the application hands a group: it makes the group's secondary windows.
    static WindowGroup::WindowFactory secondaryWindowFactory(WindowShared& shared);

    // ---- PortfolioWindow
    QWidget* widget() override { return this; }
    WindowShared& shared() const override { return shared_; }
    WindowGroup& group() const override { return group_; }
    BVDatabaseConn* connection() const override { return connection_; }
    BusyState& busy() override { return busy_; }
    bool isMainWindow() const override { return role_ == Role::Main; }
    int32_t currentPortfolioId() const override { return portfolioId_; }
    std::string currentPortfolioName() const override { return portfolioName_; }
    void showPortfolio(int32_t id) override;
    View view() const override { return view_; }
    void setView(View view) override;
    std::vector<int32_t> selectedIds() const override;
    const std::vector<int>& columns(View view) const override { return lists_[view].columns; }
    void applyColumns(View view, const std::vector<int>& columns) override;
    ReportInput shownReport() const override;
    const HoldingCurrencies& shownCurrencies() const override { return lists_.currencies(); }
    void focusList() override;
    void setStatusText(const QString& text) override;
    void showUpdateStatus() override;
    void setMarketText(const QString& text) override;
    void refreshCommandStates() override;
    void setQuoteSymbol(const QString& symbol) override;
    void postAction(Action action) override;
    void openPage(const std::string& url) override;

    // Runs the action now, as its menu item or button does.
    void runCommand(Action action);
    // Whether the window runs a download or shows a modal dialog of its own.
    bool isBusy() const override;
    // True when the first connection failed: the program ends without storing window state.
    bool startFailed() const override { return life_ == Life::StartFailed; }
    QString statusText() const;
    int sortColumn(View view) const { return lists_[view].sortColumn; }
    // Reads both views of the current portfolio again, keeping the selection by ids.
    void refillLists() override;
    // Reads the connection state now, as the window does every second.
    void checkConnection();
    void refreshSummary() override;
    MainCommands* commands() const { return commands_.get(); }

    // Moves the window to the stored place, centred when that lies off every screen.
    void placeWindow();

    // ---- GroupedWindow
    // Writes the window's state into the preferences, as Exit does.
    void storeState() override;
    // Leaves the database: no more events, the connection released.
    void detach() override;
    // Closes the window without asking anything.
    void closeNow() override;
    void refreshMenuChecks() override;
    // The colours of the preferences and the note on simulated prices.
    void applyOptions() override;

    // ---- IBVConnectionTarget, IBVDatabaseListener
    // The database's notifications; the window redraws through its events instead.
    void postCommand(int32_t) override { }
    void onDatabaseEvent(const BVDatabaseEvent& event) override;

signals:
    // After the start-up sequence ran (whether or not the connection could be made).
    void started();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's life, one stage after the other. A window whose first connection failed
    // stays in StartFailed to its end: it was never shown and takes no event.
    enum class Life {
        Starting, // made; its start-up is queued
        Running, // connected: shows the database's events
        StartFailed, // the first connection failed; the window ends through Exit or Close
        Detached, // left the database: no events, no connection
        Closing, // closes without asking
    };

    // main_state.cpp
    void loadState();
    // main_layout.cpp
    void buildLayout();
    void buildToolTips();
    // main_menus.cpp
    void buildMenus();
    void addShortcuts();
    void showPortfolioMenu();
    void showContextMenu(const QPoint& globalPos);

    void registerActions();
    // Queued by the constructor: connects, shows the window and the portfolio, then (main
    // window) the disclaimer and the welcome question.
    void startUp();
    void applySummaryChecks();
    // The shown list's selection changed: the item count, and the summary of selected rows.
    void selectionChanged();
    void updateItemCount();
    HoldingListView* currentList() const { return lists_[view_].list; }
    // A header click on a column of a view: beep for an unsortable one, otherwise sort.
    void sortBy(View view, int columnId);

    WindowShared& shared_;
    WindowGroup& group_;
    const Role role_;
    BVDatabaseConn* connection_ = nullptr;
    ActionRegistry actions_;
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<WindowUpdateCycle> update_;
    HoldingLists lists_;
    BusyState busy_;
    Life life_ = Life::Starting;

    int32_t portfolioId_ = 0;
    std::string portfolioName_;
    View view_ = Held;
    bool showSummary_ = true;
    bool selectedOnly_ = false;

    QWidget* favorites_ = nullptr;
    QToolButton* portfolioButton_ = nullptr;
    QLabel* marketLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* sourceNote_ = nullptr;
    QLabel* itemCount_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SummaryPanel* summary_ = nullptr;
    QCheckBox* showSummaryBox_ = nullptr;
    QCheckBox* selectedOnlyBox_ = nullptr;
    QCheckBox* alternateBox_ = nullptr;
    QuoteBar* quoteBar_ = nullptr;
};
