/*
 * Starts from the clock's seconds and counts up until isTaken answers false.
 */
#include "projects/TimeBasedId.h"

#include "platform/core/Time.h"

int32_t NewTimeBasedId(const std::function<bool(int32_t)>& isTaken) {
    auto id = static_cast<int32_t>(platform::Time::Now().Seconds());
    while (isTaken(id))
        ++id;
    return id;
}
