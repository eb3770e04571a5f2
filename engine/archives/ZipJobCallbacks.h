#pragma once
// The archive layer's callbacks of a job besides its progress sink (ZipWindowSinks.h): the volume
// question, and the hand-over of both to the record's archive for the job's life.

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/zip/ArchiveCallback.h"
#include "engine/archives/ZipJobQuestions.h"

namespace engine {

struct ZipWorkerRecord;
class ZipWindowSink;

// Asks the person for a volume that is not at hand; refusing stops the job's action on that entry.
// A volume the person refused once is refused again without a question for the rest of the job
// (each later entry on it is one the person has already said is not at hand). One class for both
// windows, in place of CZkBkZipViewerSpanCallback and CZkBkZipBrowserSpanCallback.
class ZipJobVolumeCallback : public platform::ArchiveVolumeCallback {
public:
    ZipJobVolumeCallback(ZipWorkerRecord& record, platform::ui::Prompter& prompts) : m_record(record), m_prompts(prompts) {}
    bool OnVolume(uint64_t value) override;
    // The volume last asked for did not come though the person answered OK (the layer stopped
    // asking): it is not asked for again in the job either.
    void LastAskedNotGiven();

private:
    ZipWorkerRecord& m_record;
    platform::ui::Prompter& m_prompts;
    std::set<std::pair<std::string, uint32_t>> m_refused;  // archive path and volume number
};

// The file that holds volume `volume` (from 1) of the archive at `archivePath` when the archive is
// split into files beside each other; "" for a spanned archive (one disk per volume).
std::string SplitVolumeFile(const std::string& archivePath, uint32_t volume);

// Hands a job's callbacks to the record's archive for the job's life and takes them back at its end,
// so the archive never keeps a callback that is gone.
class ZipCallbacksInstalled {
public:
    ZipCallbacksInstalled(ZipWorkerRecord& record, ZipWindowSink* progress, ZipJobVolumeCallback* volumes);
    ~ZipCallbacksInstalled();
    ZipCallbacksInstalled(const ZipCallbacksInstalled&) = delete;
    ZipCallbacksInstalled& operator=(const ZipCallbacksInstalled&) = delete;

private:
    ZipWorkerRecord& m_record;
};

}  // namespace engine
