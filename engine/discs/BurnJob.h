#pragma once
// One burn of a batch of parts, as the burn window runs it, without the window: the image is built
// from the parts and burned on the kit's thread; the window shows the progress and the outcome.
//
// Threads: everything is called on the window's thread except that `ended` (given to Start) is
// called once on the kit's thread, or on the window's thread when the burn ends before it began;
// it only tells the window to call Finish on its own thread.

#include "engine/discs/CZkBkBurnItem.h"
#include "platform/burn/DiscRecorder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class BurnJob {
public:
    BurnJob(std::shared_ptr<platform::DiscRecorder> recorder, int recorderIndex, std::vector<CZkBkBurnItem> parts,
            bool finalize);

    // The recorder's description from the device list; empty for an index outside it.
    std::string RecorderDescription() const;

    // Checks the disc, builds the image and starts the burn. `ended(failed)` follows exactly once.
    void Start(std::function<void(bool failed)> ended);
    // The user's cancel: the burn is aborted and the result stays "cancelled" whatever the kit
    // reports; `ended` still follows.
    void Cancel();
    // Takes the end of the burn: sets the result and the message.
    void Finish(bool failed);

    // -3 until the burn ends; then 6 burned, -1 failed, -2 cancelled by the user.
    int Result() const { return m_result; }
    // The explanation for the caller (the kit's error), empty when there is none.
    std::string ErrorText() const;
    // The text of the window's closing message.
    const std::string& MessageText() const { return m_message; }

    struct Progress {
        uint32_t totalSectors = 0;
        uint32_t writtenSectors = 0;
        uint32_t imageTotal = 0;
        uint32_t imageDone = 0;
        uint32_t deviceTotal = 0;
        uint32_t deviceDone = 0;
        std::string processedText;  // "Processed: 1.50/3.00 MB"
    };
    Progress ReadProgress() const;

private:
    std::shared_ptr<platform::DiscRecorder> m_recorder;
    int m_recorderIndex;
    std::vector<CZkBkBurnItem> m_parts;
    bool m_finalize;
    std::atomic<int> m_result{-3};  // a stop request may cancel from the run's thread
    std::string m_message;
    mutable std::mutex m_errorMutex;  // the error text is written on the kit's thread
    std::string m_errorText;
};

}  // namespace engine
