#pragma once
// One erase of a rewritable disc, as the erase window runs it, without the window. The kit erases
// on its own thread and cannot be interrupted; the window moves a bar against the time an erase
// is expected to take.
//
// Threads: everything is called on the window's thread except `ended` (given to Start), called
// once on the kit's thread; it only tells the window to call Finish on its own thread.

#include "engine/discs/DriveFacts.h"
#include "platform/burn/DiscRecorder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class EraseJob {
public:
    static constexpr int kFullEraseMs = 1440000;
    static constexpr int kQuickEraseMs = 180000;

    EraseJob(std::string drive, std::shared_ptr<platform::DiscRecorder> recorder, bool full);

    bool IsFull() const { return m_full; }
    // The time the bar fills in, in milliseconds.
    int ExpectedTime() const { return m_full ? kFullEraseMs : kQuickEraseMs; }

    struct DriveInfo {
        DriveFacts facts;
        std::string capacityText;
        std::string freeText;
    };
    DriveInfo ReadDriveInfo() const;

    enum class Start {
        Started,      // `ended` follows once
        NotErasable,  // nothing to erase on this disc: the result is -1 and the disc was ejected
        Running,      // an erase runs already
    };
    Start StartErase(std::function<void(bool failed)> ended);
    bool IsRunning() const { return m_running; }

    // Takes the end of the erase: sets the result and the message.
    void Finish(bool failed);

    // -3 until an erase starts, -2 while it runs, then 6 erased or -1 failed.
    int Result() const { return m_result; }
    const std::string& MessageText() const { return m_message; }
    const std::string& Drive() const { return m_drive; }

private:
    std::string m_drive;
    std::shared_ptr<platform::DiscRecorder> m_recorder;
    bool m_full;
    int m_result = -3;
    std::atomic<bool> m_running{false};
    std::string m_message;
};

}  // namespace engine
