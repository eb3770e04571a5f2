/*
 * Finds a picture for each built-in icon, first by name in the icon theme and otherwise by
 * painting it. GetBuiltInFileIcon takes the name from ThemeName, checks that the theme really
 * yields an image, and falls back on Draw. The shapes are given in 16-unit coordinates, which Draw
 * scales before painting.
 */
#include "gui/icons/BuiltInFileIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "gui/icons/CBkIconCache.h"

namespace gui {

namespace {

const char* ThemeName(BuiltInFileIcon which) {
    switch (which) {
    case BuiltInFileIcon::BlankDocument:
        return "text-x-generic";
    case BuiltInFileIcon::ApplicationWindow:
        return "application-x-executable";
    case BuiltInFileIcon::GearDocument:
        return "text-x-script";
    case BuiltInFileIcon::WarningDocument:
        return "dialog-warning";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// A sheet with a folded corner on a 16-unit grid, scaled to the extent.
void DrawSheet(QPainter& painter) {
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 15);
    sheet.lineTo(3, 15);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), 0.8));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    // The two lines close a triangle with the sheet's slanted edge, which makes the folded corner.
    painter.drawLine(QPointF(10, 1), QPointF(10, 4));
    painter.drawLine(QPointF(10, 4), QPointF(13, 4));
}

QPixmap Draw(BuiltInFileIcon which, int extent) {
    QPixmap pixmap(extent, extent);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At extent 32 the factor is 2, so the sheet's corner (13, 15) lands on pixel (26, 30).
    painter.scale(extent / 16.0, extent / 16.0);
    switch (which) {
    case BuiltInFileIcon::BlankDocument:
        DrawSheet(painter);
        break;
    case BuiltInFileIcon::ApplicationWindow:
        painter.setPen(QPen(QColor(60, 60, 60), 0.8));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5, 2.5, 13, 11));
        painter.fillRect(QRectF(1.5, 2.5, 13, 3), QColor(40, 90, 170));
        break;
    case BuiltInFileIcon::GearDocument:
        DrawSheet(painter);
        painter.setPen(QPen(QColor(80, 80, 80), 1.6, Qt::DotLine));
        // DrawSheet leaves a white brush set; without this the dotted ring would be filled.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(8, 10), 2.6, 2.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(80, 80, 80));
        painter.drawEllipse(QPointF(8, 10), 1.0, 1.0);
        break;
    case BuiltInFileIcon::WarningDocument:
        DrawSheet(painter);
        painter.fillRect(QRectF(7, 5, 2, 6), QColor(200, 20, 20));
        painter.fillRect(QRectF(7, 12, 2, 2), QColor(200, 20, 20));
        break;
    }
    return pixmap;
}

}  // namespace

QIcon GetBuiltInFileIcon(BuiltInFileIcon which, int extent) {
    // Must come before fromTheme, which searches the theme and paths set up here.
    CBkIconCache::EnsureIconTheme();
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(ThemeName(which)));
    // An icon found by name may still have no image to give, so the pixmap is tested as well.
    if (!themed.isNull() && !themed.pixmap(extent, extent).isNull())
        return themed;
    return QIcon(Draw(which, extent));
}

}  // namespace gui
