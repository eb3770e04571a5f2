/*
 * Builds a disc image from a batch of parts and burns it through the recorder, turning the outcome
 * into a result code, an error text and a closing message. Start runs the checks and the image
 * steps on its caller's thread, then hands a completion to the recorder. That completion stores
 * the error text and calls `ended`, after which the owner calls Finish to settle the result and
 * the message. Cancel marks the result, and Finish leaves that mark alone.
 */
#include "engine/discs/BurnJob.h"

#include "common/PathText.h"
#include "engine/discs/DiscTexts.h"

#include <cstdio>

namespace engine {

namespace {

constexpr const char* kRoot = "\\";

// Sectors count 2048 bytes and a MB 1048576, so 768 of 1536 sectors read "1.50/3.00 MB".
std::string Processed(uint32_t written, uint32_t total) {
    char text[96];
    std::snprintf(text, sizeof text, "Processed: %4.2f/%4.2f MB", written * 2048.0 / 1048576.0, total * 2048.0 / 1048576.0);
    return text;
}

}  // namespace

BurnJob::BurnJob(std::shared_ptr<platform::DiscRecorder> recorder, int recorderIndex, std::vector<CZkBkBurnItem> parts,
                 bool finalize)
    : m_recorder(std::move(recorder)), m_recorderIndex(recorderIndex), m_parts(std::move(parts)), m_finalize(finalize) {}

std::string BurnJob::RecorderDescription() const {
    if (m_recorderIndex < 0 || m_recorderIndex >= m_recorder->DiscGetDeviceCount())
        return {};
    return m_recorder->DiscGetDeviceName(m_recorderIndex);
}

void BurnJob::Start(std::function<void(bool failed)> ended) {
    m_result = -3;
    platform::DiscRecorder& recorder = *m_recorder;
    if (!recorder.DiscIsReady()) {
        {
            // The lock ends before `ended` is called, since `ended` may read ErrorText, which
            // takes the same non-recursive mutex.
            std::lock_guard lock(m_errorMutex);
            m_errorText = "DVDBurn - Error(Int) = Device or Disc is not ready";
        }
        ended(true);
        return;
    }
    recorder.DiscImageReset();
    recorder.DiscSetWriteOption(platform::DiscRecorder::kWriteReal);
    // A disc that stays open keeps its earlier sessions' files visible next to the new ones.
    if (!recorder.DiscGetMediumFlag())
        recorder.DiscSetOption(0);
    else if (!recorder.DiscImageAddFolder(0, kRoot))
        return ended(true);
    // A part that cannot be added ends the job before the burn; like the other failed image steps,
    // it adds no error text.
    for (const CZkBkBurnItem& part : m_parts) {
        if (!recorder.DiscImageAddFile(kRoot, part.path, common::GetFileNameExt(part.name)))
            return ended(true);
    }
    recorder.DiscSetFinalize(m_finalize);
    if (!recorder.DiscImageLayout())
        return ended(true);
    // The kit's completion: the error is read on the kit's thread, right when it is known.
    auto done = [this, ended](bool failed) {
        if (failed) {
            const int code = m_recorder->DiscTakeLastError();
            std::string text;
            GetBurnErrorText(code, &text);
            char head[64];
            std::snprintf(head, sizeof head, "DVDBurn - Error (%d) = ", code);
            std::lock_guard lock(m_errorMutex);
            m_errorText = head + text;
        }
        ended(failed);
    };
    // A burn that does not start goes through the same completion, here on the caller's thread, so
    // its error code is read too.
    if (!recorder.DiscStartBurn(done))
        done(true);
}

void BurnJob::Cancel() {
    // Set before the abort, so that a completion the abort brings about finds -2 in place when
    // Finish runs.
    m_result = -2;
    m_recorder->DiscAbort();
}

void BurnJob::Finish(bool failed) {
    if (failed) {
        m_message = "Some errors occured! Try clear drive manually or format it.";
        if (m_result != -2)
            m_result = -1;
    } else {
        m_message = "Success. Disk was burned.";
        if (m_result != -2)
            m_result = 6;
    }
}

std::string BurnJob::ErrorText() const {
    std::lock_guard lock(m_errorMutex);
    return m_errorText;
}

BurnJob::Progress BurnJob::ReadProgress() const {
    platform::DiscRecorder& recorder = *m_recorder;
    Progress progress;
    // The counters are read one after another while the burn goes on, so they may belong to
    // slightly different moments.
    progress.totalSectors = recorder.DiscGetTotalSectors();
    progress.writtenSectors = recorder.DiscGetWrittenSectors();
    progress.imageTotal = recorder.DiscGetImageTotal();
    progress.imageDone = recorder.DiscGetImageDone();
    progress.deviceTotal = recorder.DiscGetDeviceTotal();
    progress.deviceDone = recorder.DiscGetDeviceDone();
    progress.processedText = Processed(progress.writtenSectors, progress.totalSectors);
    return progress;
}

}  // namespace engine
