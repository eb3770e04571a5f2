#pragma once
// Ids of roots and schedule entries: the current time in seconds since 1970, moved on one second
// at a time while the id is already taken. They only have to stay stable and unique within their
// project (a run logs the schedule entry's id; restore finds roots by id).

#include <cstdint>
#include <functional>

int32_t NewTimeBasedId(const std::function<bool(int32_t)>& isTaken);
