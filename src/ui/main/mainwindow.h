// The portfolio window: one portfolio at a time in a held and a sold list, the summary panel,
// the check boxes, the quote bar and the status bar. The first window is the main window; "New
// Window" makes secondary ones on the same database. The window itself only holds the state and
// the layout; lists, commands, the update cycle, the quote bar and the summary are classes of
// their own.
#pragma once

#include "data/bvdatabase.h"
#include "ui/common/busy_guard.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HoldingListView;
class HoldingTableModel;
class MainCommands;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QuoteBar;
class SummaryPanel;
class UpdateCycle;
struct WindowShared;

class CMainWindow : public QMainWindow, public IBVDatabaseListener, public IBVConnectionTarget {
    Q_OBJECT
public:
    enum View { Held = 0, Sold = 1 };

    // `mainWindow` is null for the main window; a secondary window names the main window that
    // made it (and forwards "New Window" and "On Top" to it).
    explicit CMainWindow(WindowShared& shared, CMainWindow* mainWindow = nullptr);
    ~CMainWindow() override;

    // ---- what the commands and the update cycle work with
    WindowShared& shared() const { return shared_; }
    BVDatabase& database() const;
    BVDatabaseConn* connection() const { return connection_; }
    bool isMainWindow() const { return mainWindow_ == nullptr; }
    CMainWindow* mainWindow() { return mainWindow_ ? mainWindow_.data() : this; }
    BusyState& busy() { return busy_; }
    // Whether the window runs a download or shows a modal dialog of its own.
    bool isBusy() const;

    int32_t currentPortfolioId() const { return portfolioId_; }
    std::string currentPortfolioName() const { return portfolioName_; }
    View view() const { return view_; }
    void setView(View view);
    HoldingListView* list(View view) const { return lists_[view]; }
    HoldingListView* currentList() const { return lists_[view_]; }
    HoldingTableModel* model(View view) const { return models_[view]; }
    std::vector<int32_t> selectedIds() const;
    std::vector<int>& columns(View view) { return columns_[view]; }
    int sortColumn(View view) const { return sortColumn_[view]; }
    bool sortAscending(View view) const { return ascending_[view]; }
    bool alternateRows() const { return alternateRows_; }
    bool showSummary() const { return showSummary_; }
    bool summaryForSelectedOnly() const { return selectedOnly_; }
    SummaryPanel* summaryPanel() const { return summary_; }
    QuoteBar* quoteBar() const { return quoteBar_; }
    UpdateCycle* updateCycle() const { return update_.get(); }
    MainCommands* commands() const { return commands_.get(); }
    QLabel* marketLabel() const { return marketLabel_; }
    QLabel* itemCountLabel() const { return itemCount_; }
    QToolButton* portfolioButton() const { return portfolioButton_; }
    QPushButton* button(int commandId) const;
    QCheckBox* summaryCheck() const { return showSummaryBox_; }
    QCheckBox* selectedOnlyCheck() const { return selectedOnlyBox_; }
    QCheckBox* alternateRowsCheck() const { return alternateBox_; }
    QTabBar* tabBar() const { return tabs_; }
    QAction* menuAction(int commandId) const;
    const QList<QPointer<CMainWindow>>& secondaryWindows() const { return secondary_; }
    // True when the first connection failed: the program ends without storing window state.
    bool startFailed() const { return startFailed_; }

    // Shows the portfolio (0: none): title, button, command states and lists.
    void showPortfolio(int32_t id);
    // Reads both views of the current portfolio again, keeping the selection by ids.
    void refillLists();
    void refreshSummary();
    void refreshCommandStates();
    void refreshMenuChecks();
    void focusList();
    // The status bar's one text, shown as plain text.
    void setStatusText(const QString& text);
    QString statusText() const;
    // Rebuilds a list's columns after its column list changed, then refills.
    void applyColumns(View view, const std::vector<int>& columns);
    // A header click on a column of a view: beep for an unsortable one, otherwise sort.
    void sortBy(View view, int columnId);
    // Applies the colours of the preferences (after the options changed).
    void applyColors();
    // The status bar's note that prices come from the simulated market, shown exactly while
    // they do, so simulated prices are never taken for real ones.
    void showSourceNote();
    QLabel* sourceNote() const { return sourceNote_; }

    // Queues a command for this window, as the database and the window itself post them.
    void postCommand(int32_t commandId) override;
    void onDatabaseEvent(const BVDatabaseEvent& event) override;

    // Runs the command now.
    void runCommand(int commandId);
    // "New Window" on the main window: a secondary window, centred and shown.
    CMainWindow* newWindow();
    // Exit of the main window; false when it stays open.
    bool exitProgram();
    // Close of a secondary window.
    void closeSecondary();
    // Moves the window to the stored place, centred when that lies off every screen.
    void placeWindow();
    // Writes the window's state into the preferences, as Exit does.
    void storeState();
    // The timer's work, run every 100 ms.
    void tick();

signals:
    // After the start-up sequence ran (whether or not the connection could be made).
    void started();
    // The main window has exited: the program ends.
    void exited();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    void addShortcuts();
    void buildToolTips();
    void startUp();
    void showPortfolioMenu();
    void showContextMenu(const QPoint& globalPos);
    void applySummaryChecks();
    void updateItemCount();
    void setButtonVisible(int commandId, bool visible);
    // Leaves the database: no more events, the connection released, the timer stopped.
    void detach();

    WindowShared& shared_;
    QPointer<CMainWindow> mainWindow_;
    BVDatabaseConn* connection_ = nullptr;
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<UpdateCycle> update_;
    BusyState busy_;

    int32_t portfolioId_ = 0;
    std::string portfolioName_;
    View view_ = Held;
    std::array<std::vector<int>, 2> columns_;
    std::array<int, 2> sortColumn_ { 0, 0 };
    std::array<bool, 2> ascending_ { true, true };
    std::array<std::vector<int32_t>, 2> lastSelected_;
    bool showSummary_ = true;
    bool selectedOnly_ = false;
    bool alternateRows_ = true;
    bool started_ = false;
    bool startFailed_ = false;
    bool exiting_ = false;
    bool closing_ = false;
    bool detached_ = false;

    std::array<HoldingTableModel*, 2> models_ {};
    std::array<HoldingListView*, 2> lists_ {};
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
    QTimer* timer_ = nullptr;
    QList<QPushButton*> buttons_;
    QList<QAction*> actions_;
    QList<QPointer<CMainWindow>> secondary_;
};
