/*
 * Draws a small coloured picture for each state of a row's archive and gives the matching Spanish
 * text. Both functions return an empty value for InArchive.
 */
#include "restore/zipview/ZipArchiveStateIcons.h"

#include <QPainter>
#include <QPixmap>

namespace restore {

namespace {

QIcon DrawStateIcon(ZipRowArchive where) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = where == ZipRowArchive::Current ? QColor(40, 160, 60)
                        : where == ZipRowArchive::Older ? QColor(70, 110, 200)
                                                        : QColor(200, 50, 40);
    painter.setPen(QPen(fill.darker(150), 1));
    painter.setBrush(fill);
    // The half-pixel origin centres the one-pixel outline on pixels: x runs from 2.5 to 13.5.
    painter.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
    painter.setPen(QPen(Qt::white, 2));
    if (where == ZipRowArchive::OlderMissing) {
        painter.drawLine(QPointF(5.5, 5), QPointF(10.5, 11));
        painter.drawLine(QPointF(10.5, 5), QPointF(5.5, 11));
    } else {
        painter.drawLine(QPointF(5, 6), QPointF(11, 6));
        painter.drawLine(QPointF(5, 10), QPointF(11, 10));
    }
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon ArchiveStateIcon(ZipRowArchive where) {
    // Leaving here keeps the pictures undrawn until a row of a chain asks for one.
    if (where == ZipRowArchive::InArchive) return {};
    // Drawn once: the list asks for them for every visible row.
    static const QIcon icons[] = {QIcon(), DrawStateIcon(ZipRowArchive::Current), DrawStateIcon(ZipRowArchive::Older),
                                  DrawStateIcon(ZipRowArchive::OlderMissing)};
    // The enum's value is the index, so the array must keep the enum's order.
    return icons[static_cast<int>(where)];
}

QString ArchiveStateText(ZipRowArchive where) {
    switch (where) {
    case ZipRowArchive::Current: return QStringLiteral("Archivo Actual");
    case ZipRowArchive::Older: return QStringLiteral("Archivo Anterior");
    case ZipRowArchive::OlderMissing: return QStringLiteral("Archivo Anterior Ausente");
    default: return {};
    }
}

}  // namespace restore
