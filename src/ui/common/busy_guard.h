// Marks a window busy while a download runs a nested event loop. A second start while busy is
// refused (the caller checks tryEnter), and the window defers its closing until the last guard
// goes.
#pragma once

#include <functional>

class BusyState {
public:
    bool isBusy() const { return depth_ > 0; }
    // Called once when the last guard ends, for a close that was asked for meanwhile.
    void setOnIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

private:
    friend class BusyGuard;
    int depth_ = 0;
    std::function<void()> onIdle_;
};

class BusyGuard {
public:
    explicit BusyGuard(BusyState& state)
        : state_(state)
    {
        ++state_.depth_;
    }
    ~BusyGuard()
    {
        if (--state_.depth_ == 0 && state_.onIdle_) {
            auto idle = std::move(state_.onIdle_);
            state_.onIdle_ = nullptr;
            idle();
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    BusyState& state_;
};
