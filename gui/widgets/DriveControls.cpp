/*
 * Carries a drive's size between the text of an editable list and a number of bytes, with 0
 * standing for "Auto" in both directions. FillDriveSizes and ReadDriveSize leave the reading of
 * figures and units to common::ParseSize, and DriveSizeText turns a number back into text.
 */
#include "gui/widgets/DriveControls.h"

#include <QComboBox>
#include <QStyle>

#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"

namespace gui {

const char* const kDriveSizePresets[10] = {
    "         Auto", "    362\u00A0400", "    730\u00A0000", " 1 213 800", " 1 457 500",
    " 2\u00A0915\u00A0200", "     100 MB", "     650 MB", "     700 MB", "    4.37 GB",
};

QIcon DriveIcon(const QStyle* style, platform::DriveType type) {
    switch (type) {
    case platform::DriveType::Removable: return QIcon::fromTheme("drive-removable-media", style->standardIcon(QStyle::SP_DriveFDIcon));
    case platform::DriveType::Fixed: return QIcon::fromTheme("drive-harddisk", style->standardIcon(QStyle::SP_DriveHDIcon));
    case platform::DriveType::CdRom: return QIcon::fromTheme("drive-optical", style->standardIcon(QStyle::SP_DriveCDIcon));
    case platform::DriveType::Remote: return QIcon::fromTheme("folder-remote", style->standardIcon(QStyle::SP_DriveNetIcon));
    // A type without a case of its own gets the style's hard disk picture, with no lookup in the
    // icon theme.
    default: return style->standardIcon(QStyle::SP_DriveHDIcon);
    }
}

void FillDriveSizes(QComboBox* box) {
    box->setEditable(true);
    for (const char* preset : kDriveSizePresets) {
        const QString text = QString::fromUtf8(preset);
        // The presets are padded with blanks, so "Auto" is recognised only after trimming; it gets
        // its 0 without going through the parser.
        box->addItem(text, QVariant::fromValue<qulonglong>(text.trimmed() == "Auto" ? 0 : common::ParseSize(preset)));
    }
}

QString DriveSizeText(int64_t size) {
    return size == 0 ? QStringLiteral("Auto") : QString::fromStdString(common::FormatSizeShort(static_cast<uint64_t>(size)));
}

platform::Result<int64_t> ReadDriveSize(const QString& text, bool directWrite) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("Auto"), Qt::CaseInsensitive) == 0) {
        if (!directWrite)
            return platform::Error("", "", "Auto disk size ENABLED only for directwrite disks!");
        return int64_t{0};
    }
    const auto size = static_cast<int64_t>(common::ParseSize(trimmed.toStdString()));
    // A size of 0 is refused as well: passed on, it would read as "Auto" and get round the
    // directWrite condition above.
    if (size <= 0)
        return platform::Error("", "", "Wrong disk size!");
    return size;
}

}  // namespace gui
