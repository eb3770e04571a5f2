#pragma once
// Puts each finished volume ("part") of a run's archive where it belongs. The archive is written
// under a temporary name; a split archive's volumes are named ".z01" on, the last ".zip".
//   - a folder or the program's backup folder: each part is renamed to its final name;
//   - a removable drive: the same on the disk, counting the parts the disk holds; a full disk asks
//     for the next one;
//   - a CD/DVD: the parts wait in the temporary folder and are burned in batches, one per disc.
// Driven by the volume callback (OnNextDisk, whenever the archive layer starts a new volume) and by
// the closing stage (PlaceArchive of part 0 once the archive is closed).
//
// The writer owns the disk state: the disk being filled, the parts on it, the parts it placed. A
// volume and its folder are flushed to the disk before the volume is placed, so that neither a
// disk change nor the catalogue that the run then replaces is ever ahead of the archive's bytes.
// A disk that holds a volume of this run is never taken as the next disk (it is asked for again);
// a removable disk is found at its mount point of the moment, and the archive follows it there.
//
// A run that asks nobody (scheduled, command line) never waits for a click: where the next disk
// would be asked for, it stops the archive instead and tells why (GetStopReason).
//
// Everything runs on the run's thread; its message boxes go through the media's prompter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/discs/CZkBkBurnItem.h"
#include "engine/run/CZkBkTargetMedia.h"
#include "engine/run/RunArchiveNames.h"
#include "engine/run/VolumeSizing.h"
#include "platform/core/Time.h"

// What the run decided about its target before the archive opens.
struct CZkBkTargetPlan {
    engine::TargetKind kind = engine::TargetKind::LocalDisk;
    // A drive target on a fixed or network drive: one disk that is never changed.
    bool fixedOrRemote = false;
    engine::ArchiveNames names;
    // The mount point (with a trailing "/") the names were made under: a removable disk mounted
    // elsewhere later takes them below its own.
    std::string driveRoot;
    engine::VolumeSizing sizing;
    // When the run named its archive: the time the names tell, and the notices'.
    platform::Time namingTime = platform::Time::Empty();
};

class CZkBkTargetWriter {
public:
    // Why the writer made the archive layer stop; the run reports it instead of a cancel.
    enum class Stop { None, Cancelled, Failed };

    CZkBkTargetWriter(std::unique_ptr<CZkBkTargetMedia> media, CZkBkTargetPlan plan);
    virtual ~CZkBkTargetWriter();
    CZkBkTargetWriter(const CZkBkTargetWriter&) = delete;
    CZkBkTargetWriter& operator=(const CZkBkTargetWriter&) = delete;

    // Before the archive opens: a first disk with no room for a volume takes none, and the next
    // disk is asked for at once (and sized anew). False when the run cannot go on (GetStopReason).
    bool Begin();
    // The archive's names and volume sizing as they stand: a disk change moves the names to the
    // new disk's mount point, and Begin may size the first disk anew.
    const engine::ArchiveNames& Names() const { return m_plan.names; }
    const engine::VolumeSizing& Sizing() const { return m_plan.sizing; }

    // The archive layer starts volume `volume` (1 for the first): the part before it is placed,
    // and a full disk is changed. answer: 1 go on, 0 stop the archive. movedArchivePath is set to
    // the temporary archive's path on the new disk when it is mounted elsewhere than the last one.
    void OnNextDisk(int32_t volume, int32_t& answer, std::string& movedArchivePath);
    // Places part `part` (0: the last). True when it is in place, or waits for its batch. newDisk,
    // when given, is set when the part filled its disk or disc.
    bool PlaceArchive(int32_t part, bool* newDisk = nullptr);

    // A run that did not end with its archive in place: removes the parts it placed on the disk in
    // hand (or in the target folder) and the parts waiting for their disc. False when one is left.
    bool RemoveUnplaced();
    // Deletes the parts waiting for their disc and empties the part list; false when one is left.
    bool DeleteTempFiles();
    // Deletes the archive written under the temporary name, with all its volumes (where the disk in
    // hand holds them); true when none is left, also when there was none.
    bool DeleteArchive();
    // The burning is over: the disc recorder goes.
    void ReleaseRecorder() { m_media->ReleaseRecorder(); }

    Stop GetStopReason() const { return m_stop; }
    // What stopped the archive, for the log and the notices; empty unless GetStopReason is Failed.
    const std::string& GetStopText() const { return m_stopText; }
    // The parts written since the last disk change.
    const std::vector<CZkBkBurnItem>& GetPartList() const { return m_parts; }
    // The disk or disc being filled, 1 for the first.
    int32_t GetDiskNumber() const { return m_diskNumber; }

private:
    bool IsDriveTarget() const;
    bool IsDisc() const { return m_plan.kind == engine::TargetKind::BurnedDisc; }
    // A drive target whose disks are changed by the user.
    bool ChangesDisks() const { return IsDriveTarget() && !m_plan.fixedOrRemote; }
    bool RenamePart(int32_t part, const CZkBkBurnItem& item, bool* newDisk);
    bool BurnParts(int32_t part, const CZkBkBurnItem& item, bool* newDisk);
    // Appends the part; true when it fills the disk in hand (part 0 always does).
    bool AppendPart(int32_t part, const CZkBkBurnItem& item);
    void StartNextDisk(bool* newDisk);
    // Asks for disk m_diskNumber until one is in that holds no volume of this run, and makes it
    // ready; false when the run cannot go on (the stop reason set).
    bool ChangeDisk();
    // Why the medium now in hand cannot be the next disk; empty when it can.
    std::string RefuseMedium();
    // `path` below the medium's mount point of the moment (unchanged when it has none).
    std::string OnMediumNow(const std::string& path) const;
    // The removable disk or the disc the user just put in, made ready to be written.
    void PrepareNewMedium();
    void RememberBurnedDisc();
    // Shows a message box and logs it as the run's message boxes are logged.
    bool Confirm(const std::string& text, const std::string& caption, bool error, int answerLevel);

    // What a burned disc of this run looks like to the recorder: a disc left in the drive shows it.
    struct DiscLook {
        int type = 0;
        uint32_t capacity = 0;
        uint32_t freeSpace = 0;
        bool operator==(const DiscLook&) const = default;
    };

    std::unique_ptr<CZkBkTargetMedia> m_media;
    CZkBkTargetPlan m_plan;
    int32_t m_currentPart = 0;
    int32_t m_diskNumber = 1;
    // No part has filled a disk yet: the first disk's count of volumes applies.
    bool m_firstDiskOfArchive = true;
    std::vector<CZkBkBurnItem> m_parts;
    // Final paths of the parts placed on the disk in hand (until another is accepted) or in the
    // target folder.
    std::vector<std::string> m_placed;
    bool m_lastPartPlaced = false;
    std::vector<DiscLook> m_burnedDiscs;
    Stop m_stop = Stop::None;
    std::string m_stopText;
};
