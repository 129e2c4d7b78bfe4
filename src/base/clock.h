// The one way to tell the time: the system clock in the programs, a fixed time in tests.
// Whoever reads "now" takes a Clock (not owned) from its owner.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t now() const = 0;
};

class SystemClock : public Clock {
public:
    int64_t now() const override;
    // One shared instance for callers that have no clock of their own.
    static const SystemClock& shared();
};

class FixedClock : public Clock {
public:
    explicit FixedClock(int64_t seconds)
        : seconds_(seconds)
    {
    }
    int64_t now() const override { return seconds_; }
    void set(int64_t seconds) { seconds_ = seconds; }
    void advance(int64_t seconds) { seconds_ += seconds; }

private:
    int64_t seconds_;
};
