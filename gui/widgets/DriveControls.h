#pragma once
// What the windows that edit a drive's properties share (the settings' drive dialog, the project's
// target page): the drive type's picture, the size presets and the reading of a typed size.
// Window thread only.

#include <cstdint>

#include <QIcon>
#include <QString>

#include "platform/core/Drives.h"
#include "platform/core/Error.h"

class QComboBox;
class QStyle;

namespace gui {

// The icon theme's drive picture for the type, else the style's own.
QIcon DriveIcon(const QStyle* style, platform::DriveType type);

// The size presets, as the size lists offer them: "Auto", the floppy capacities in bytes (no-break
// spaces in three of them), 100 MB ... 4.37 GB.
extern const char* const kDriveSizePresets[10];

// Fills an editable size list with the presets, each with its size as item data (0 for "Auto").
void FillDriveSizes(QComboBox* box);
// "Auto" for 0, else the short size form ("650 MB", "1 457 500 bytes").
QString DriveSizeText(int64_t size);
// The size a typed text gives: 0 for "Auto" in any letter case, which only a drive written directly
// may have. Refused with the message for the user: "Auto disk size ENABLED only for directwrite
// disks!", or "Wrong disk size!" for a text that reads as no size.
platform::Result<int64_t> ReadDriveSize(const QString& text, bool directWrite);

}  // namespace gui
