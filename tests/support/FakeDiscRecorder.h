#pragma once
// A recorder that stands for a real CD/DVD writer where the test cannot have one: erasing a
// rewritable disc (libburn's file drives cannot be blanked). It keeps the recorder contract: a
// job started is ended exactly once, on a thread of its own, when the test lets it end.

#include "platform/burn/DiscRecorder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeDiscRecorder : public platform::DiscRecorder {
public:
    // What the disc in the fake drive is like.
    bool ready = true;
    platform::DiscMediaType mediaType = platform::DiscMediaType::CdRw;
    uint32_t capacity = 332800;  // 650 MB
    uint32_t freeSpace = 0;
    bool erasable = true;
    bool jobFails = false;
    int failureCode = 0x5100;  // Erase failure
    std::vector<std::string> devices = {"HL-DT-ST DVDRAM GH24NSD1"};
    // The progress counters a burn shows.
    std::atomic<uint32_t> totalSectors{0}, writtenSectors{0}, imageTotal{0}, imageDone{0}, deviceTotal{0},
        deviceDone{0};

    ~FakeDiscRecorder() override { EndJob(); }

    // Lets a started job end (with failure when jobFails); waits for its completion to return.
    void EndJob() {
        std::thread job;
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
            job = std::move(m_job);
        }
        m_changed.notify_all();
        if (job.joinable())
            job.join();
    }
    int Starts() {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }
    int Completions() {
        std::lock_guard lock(m_mutex);
        return m_completions;
    }
    bool LastQuick() {
        std::lock_guard lock(m_mutex);
        return m_quick;
    }
    int Ejects() {
        std::lock_guard lock(m_mutex);
        return m_ejects;
    }
    int Aborts() {
        std::lock_guard lock(m_mutex);
        return m_aborts;
    }

    int DiscGetDeviceCount() override { return static_cast<int>(devices.size()); }
    std::string DiscGetDeviceName(int index) override {
        return index >= 0 && index < DiscGetDeviceCount() ? devices[static_cast<size_t>(index)] : std::string();
    }
    bool DiscIsReady() override { return ready && !Busy(); }
    platform::DiscMediaType DiscGetMediaType() override {
        return ready ? mediaType : platform::DiscMediaType::Unknown;
    }
    uint32_t DiscGetCapacity() override { return ready ? capacity : 0; }
    uint32_t DiscGetFreeSpace() override { return ready ? freeSpace : 0; }
    bool DiscIsErasable() override { return ready && erasable && !Busy(); }
    bool DiscGetMediumFlag() override { return false; }
    bool DiscStartStopUnit(bool eject) override {
        std::lock_guard lock(m_mutex);
        if (eject)
            ++m_ejects;
        return true;
    }
    void DiscSetOption(int) override {}
    void DiscSetWriteOption(int) override {}
    void DiscImageReset() override {}
    bool DiscImageAddFolder(int, const std::string&) override { return true; }
    bool DiscImageAddFile(const std::string&, const std::string&, const std::string&) override { return true; }
    void DiscSetFinalize(bool) override {}
    bool DiscImageLayout() override { return true; }
    bool DiscStartBurn(Completion done) override { return StartJob(std::move(done)); }
    bool DiscStartErase(bool quick, Completion done) override {
        {
            std::lock_guard lock(m_mutex);
            m_quick = quick;
        }
        return StartJob(std::move(done));
    }
    void DiscAbort() override {
        std::lock_guard lock(m_mutex);
        ++m_aborts;
    }
    uint32_t DiscGetTotalSectors() override { return totalSectors; }
    uint32_t DiscGetWrittenSectors() override { return writtenSectors; }
    uint32_t DiscGetImageTotal() override { return imageTotal; }
    uint32_t DiscGetImageDone() override { return imageDone; }
    uint32_t DiscGetDeviceTotal() override { return deviceTotal; }
    uint32_t DiscGetDeviceDone() override { return deviceDone; }
    int DiscTakeLastError() override {
        std::lock_guard lock(m_mutex);
        const int code = m_lastError;
        m_lastError = 0;
        return code;
    }

private:
    bool Busy() {
        std::lock_guard lock(m_mutex);
        return m_busy;
    }
    bool StartJob(Completion done) {
        std::unique_lock lock(m_mutex);
        if (m_busy)
            return false;
        // The previous job's thread ends right after its completion, which may take the lock.
        std::thread previous = std::move(m_job);
        lock.unlock();
        if (previous.joinable())
            previous.join();
        lock.lock();
        m_busy = true;
        m_release = false;
        ++m_starts;
        m_job = std::thread([this, done = std::move(done)] {
            bool failed = false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_release; });
                failed = jobFails;
                if (failed)
                    m_lastError = failureCode;
                m_busy = false;
                ++m_completions;
            }
            done(failed);
        });
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_job;
    bool m_busy = false;
    bool m_release = false;
    bool m_quick = false;
    int m_starts = 0;
    int m_completions = 0;
    int m_ejects = 0;
    int m_aborts = 0;
    int m_lastError = 0;
};

}  // namespace testsupport
