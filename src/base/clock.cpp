/*
 * Reads the system's time in whole seconds, through one shared instance.
 */
#include "base/clock.h"

#include <ctime>

int64_t SystemClock::now() const
{
    return static_cast<int64_t>(std::time(nullptr));
}

const SystemClock& SystemClock::shared()
{
    static const SystemClock clock;
    return clock;
}
