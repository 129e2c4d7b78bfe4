// The program's portfolio windows as one group: the main window, the secondary windows that
// "New Window" makes, and the way they end together. Exit of the main window asks about the
// other windows, waits for downloads, closes the secondary and the chart windows and stores
// the main window's state; Close ends one secondary window. The application object (or a
// test) makes the group, with the factory of its secondary windows, and hands it to the main
// window. The group sees its windows through GroupedWindow only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class GroupedWindow;
class QWidget;
struct WindowShared;

class WindowGroup : public QObject {
    Q_OBJECT
public:
    // Makes a secondary window that joins `group`; the window deletes itself when closed.
    using WindowFactory = std::function<GroupedWindow*(WindowGroup& group)>;

    // Without a factory "New Window" makes nothing (a group of the main window alone).
    explicit WindowGroup(WindowShared& shared, WindowFactory makeWindow = {});
    ~WindowGroup() override;

    // The main window joins the group when it is made (not owned).
    void setMainWindow(GroupedWindow* window);
    // The main window, as the parent of the chart windows.
    QWidget* mainWidget() const;
    // The open secondary windows (each deletes itself when closed).
    QList<GroupedWindow*> secondaryWindows() const;

    // "New Window": a secondary window on the same database, centred; it shows itself once
    // started. Null when the group has no factory.
    GroupedWindow* newWindow();
    // Exit: false when the program goes on (a window is busy, the user said No, or a download
    // of the main window is still running; the exit then follows when it ends).
    bool exit();
    // Close of a secondary window of the group, once its download (if any) has ended.
    void close(QWidget* secondary);
    // "On Top" for the main window; every window's menu shows the new state.
    void toggleOnTop();
    // After the options changed: colours and the source note in every window.
    void applyOptions();
    // After the store changed what a portfolio's lists show (a currency, a rate), which no
    // event of the database announces: every window showing it fills its lists again.
    void refillShowing(int32_t portfolioId);
    // While an Update stores the quotes' currencies and rates, which come after the database's
    // change of the quotes: a list filled from the new quotes before them would show a new
    // instrument in the base, unconverted. The windows wait, then every window refills once.
    void setStoringCurrencies(bool storing) { storingCurrencies_ = storing; }
    bool isStoringCurrencies() const { return storingCurrencies_; }
    void refillAll();

signals:
    // The main window has exited: the program ends.
    void exited();

private:
    // A window (not owned) and the watch on its deletion.
    struct Member {
        GroupedWindow* window = nullptr;
        QPointer<QWidget> alive;
        // The window while it exists, else null.
        GroupedWindow* get() const;
    };
    void prune();

    WindowShared& shared_;
    WindowFactory makeWindow_;
    Member main_;
    QList<Member> secondary_;
    bool storingCurrencies_ = false;
};
