#pragma once
// The properties window of one file or folder: what the desktop's file manager tells about it
// (name, type, folder, size, times, owner and permissions), read once when the window opens.
// Modeless; it deletes itself when closed. Window thread only.

#include <QDialog>
#include <QFileInfo>

namespace gui {

class FilePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    FilePropertiesDialog(const QFileInfo& file, QWidget* owner);
};

}  // namespace gui
