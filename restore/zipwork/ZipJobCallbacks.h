#pragma once
// The archive layer's callbacks of a job: progress of the file in hand into the upper bar and the
// job's band of the lower bar, the stop while the window asks for one, and the volume question.

#include "platform/zip/ArchiveCallback.h"
#include "restore/zipwork/ZipJobPrompts.h"

namespace restore {

struct ZipWorkerRecord;

class ZipJobCallback : public platform::ArchiveActionCallback {
public:
    explicit ZipJobCallback(ZipWorkerRecord& record) : m_record(record) {}

    // The part of the lower bar (0-1000) that the next file covers.
    void SetBand(int low, int high);

    void Init(const std::string& fileInArchive, const std::string& externalFile) override;
    void OnBegin(uint64_t total) override;
    bool OnProgress(uint64_t amount) override;
    void CallbackEnd() override;

private:
    ZipWorkerRecord& m_record;
    int m_low = 0;
    int m_high = 1000;
};

// Asks the person for a volume that is not at hand; refusing stops the job's action.
class ZipJobVolumeCallback : public platform::ArchiveVolumeCallback {
public:
    explicit ZipJobVolumeCallback(ZipJobPrompts& prompts) : m_prompts(prompts) {}
    bool OnVolume(uint64_t value) override;

private:
    ZipJobPrompts& m_prompts;
};

// Hands a job's callbacks to the record's archive for the job's life and takes them back at its end,
// so the archive never keeps a callback that is gone.
class ZipCallbacksInstalled {
public:
    ZipCallbacksInstalled(ZipWorkerRecord& record, ZipJobCallback* progress, ZipJobVolumeCallback* volumes);
    ~ZipCallbacksInstalled();
    ZipCallbacksInstalled(const ZipCallbacksInstalled&) = delete;
    ZipCallbacksInstalled& operator=(const ZipCallbacksInstalled&) = delete;

private:
    ZipWorkerRecord& m_record;
};

}  // namespace restore
