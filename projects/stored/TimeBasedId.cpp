/*
 * Finds free 32-bit ids by stepping upwards from a wanted one, either asking the caller about each
 * candidate or remembering the ids already handed out.
 */
#include "projects/stored/TimeBasedId.h"

#include <vector>

#include "platform/core/Time.h"

namespace projects {

int32_t NewTimeBasedId(const std::function<bool(int32_t)>& isTaken) {
    auto id = static_cast<int32_t>(platform::Time::Now().Seconds());
    // Ends only if isTaken refuses some id.
    while (isTaken(id))
        id = NextId(id);
    return id;
}

int32_t NextId(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) + 1); }

}  // namespace projects

int32_t UniqueIdTaker::Take(int32_t wanted) {
    // Unsigned, so that "one more" past the largest id wraps instead of overflowing.
    auto id = static_cast<uint32_t>(wanted);
    // Asking for 5 three times gives 5, 6 and 7; the third walk then points both 5 and 6 straight
    // at 7, so the next request for 5 skips 6.
    std::vector<uint32_t> walked;
    for (auto next = m_next.find(id); next != m_next.end(); next = m_next.find(id)) {
        walked.push_back(id);
        id = next->second;
    }
    for (uint32_t taken : walked)
        m_next[taken] = id;
    m_next[id] = id + 1;
    return static_cast<int32_t>(id);
}
