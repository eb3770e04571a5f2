#pragma once
// The listings of the folders a walk will read next, made on helper threads while the walk works on
// the folder before them: the directory reads and the query of each item, most of a walk's time when
// little else is done with each file (an incremental run where nothing changed), overlap the walk's
// own work on the entries, and one another (each helper lists a folder of its own).
//
// The walk plans the folders it will read, in the order it will read them, and takes each listing
// in that order; while the one it wants is not ready, it lists the next folder nobody lists yet
// itself, so that the threads share the listing. At most `depth` folders are listed and not
// taken at once, however long the plan; a listing holds its folder whole (as the walk holds that
// folder's entries anyway). A folder that finds no descriptor free to be listed with is not handed
// out either: nothing more is listed ahead from then on, and the walk, short of descriptors itself,
// has the helpers end and give back theirs (GiveBack) before it lists that folder again. The helpers hold
// while the walk's thread is paused and end at once when that thread is cancelled, when `stopAsked`
// says so or when this object goes. A listing cut short is never handed out: the walk then lists
// that folder itself, as it does a folder taken out of turn.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DirectoryReader.h"
#include "platform/core/Error.h"
#include "platform/core/Thread.h"

namespace platform {

// A folder listed ahead, read back item by item as a DirectoryReader would list it now.
class DirectoryListing {
public:
    // False when the folder could not be listed (GetError() says why).
    bool Opened() const { return m_opened; }
    // The next item; false at the end (GetError() is set when reading the folder failed there).
    bool Next(DirectoryItem& item);
    const Error& GetError() const { return m_error; }

private:
    friend class DirectoryListAhead;
    bool m_opened = false;
    std::vector<DirectoryItem> m_items;
    size_t m_next = 0;
    Error m_error;
};

class DirectoryListAhead {
public:
    static constexpr size_t kDefaultDepth = 16;

    // Made and used on the walk's thread, whose pause and cancel the helpers follow; `stopAsked` (may
    // be empty) is asked before every item, on any of them. The helpers (1 or more) start here.
    explicit DirectoryListAhead(std::function<bool()> stopAsked, size_t depth = kDefaultDepth, unsigned helpers = 1);
    // Ends the helpers once the item each has in hand is queried (or, while the walk's thread is
    // paused, once the pause ends).
    ~DirectoryListAhead();
    DirectoryListAhead(const DirectoryListAhead&) = delete;
    DirectoryListAhead& operator=(const DirectoryListAhead&) = delete;

    // Adds a folder to the plan, after those planned before.
    void Plan(std::string dir);
    // The listing of `dir` when it is the next folder planned and was listed whole (by the helper, or
    // here while the helper lists another); null otherwise, and then the caller lists it itself. A
    // folder taken out of turn drops the plan. While it waits or lists, the walk's thread holds at its
    // checkpoint when paused.
    std::unique_ptr<DirectoryListing> Take(const std::string& dir);
    // For a walk that found no descriptor free: nothing more is listed ahead, and the helpers end
    // once the folder each lists is listed, their descriptors closed. False where no helper was
    // left to end: nothing could be given back.
    bool GiveBack();

private:
    enum class State { Planned, Listing, Listed, CutShort };
    struct Planned {
        uint64_t serial = 0;
        std::string dir;
        State state = State::Planned;
        std::unique_ptr<DirectoryListing> listing;
    };

    void Work();
    // Under m_mutex: the next folder within reach that nobody lists yet, or null.
    Planned* NextToList();
    // Lists a planned folder with m_mutex let go meanwhile, and keeps what came of it.
    void ListInto(Planned& planned, std::unique_lock<std::mutex>& lock, bool byOwner);
    // Lists dir into listing; false when it was cut short.
    bool List(const std::string& dir, DirectoryListing& listing, bool byOwner);
    // Before each item: false when the listing must end. The walk's own thread passes its checkpoint;
    // the helper holds while that thread is paused.
    bool MayGoOn(bool byOwner);

    const ThreadHandle m_owner;
    const std::function<bool()> m_stopAsked;
    const size_t m_depth;

    std::mutex m_mutex;  // guards what follows
    std::condition_variable m_helperWake;
    std::condition_variable m_ownerWake;
    std::deque<Planned> m_plan;
    uint64_t m_planned = 0;
    bool m_ownerWaiting = false;
    unsigned m_helpersHolding = 0;  // helpers waiting out the walk's pause
    bool m_ended = false;          // a listing was cut short: nothing more is listed ahead
    std::atomic<bool> m_stop{false};  // set under m_mutex, read without it before every item

    std::vector<std::thread> m_helpers;
};

}  // namespace platform
