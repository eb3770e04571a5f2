#include "platform/core/DirectoryListAhead.h"

#include <algorithm>
#include <utility>

#include "platform/core/OpenFileLimit.h"
#include "platform/core/ThreadHeap.h"

namespace platform {

bool DirectoryListing::Next(DirectoryItem& item) {
    if (m_next == m_items.size())
        return false;
    item = std::move(m_items[m_next++]);
    return true;
}

DirectoryListAhead::DirectoryListAhead(std::function<bool()> stopAsked, size_t depth, unsigned helpers)
    : m_owner(Thread::CurrentHandle()),
      m_stopAsked(std::move(stopAsked)),
      m_depth(depth > 0 ? depth : 1) {
    for (unsigned i = 0; i < std::max(helpers, 1u); ++i)
        m_helpers.emplace_back([this] { Work(); });
}

DirectoryListAhead::~DirectoryListAhead() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_helperWake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void DirectoryListAhead::Plan(std::string dir) {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    Planned& planned = m_plan.emplace_back();
    planned.serial = m_planned++;
    planned.dir = std::move(dir);
    if (m_plan.size() <= m_depth)
        m_helperWake.notify_one();
}

std::unique_ptr<DirectoryListing> DirectoryListAhead::Take(const std::string& dir) {
    std::unique_lock lock(m_mutex);
    if (m_plan.empty() || m_plan.front().dir != dir) {
        // The walk went another way than it planned: what was listed for it is of no use.
        m_plan.clear();
        return nullptr;
    }
    Planned& next = m_plan.front();
    while (next.state != State::Listed && next.state != State::CutShort && !(m_ended && next.state == State::Planned)) {
        if (Planned* own = NextToList()) {
            // Rather than wait, this thread lists the next folder nobody lists yet (this one, or one
            // after it that no helper has reached): the threads share the listing.
            ListInto(*own, lock, true);
            continue;
        }
        m_ownerWaiting = true;
        m_ownerWake.wait(lock, [&] {
            return next.state != State::Listing || (m_helpersHolding > 0 && m_owner.SuspendCount() > 0);
        });
        m_ownerWaiting = false;
        if (next.state == State::Listing) {
            // The helpers wait out a pause of this thread: this thread waits it out at its
            // checkpoint, where the pause means to hold it.
            lock.unlock();
            Thread::CheckpointCurrent();
            lock.lock();
        }
    }
    std::unique_ptr<DirectoryListing> listing = std::move(next.listing);
    m_plan.pop_front();
    if (m_plan.size() >= m_depth)
        m_helperWake.notify_one();  // a place for one more listing
    return listing;
}

bool DirectoryListAhead::GiveBack() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_helperWake.notify_all();
    const bool held = !m_helpers.empty();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    return held;
}

DirectoryListAhead::Planned* DirectoryListAhead::NextToList() {
    if (m_ended)
        return nullptr;
    const size_t reach = std::min(m_plan.size(), m_depth);
    for (size_t i = 0; i < reach; ++i) {
        if (m_plan[i].state == State::Planned)
            return &m_plan[i];
    }
    return nullptr;
}

void DirectoryListAhead::ListInto(Planned& planned, std::unique_lock<std::mutex>& lock, bool byOwner) {
    planned.state = State::Listing;
    const uint64_t serial = planned.serial;
    const std::string dir = planned.dir;
    lock.unlock();
    auto listing = std::make_unique<DirectoryListing>();
    const bool whole = List(dir, *listing, byOwner);
    lock.lock();
    // The plan may have been dropped meanwhile, and the folder with it.
    if (!m_plan.empty() && m_plan.front().serial <= serial && serial - m_plan.front().serial < m_plan.size()) {
        Planned& done = m_plan[serial - m_plan.front().serial];
        done.state = whole ? State::Listed : State::CutShort;
        if (whole)
            done.listing = std::move(listing);
    }
    if (!whole)
        m_ended = true;
    if (m_ownerWaiting)
        m_ownerWake.notify_one();
}

void DirectoryListAhead::Work() {
    SetWorkerHeapGrowth();
    std::unique_lock lock(m_mutex);
    for (;;) {
        Planned* next = nullptr;
        m_helperWake.wait(lock, [&] { return m_stop || m_ended || (next = NextToList()) != nullptr; });
        if (m_stop || m_ended)
            return;
        ListInto(*next, lock, false);
    }
}

bool DirectoryListAhead::List(const std::string& dir, DirectoryListing& listing, bool byOwner) {
    DirectoryReader reader;
    if (!reader.Open(dir)) {
        // a folder there was no descriptor to list with is listed by the walk itself, once the
        // helpers have given theirs back
        listing.m_error = reader.GetError();
        return !IsWantOfDescriptors(listing.m_error.SystemCode());
    }
    listing.m_opened = true;
    DirectoryItem item;
    for (;;) {
        if (!MayGoOn(byOwner))
            return false;
        if (!reader.Next(item))
            break;
        listing.m_items.push_back(std::move(item));
    }
    listing.m_error = reader.GetError();
    return true;
}

bool DirectoryListAhead::MayGoOn(bool byOwner) {
    if (m_stop.load() || (m_stopAsked && m_stopAsked()))
        return false;
    if (byOwner)
        return Thread::CheckpointCurrent();
    if (!m_owner.IsSuspendedOrCancelled())
        return true;
    {
        std::lock_guard lock(m_mutex);
        ++m_helpersHolding;
        if (m_ownerWaiting)
            m_ownerWake.notify_one();
    }
    const bool goOn = m_owner.HelperCheckpoint();
    std::lock_guard lock(m_mutex);
    --m_helpersHolding;
    return goOn && !m_stop.load();
}

}  // namespace platform
