#pragma once
// A call queued to the thread of a Qt object, for a worker thread that hands the window thread
// what it made. The call, with everything it captured, passes under a std::mutex that both threads
// take: the queue itself goes through Qt's own locks, which a thread checker cannot see, so it
// would take the window's reads for a race with the worker's writes.

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace gui {

// Queues `work` to run on `receiver`'s thread; false (and `work` dropped) when it cannot be queued.
template <class Work>
bool PostQueuedCall(QObject* receiver, Work work) {
    struct Parcel {
        std::mutex lock;
        std::optional<Work> work;
    };
    auto parcel = std::make_shared<Parcel>();
    {
        std::lock_guard hold(parcel->lock);
        parcel->work.emplace(std::move(work));
    }
    return QMetaObject::invokeMethod(
        receiver,
        [parcel] {
            std::optional<Work> taken;
            {
                std::lock_guard hold(parcel->lock);
                if (parcel->work) {
                    taken.emplace(std::move(*parcel->work));
                    parcel->work.reset();
                }
            }
            if (taken)
                (*taken)();
        },
        Qt::QueuedConnection);
}

}  // namespace gui
