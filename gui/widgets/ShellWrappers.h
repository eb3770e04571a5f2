#pragma once
// Small helpers around the desktop that the dialogs share: launchers (the desktop's shortcuts),
// a file's properties, opening a file or an address with the desktop's default program, shortening
// a path to a width, images cut from a strip, and focusing one row of a list. Window thread only;
// failures are reported by the results alone, nothing is shown or logged here.

#include <string>

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace gui {

// Writes a desktop launcher (a .desktop file, replaced atomically) at `shortcutPath` that starts
// `target` with `arguments` (a command line; quoted words stay together) in `workingFolder`, named
// after the launcher's file, with `description` as its comment and `iconPath` as its icon. Empty
// texts leave their keys out. A launcher names one icon file, so `iconIndex` has no use here. True
// when the file was written.
bool CreateShortcut(const std::string& target, const std::string& shortcutPath, const std::string& workingFolder,
                    const std::string& arguments, const std::string& description, const std::string& iconPath,
                    int iconIndex);

// Shows a modeless properties window of the file or folder over `owner`. False, with nothing shown,
// when there is no such file.
bool ShowFileProperties(const std::string& path, QWidget* owner);

// Opens a file with the desktop's default program for its type, or an address ("mailto:...",
// "https://...") with the desktop's handler for it. A text starting with '/' is always a file, its
// path's bytes handed on as they are (percent-encoded, whether UTF-8 or not); any other text must
// be an address with a scheme. False when the text is neither or nothing opened it.
bool OpenWithDesktop(const std::string& fileOrAddress);

// Shortens a path to fit a width in the window's font, keeping its start and its file name with
// "..." between ("/home/ann/.../report.txt"). Tries `startWidth`, then wider by `step` pixels while
// the width stays within `maxWidth` (a start above the maximum is tried once). True, with `text`
// replaced, when a width fit; false with `text` unchanged when even ".../name" fits none.
bool CompactPathText(const QWidget* window, std::string& text, int startWidth, int maxWidth, int step);

// Cuts a strip of images (a bitmap file or Qt resource, each image `imageSize`, side by side) into
// `images`, the pixels of the mask colour made transparent. Nothing when the bitmap cannot be read.
void AddBitmapToImageList(QList<QPixmap>& images, const QString& bitmapPath, QColor maskColour,
                          QSize imageSize = QSize(16, 16));

// Selects a row (keeping other selected rows), makes it the current row and scrolls it into view.
// False when the list has no such row.
bool SetListItemFocus(QAbstractItemView* list, int row);

}  // namespace gui
