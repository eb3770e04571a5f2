/*
 * Draws a tree node's picture by taking the icon for its kind, from the theme or else from the
 * application's style, and painting the include method's mark over it.
 */
#include "editor/folders/FolderMarks.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "editor/folders/CBkFolderEditorHost.h"

namespace editor {

QIcon FolderNodeIcon(int kind, int includeMethod) {
    const QIcon base = kind == CBkFolderEditorHost::kProjectNode
                           ? QIcon::fromTheme(QStringLiteral("document-properties"),
                                              QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView))
                       : kind == CBkFolderEditorHost::kRootNode
                           ? QIcon::fromTheme(QStringLiteral("drive-harddisk"),
                                              QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
                           : QIcon::fromTheme(QStringLiteral("folder"),
                                              QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    // A value outside 0 to 2, such as -1, returns the icon unpainted and not reduced to 16 by 16.
    if (includeMethod < 0 || includeMethod > 2)
        return base;
    QPixmap picture = base.pixmap(16, 16);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = includeMethod == 2 ? QColor(200, 0, 0) : QColor(0, 140, 0);
    painter.setPen(QPen(colour, 2));
    if (includeMethod == 2) {
        painter.drawLine(9, 9, 15, 15);
        painter.drawLine(15, 9, 9, 15);
    } else {
        // Draws one check for method 0 and two for method 1, 4 pixels apart: the first starts at x
        // = 6, the second at x = 10.
        for (int mark = 0; mark <= includeMethod; ++mark) {
            const int x = 6 + mark * 4;
            painter.drawLine(x, 12, x + 2, 15);
            painter.drawLine(x + 2, 15, x + 6, 9);
        }
    }
    // The painter must let go of the pixmap before the icon is made from it.
    painter.end();
    return QIcon(picture);
}

}  // namespace editor
