#pragma once
// The controls of one file-options word (how changed files are found, open and hidden files, the
// compression level): the two groups that the file-type edit dialog, the file-type chooser and the
// project pages show. The owner sets the word, shows it with SaveData(false) and reads it back after
// SaveData(true). Window thread only.

#include <cstdint>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

class CPropBkFileOptions : public QWidget {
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

    // True: the controls into uFileOptions; false: uFileOptions into the controls. Always true.
    bool SaveData(bool save);

    uint32_t uFileOptions = 0;

private:
    void FollowByDate();

    uint16_t m_optionMask;
    QCheckBox* m_byDate;
    QComboBox* m_changeKind;
    QCheckBox* m_byContent;
    QCheckBox* m_openFiles;
    QCheckBox* m_hiddenFiles;
    QComboBox* m_compression;
};
