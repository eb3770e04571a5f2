#pragma once
// The medium a backup run writes its archive to: a folder's or the backup folder's file system, a
// removable drive, or the disc in a recorder. It holds what the run learns of the medium (its size
// and free space as last measured, the recorder of a burned disc target), checks it for its kind
// and makes the offers to erase the medium before it is written. The run checks it while it names
// its archive; the target writer then owns it, and asks it about every next disk.
//
// A failure or a stop ends the run by the run's own protocol (Owner::RunFailure,
// Owner::RunCancellation) and the run's exception.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/worker/CZkBackupThreadException.h"
#include "engine/run/CZkBkTargetMedia.h"
#include "engine/run/EraseDecision.h"
#include "engine/run/RunArchiveNames.h"

class CBkProject;
class CBkRunControl;
namespace platform {
class DiscRecorder;
}

class CZkBkRunTarget : public CZkBkTargetMedia {
public:
    // What the target needs of the run it belongs to.
    class Owner {
    public:
        virtual ~Owner() = default;
        // A line of the run's log, written out at once.
        virtual void SayInLog(int level, const std::string& text) = 0;
        // The failure protocol with `message` (the failed bit set), and the cancel protocol: each
        // gives back the exception that ends the run, for the target to throw.
        virtual CZkBackupThreadException RunFailure(const std::string& message) = 0;
        virtual CZkBackupThreadException RunCancellation() = 0;
        virtual bool IsUnattended() const = 0;
        virtual std::shared_ptr<platform::ui::Prompter> GetMainWindow() const = 0;
        // The recorders of this machine by their address (libburn's drive address), and the
        // recorder made on one of them.
        virtual std::vector<std::string> ListRecorderAddresses() = 0;
        virtual std::shared_ptr<platform::DiscRecorder> MakeDiscRecorder(const std::string& address) = 0;
    };

    // The project's target and its run control, as the run has them; both outlive the target.
    CZkBkRunTarget(Owner& owner, const CBkProject& project, CBkRunControl& control);
    ~CZkBkRunTarget() override;
    CZkBkRunTarget(const CZkBkRunTarget&) = delete;
    CZkBkRunTarget& operator=(const CZkBkRunTarget&) = delete;

    // The target checked and prepared for its kind, once the run logged its archive's names: a
    // folder made when missing, then measured; the backup folder measured; a disc target's recorder
    // found, a writable or erasable disc in it, the erase offered; a removable disk present, the
    // erase offered, the archive's folder on it made. A failure ends the run.
    void CheckTarget(engine::TargetKind kind, const engine::ArchiveNames& names);
    // Measures the file system that holds (or will hold) the target; false when it cannot be
    // measured (the last measure is kept).
    bool GetTargetDiskSpace();
    // Finds the recorder of a burned disc target by its device and takes it; the run fails when
    // there is none.
    void OpenRecorder();
    // The recorder of a burned disc target and its index among the machine's recorders: what the
    // run found, or what a test gives it.
    void TakeRecorder(std::shared_ptr<platform::DiscRecorder> recorder, int32_t index);
    std::shared_ptr<platform::DiscRecorder> Recorder() const override { return m_recorder; }
    int32_t RecorderIndex() const override { return m_recorderIndex; }
    void ReleaseRecorder() override { m_recorder.reset(); }
    // The medium's size and free space, as measured or as the sizing capped them.
    void SetSpace(int64_t size, int64_t freeSpace);

    // CZkBkTargetMedia.
    void Say(int level, const std::string& text) override { m_owner.SayInLog(level, text); }
    bool IsUnattended() const override { return m_owner.IsUnattended(); }
    std::shared_ptr<platform::ui::Prompter> Prompter() const override { return m_owner.GetMainWindow(); }
    // Presence, size and free space of a drive target's medium; false when it is absent.
    bool ReadTargetVolumeInfo() override;
    // The drive's mount point with a trailing "/"; empty when it is not mounted.
    std::string MediumRoot() const override;
    bool EraseRemovableTarget() override;
    // True when the recorder holds a disc that can be written or erased (then measured).
    bool HasWritableDisc() override;
    bool EraseDiscTarget() override;
    int64_t MediumSize() const override { return m_size; }
    int64_t MediumFreeSpace() const override { return m_freeSpace; }
    void PublishedCounts(int64_t& files, int64_t& bytes) const override;
    bool IsStopRequested() const override;

private:
    bool IsRemovableDrive() const;
    // Measures the disc in the recorder; false when there is none it knows.
    bool GetDiscSpace();
    // Asks "Borrar USB [<drive>]?": true for Yes, false for No; Cancel ends the run.
    bool AskToErase(const std::string& drive);
    // Goes by the erase decision: true when the erase is to start (its start logged), false to
    // keep the medium; a refusal fails the run with `refusal`, a Cancel ends it.
    bool StartErase(engine::EraseChoice choice, const std::string& drive, const std::string& refusal);
    // Logs how an erase ended and measures the medium again; false when it did not erase.
    bool EndErase(int result, const std::string& drive, bool disc);

    Owner& m_owner;
    const CBkProject& m_project;
    CBkRunControl& m_control;
    int64_t m_size = 0;
    int64_t m_freeSpace = 0;
    std::shared_ptr<platform::DiscRecorder> m_recorder;
    int32_t m_recorderIndex = -1;
};
