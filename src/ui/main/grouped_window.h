// What the window group needs of each of its windows. The portfolio window implements it; the
// group includes only this header, so the group and the window's class do not know each other
// (the window is made by a factory the application hands to the group).
#pragma once

#include <cstdint>

class BusyState;
class QWidget;

class GroupedWindow {
public:
    // The window itself: moved, shown, raised, and watched for its deletion.
    virtual QWidget* widget() = 0;
    // The window's downloads; Exit and Close wait until it is idle.
    virtual BusyState& busy() = 0;
    // A download or a modal dialog of the window's own.
    virtual bool isBusy() const = 0;
    // The first connection failed: the window closes without storing its state.
    virtual bool startFailed() const = 0;
    virtual int32_t currentPortfolioId() const = 0;
    virtual void refillLists() = 0;
    virtual void refreshMenuChecks() = 0;
    virtual void applyOptions() = 0;
    // Leaves the database: no more events, the connection released.
    virtual void detach() = 0;
    // Writes the window's state into the preferences.
    virtual void storeState() = 0;
    // Closes the window without asking anything.
    virtual void closeNow() = 0;

protected:
    ~GroupedWindow() = default;
};
