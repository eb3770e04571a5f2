#pragma once
// The page of one file-options word (how changed files are found, open and hidden files, the
// compression level): the two groups that the file-type edit dialog, the file-type chooser, the
// project's and folders' option pages and the wizard show. The owner sets the word, loads it with
// SaveData(false) and reads it back after SaveData(true). A save changes only what the controls
// show: bits without a control, and a compression code without an entry that the person left
// alone, come back as they were. Window thread only.

#include <cstdint>

#include "gui/widgets/CPropBkShape.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;

class CPropBkFileOptions : public CPropBkShape {
    Q_OBJECT
public:
    // Control ids.
    enum Control {
        kByDate = 1077,
        kChangeKind = 1030,
        kByContent = 1078,
        kOpenFiles = 1086,
        kHiddenFiles = 1222,
        kCompressionLabel = 1315,
        kCompression = 1311,
        kDetectGroup = 1157,
        kArchiveGroup = 1314,
    };
    // Compression codes (bits 8 to 15 of the word).
    static constexpr uint32_t kCompressionMask = 0xFF00;
    static constexpr uint32_t kStore = 0x100;
    static constexpr uint32_t kNormal = 0x200;
    static constexpr uint32_t kFast = 0x300;
    static constexpr uint32_t kHigh = 0x400;

    // With bit 0 of `optionMask` the compression list offers "Default" (code 0).
    explicit CPropBkFileOptions(QWidget* parent = nullptr, uint16_t optionMask = 0xFFFF);

    // Bits of the word the controls show.
    static constexpr uint32_t kByDateBit = 0x02;
    static constexpr uint32_t kNewerOnlyBit = 0x04;  // with kByDateBit: only a newer file counts as changed
    static constexpr uint32_t kByContentBit = 0x08;
    static constexpr uint32_t kOpenFilesBit = 0x20;
    static constexpr uint32_t kHiddenFilesBit = 0x40;
    static constexpr uint32_t kShownBits =
        kByDateBit | kNewerOnlyBit | kByContentBit | kOpenFilesBit | kHiddenFilesBit | kCompressionMask;

    // True: the controls into uFileOptions; false: uFileOptions into the controls. Always true.
    bool SaveData(bool save) override;

    uint32_t uFileOptions = 0;

protected:
    QCheckBox* OpenFilesCheck() const { return m_openFiles; }
    // Where an owner adds a control of its own below the groups.
    QLayout* OwnerArea() const;

private:
    void FollowByDate();

    uint16_t m_optionMask;
    QCheckBox* m_byDate;
    QComboBox* m_changeKind;
    QCheckBox* m_byContent;
    QCheckBox* m_openFiles;
    QCheckBox* m_hiddenFiles;
    QComboBox* m_compression;
    // The word as loaded: what a save keeps where the controls were left alone.
    uint32_t m_loaded = 0;
    int m_loadedCompressionEntry = -1;
};
