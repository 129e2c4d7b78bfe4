// The portfolio window: one portfolio at a time in a held and a sold list, the summary panel,
// the check boxes, the quote bar and the status bar. The first window is the main window; "New
// Window" makes secondary ones on the same database (see WindowGroup). The window itself only
// holds the state and the layout; the actions, the commands, the update cycle, the lists, the
// quote bar and the summary are classes of their own. Its widgets have object names (see
// main_layout.cpp), by which tests find them.
#pragma once

#include "data/bvdatabase.h"
#include "ui/common/busy_guard.h"
#include "ui/main/actions.h"
#include "ui/main/portfolio_window.h"
#include "view/holding_currencies.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StoreCurrencyCache;
class HoldingListView;
class HoldingTableModel;
class MainCommands;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QuoteBar;
class SummaryPanel;
class UpdateCycle;

class CMainWindow : public QMainWindow,
                    public PortfolioWindow,
                    public IBVDatabaseListener,
                    public IBVConnectionTarget {
    Q_OBJECT
public:
    enum class Role { Main, Secondary };

    // The main window joins `group` as its main window; WindowGroup::newWindow makes the
    // secondary ones.
    CMainWindow(WindowShared& shared, WindowGroup& group, Role role = Role::Main);
    ~CMainWindow() override;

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
    const std::vector<int>& columns(View view) const override { return views_[view].columns; }
    void applyColumns(View view, const std::vector<int>& columns) override;
    ReportInput shownReport() const override;
    const HoldingCurrencies& shownCurrencies() const override { return currencies_; }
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
    bool isBusy() const;
    // True when the first connection failed: the program ends without storing window state.
    bool startFailed() const { return startFailed_; }
    QString statusText() const;
    int sortColumn(View view) const { return views_[view].sortColumn; }
    // Reads both views of the current portfolio again, keeping the selection by ids.
    void refillLists();
    // Reads the connection state now, as the window does every second.
    void checkConnection();
    void refreshSummary() override;
    MainCommands* commands() const { return commands_.get(); }

    // ---- for the window group
    // Moves the window to the stored place, centred when that lies off every screen.
    void placeWindow();
    // Writes the window's state into the preferences, as Exit does.
    void storeState();
    // Leaves the database: no more events, the connection released.
    void detach();
    // Closes the window without asking anything.
    void closeNow();
    void refreshMenuChecks();
    // The colours of the preferences and the note on simulated prices.
    void applyOptions();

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
    // One of the two lists (held, sold) with its state.
    struct ListState {
        HoldingTableModel* model = nullptr;
        HoldingListView* list = nullptr;
        std::vector<int> columns;
        int sortColumn = 0;
        bool ascending = true;
        std::vector<int32_t> lastSelected;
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
    void startUp();
    void applySummaryChecks();
    // The shown list's selection changed: the item count, and the summary of selected rows.
    void selectionChanged();
    // Reads the currencies of the portfolio shown; why it failed, or "".
    std::string loadCurrencies();
    void updateItemCount();
    HoldingListView* currentList() const { return views_[view_].list; }
    // A header click on a column of a view: beep for an unsortable one, otherwise sort.
    void sortBy(View view, int columnId);

    WindowShared& shared_;
    WindowGroup& group_;
    const Role role_;
    BVDatabaseConn* connection_ = nullptr;
    ActionRegistry actions_;
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<UpdateCycle> update_;
    BusyState busy_;

    int32_t portfolioId_ = 0;
    std::string portfolioName_;
    View view_ = Held;
    std::array<ListState, 2> views_;
    bool showSummary_ = true;
    bool selectedOnly_ = false;
    bool alternateRows_ = true;
    bool started_ = false;
    bool startFailed_ = false;
    bool closing_ = false;
    bool detached_ = false;
    bool refilling_ = false; // selection changes are the refill's, not the user's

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
    // The currencies of the portfolio shown, read again at every refill.
    HoldingCurrencies currencies_;
    std::unique_ptr<StoreCurrencyCache> currencyCache_; // made once there is a store
    bool currencyReadFailed_ = false; // said once, not at every refill
};
