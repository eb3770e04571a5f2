#pragma once
// Ids of roots and schedule entries: the current time in seconds since 1970, moved on one second
// at a time while the id is already taken. They only have to stay stable and unique within their
// project (a run logs the schedule entry's id; restore finds roots by id).

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace projects {

int32_t NewTimeBasedId(const std::function<bool(int32_t)>& isTaken);

// The id after `id`; past the largest id it wraps to the smallest instead of overflowing.
int32_t NextId(int32_t id);

}  // namespace projects

// The ids of a list being read, handed out one entry at a time: each entry gets the smallest id at
// or above the one it asks for that no earlier entry got. Amortised constant time per entry, so a
// damaged file with thousands of equal or missing ids still reads at once.
class UniqueIdTaker {
public:
    int32_t Take(int32_t wanted);

private:
    // For a taken id, an id above it to look at next; the chains are shortened as they are walked.
    std::unordered_map<uint32_t, uint32_t> m_next;
};
