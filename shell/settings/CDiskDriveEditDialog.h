#pragma once
// "Edición de Unidad de Disco": the size, direct write, auto-detect and enabled state of one
// configured drive, and whether it is the default target. OK refuses an automatic size without
// direct write and a size that reads as nothing. Window thread only.

#include <QDialog>

#include "projects/config/CDiskDrive.h"

class QCheckBox;
class QComboBox;

class CDiskDriveEditDialog : public QDialog {
    Q_OBJECT
public:
    enum Control {
        kSize = 1030,
        kDrive = 1086,
        kType = 1081,
        kDirectWrite = 1083,
        kAutoDetect = 1084,
        kEnabled = 1085,
        kUseAsDefault = 1205,
    };
    CDiskDriveEditDialog(const QString& caption, const CDiskDrive& drive, bool useAsDefault, QWidget* owner);

    // After OK: the drive with the size and the three flags taken; the default mark.
    const CDiskDrive& Drive() const { return m_drive; }
    bool UseAsDefault() const { return m_useAsDefault; }

    void accept() override;

private:
    void FollowAutoDetect();
    void Refuse(const QString& text);

    CDiskDrive m_drive;
    bool m_useAsDefault;
    QComboBox* m_size;
    QCheckBox* m_default;
    QCheckBox* m_directWrite;
    QCheckBox* m_autoDetect;
    QCheckBox* m_enabled;
};
