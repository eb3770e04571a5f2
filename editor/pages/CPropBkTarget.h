#pragma once
// Where a project's archives go: a removable drive (with the drive's size, direct writing and
// automatic detection), the program's own backup folder, or a folder of the user's choice; and
// whether a local copy of each archive is kept. A sub-page of the project page and of the wizard's
// target page: the host sets `Target` and `bDrvDefaultProp`, loads the page (SaveData(false)), and
// reads both back after a save that accepted. A refused save leaves both as they were.
// Window thread only.

#include <cstdint>

#include <QString>

#include "gui/widgets/CPropBkShape.h"
#include "platform/core/Error.h"
#include "projects/project/CBkProjectTarget.h"

class CZkBkConfig;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPropBkTarget : public CPropBkShape {
    Q_OBJECT
public:
    enum Control {
        kDefaultOptions = 1103,
        kDriveLabel = 1295,
        kDrive = 1080,
        kTypeLabel = 1296,
        kType = 1081,
        kSizeLabel = 1297,
        kSize = 1031,
        kLocalCopy = 1309,
        kDirectWrite = 1083,
        kAutoDetect = 1084,
        kTargetKind = 1291,
        kFolderLabel = 1292,
        kFolder = 1293,
        kBrowse = 1299,
        kNote = 1298,
    };
    // Bits of the kinds mask: the target kinds offered, and the local-copy check.
    static constexpr unsigned kOfferRemovable = 0x01;
    static constexpr unsigned kOfferBackupFolder = 0x02;
    static constexpr unsigned kOfferFolder = 0x04;
    static constexpr unsigned kOfferLocalCopy = 0x80;

    // `config` (the project's own copy, or the wizard's) gives the drives and the backup folder; it
    // must outlive the page, and the page detects drives into it.
    explicit CPropBkTarget(CZkBkConfig* config, QWidget* parent = nullptr, unsigned kindsMask = 0xFFFF);

    // Save: the controls into Target and bDrvDefaultProp; false, saying why, for a size the drive
    // cannot have (only the removable kind has one), or for a changed target that cannot be used
    // (CheckTarget), and then nothing is taken. Load: the other way.
    bool SaveData(bool save) override;

    // Makes the page, whatever kind it shows, at least wide enough for its folder field to show
    // `path` whole (the field at most `limit` pixels wide): the backup folder is shown read-only.
    void MakeRoomForFolder(const QString& path, int limit);

    // What the person is asked for when the target names no drive or no folder; empty when it
    // names one. (Going back in the wizard may leave it missing; going on, or OK, may not.)
    static QString MissingTargetText(const CBkProjectTarget& target);

    // The project's [Drive] block, and "Opciones Default": the drive's configured properties apply.
    CBkProjectTarget Target;
    bool bDrvDefaultProp = false;

private:
    // "...": the folder browser, starting at the typed folder; the chosen one is shown.
    void OnBrowse();
    void FillDriveList();
    void ShowKindControls(int kind);
    void TakeDriveProperties(const QString& drive);
    void ShowDriveProperties();
    void FollowDefaultOptions();
    void FollowAutoDetect();
    void FollowDirectWrite(bool on);
    int SelectedKind() const;
    void Refuse(const QString& text, QWidget* field, const QString& caption);
    // A target as the person changed it: a folder that can be written or made, a removable drive
    // that is chosen and not given more room than its medium has.
    static platform::Status CheckTarget(const CBkProjectTarget& target);

    CZkBkConfig* m_config;
    unsigned m_kindsMask;
    // Target as the last load gave it.
    CBkProjectTarget m_loadedTarget;
    int m_shownKind = -1;
    // The drive part shown in the controls: the record's until a drive is chosen in the list.
    CDiskDrive m_drive;
    // The size text as it was shown for m_drive.Size: unchanged, it stands for that size exactly.
    QString m_shownSizeText;
    // The folder of the folder kind as typed, kept while another kind is shown.
    QString m_typedFolder;

    QCheckBox* m_defaultOptions;
    QLabel* m_driveLabel;
    QComboBox* m_driveList;
    QLabel* m_typeLabel;
    QLineEdit* m_type;
    QLabel* m_sizeLabel;
    QComboBox* m_size;
    QCheckBox* m_localCopy;
    QCheckBox* m_directWrite;
    QCheckBox* m_autoDetect;
    QComboBox* m_kind;
    QLabel* m_folderLabel;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QLabel* m_note;
};
