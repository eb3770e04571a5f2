#pragma once
// The slots of the task limit: how many scheduled runs may work at once. The limit can change at
// any time (a configuration apply); slots taken stay taken and count against the new limit, so a
// lower limit lets no new run go until enough runs have given theirs back.
//
// A run waiting for a slot is woken by a slot given back, a raised limit or its stop request. It
// takes a slot only while it is not held (paused): a paused run leaves the slot to the others and
// waits again once resumed.

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/core/Sync.h"

class CBkTaskSlots {
public:
    explicit CBkTaskSlots(int limit) : m_limit(limit) {}
    CBkTaskSlots(const CBkTaskSlots&) = delete;
    CBkTaskSlots& operator=(const CBkTaskSlots&) = delete;

    enum class Wait { Taken, Stopped, Held };
    // Waits until a slot is free or `stop` is set. Stopped: `stop` is set and nothing was taken.
    // Held: a slot was free but `isHeld` said the waiter is paused, and nothing was taken (wait at
    // the pause, then ask again).
    Wait Take(platform::Event& stop, const std::function<bool()>& isHeld = {});
    void Release();

    void SetLimit(int limit);
    int GetLimit() const;
    int GetTaken() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_limit;
    int m_taken = 0;
};
