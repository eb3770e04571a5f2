#pragma once
// What the target writer needs of the run it writes for: the run's log and its user, the removable
// drive or the disc recorder in hand, and the counts the run publishes. The run's target
// (CZkBkRunTarget) is the one a run gives its writer; tests give the writer one of their own.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class DiscRecorder;
}
namespace platform::ui {
class Prompter;
}

class CZkBkTargetMedia {
public:
    virtual ~CZkBkTargetMedia() = default;

    // A line of the run's log at `level` (0 general ... 4 failure), written out at once.
    virtual void Say(int level, const std::string& text) = 0;
    // Scheduled and command-line runs: nobody is there to answer or to change a disk.
    virtual bool IsUnattended() const = 0;
    // Who shows the writer's questions.
    virtual std::shared_ptr<platform::ui::Prompter> Prompter() const = 0;

    // A removable drive: whether a medium is in it (then measured); its current mount point with a
    // trailing "/", empty when it is not mounted; the erase offers for the medium in hand, false
    // when an erase was tried and did not succeed (a Cancel ends the run by the run's exception).
    virtual bool ReadTargetVolumeInfo() = 0;
    virtual std::string MediumRoot() const = 0;
    virtual bool EraseRemovableTarget() = 0;
    // A disc: whether the recorder holds one that can be written or erased (then measured); the
    // erase offers for it, false when an erase was tried and did not succeed.
    virtual bool HasWritableDisc() = 0;
    virtual bool EraseDiscTarget() = 0;
    // A burned disc target's recorder and its index in the machine's list (none for the other
    // kinds); once the burning is over the recorder goes.
    virtual std::shared_ptr<platform::DiscRecorder> Recorder() const { return nullptr; }
    virtual int32_t RecorderIndex() const { return -1; }
    virtual void ReleaseRecorder() {}
    // The medium's size and free space as last measured (bytes).
    virtual int64_t MediumSize() const = 0;
    virtual int64_t MediumFreeSpace() const = 0;

    // The file and byte counts the run published last.
    virtual void PublishedCounts(int64_t& files, int64_t& bytes) const = 0;
    // Whether the user asked the run to stop (a burn in progress ends then).
    virtual bool IsStopRequested() const = 0;
};
