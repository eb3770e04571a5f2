#include "platform/core/ExclusiveReadAhead.h"

#include <cerrno>
#include <exception>

#include "platform/core/ThreadHeap.h"

namespace platform {

ExclusiveReadAhead::ExclusiveReadAhead(size_t depth)
    : m_slots((depth > 0 ? depth : 1) + 1), m_wakeAt(m_slots.size() / 2), m_helper([this] { Work(); }) {}

ExclusiveReadAhead::~ExclusiveReadAhead() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_helperWake.notify_one();
    m_helper.join();
}

// The ring has one slot more than the depth: the last outcome taken keeps its own.
bool ExclusiveReadAhead::HasRoom() const { return Pending() < m_slots.size() - 1; }

size_t ExclusiveReadAhead::Pending() const { return m_queued.load(std::memory_order_relaxed) - m_taken; }

void ExclusiveReadAhead::Queue(std::string path, FileInFolder at) {
    const size_t queued = m_queued.load(std::memory_order_relaxed) + 1;
    Tested& slot = m_slots[(queued - 1) % m_slots.size()];
    slot.path = std::move(path);
    slot.at = std::move(at);
    m_queued.store(queued);
    // A sleeping helper is woken for half a ring at a time, not for each path.
    if (m_helperSleeping.load() && queued - m_tested.load() >= m_wakeAt) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_helperWake.notify_one();
    }
}

ExclusiveReadAhead::Tested& ExclusiveReadAhead::Take() {
    const size_t index = m_taken;
    if (m_tested.load() <= index) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_ownerWaiting.store(true);
        m_urgent = true;
        m_helperWake.notify_one();
        m_ownerWake.wait(hold, [&] { return m_tested.load() > index; });
        m_ownerWaiting.store(false);
    }
    ++m_taken;
    return m_slots[index % m_slots.size()];
}

void ExclusiveReadAhead::Test(Tested& slot) {
    slot.file.fd.Reset();  // the file of this slot's last round, which its owner is done with
    slot.step = ExclusiveReadStep::Open;
    try {
        slot.status = OpenExclusiveRead(slot.at, slot.path, slot.file, &slot.step);
    } catch (const std::exception&) {
        slot.file.fd.Reset();
        slot.status = Error("opening", slot.path, ENOMEM);
    }
}

void ExclusiveReadAhead::Work() {
    SetWorkerHeapGrowth();
    // The sleeping flags and the counts are read crosswise (each side sets its own flag, then reads
    // the other's count): sequentially consistent, so that at least one side sees the other and a
    // wake-up is never lost.
    size_t tested = 0;
    for (;;) {
        if (tested < m_queued.load()) {
            Test(m_slots[tested % m_slots.size()]);
            m_tested.store(++tested);
            if (m_ownerWaiting.load()) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_ownerWake.notify_one();
            }
            if (m_stop.load(std::memory_order_relaxed))
                return;
            continue;
        }
        std::unique_lock<std::mutex> hold(m_lock);
        m_helperSleeping.store(true);
        m_helperWake.wait(hold, [&] { return m_stop || m_urgent || m_queued.load() - tested >= m_wakeAt; });
        m_helperSleeping.store(false);
        m_urgent = false;
        if (m_stop)
            return;
    }
}

}  // namespace platform
