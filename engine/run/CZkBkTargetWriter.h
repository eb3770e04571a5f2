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
// A run that asks nobody (scheduled, command line) never waits for a click: where the next disk
// would be asked for, it stops the archive instead and tells why (GetStopReason).
//
// Everything runs on the run's thread; its message boxes go through the run's prompter.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/discs/CZkBkBurnItem.h"

class CZkBackupThread;
namespace platform {
class ArchiveObject;
}

class CZkBkTargetWriter {
public:
    // Why the writer made the archive layer stop; the run reports it instead of a cancel.
    enum class Stop { None, Cancelled, Failed };

    CZkBkTargetWriter(CZkBackupThread* run, platform::ArchiveObject* archive);
    virtual ~CZkBkTargetWriter();
    CZkBkTargetWriter(const CZkBkTargetWriter&) = delete;
    CZkBkTargetWriter& operator=(const CZkBkTargetWriter&) = delete;

    // The archive layer starts volume `volume` (1 for the first): the part before it is placed,
    // and a full disk is changed. answer: 1 go on, 0 stop the archive.
    void OnNextDisk(int32_t volume, int32_t& answer);
    // Places part `part` (0: the last). True when it is in place, or waits for its batch. newDisk,
    // when given, is set when the part filled its disk or disc.
    bool PlaceArchive(int32_t part, bool* newDisk = nullptr);

    Stop GetStopReason() const { return m_stop; }
    // What stopped the archive, for the log and the notices; empty unless GetStopReason is Failed.
    const std::string& GetStopText() const { return m_stopText; }
    // The parts written since the last disk change.
    const std::vector<CZkBkBurnItem>& GetPartList() const { return m_parts; }

private:
    bool RenamePart(int32_t part, const CZkBkBurnItem& item, bool* newDisk);
    bool BurnParts(int32_t part, const CZkBkBurnItem& item, bool* newDisk);
    // Appends the part; true when it fills the disk in hand (part 0 always does).
    bool AppendPart(int32_t part, const CZkBkBurnItem& item);
    void StartNextDisk(bool* newDisk);
    void ClearParts();
    // The removable disk or the disc the user just put in, made ready to be written.
    void PrepareNewMedium();
    bool IsDriveTarget() const;
    bool IsFixedOrRemoteDrive() const;
    void Say(int level, const std::string& text);
    // Shows a message box and logs it as the run's message boxes are logged.
    bool Confirm(const std::string& text, const std::string& caption, bool error, int answerLevel);

    int32_t m_currentPart = 0;
    platform::ArchiveObject* m_archive;  // kept for the run's sake; nothing here uses it
    CZkBackupThread* m_run;
    std::vector<CZkBkBurnItem> m_parts;
    Stop m_stop = Stop::None;
    std::string m_stopText;
};
