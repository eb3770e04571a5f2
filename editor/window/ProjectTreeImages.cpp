/*
 * Builds the tree's 16 by 16 icons and keeps each one in m_made under its three numbers. On a
 * miss, Icon has Base choose a picture for the normal and the selected state, and WithMark paints
 * it on a clear pixmap, with DrawMark on top when the include method has a mark. Entries are not
 * dropped while the object lives, so a later change of theme does not reach icons already made.
 */
#include "editor/window/ProjectTreeImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int kExtent = ProjectTreeImages::kExtent;

QIcon ThemeOr(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// The include method's mark in the lower-left quarter: a funnel for the listed types, a tick for all
// files, a red cross for a disabled folder.
void DrawMark(QPainter& painter, int includeMethod) {
    // With kExtent 16 the plate starts at (0, 7) and is 9 wide and 9 high, so it ends at (9, 16),
    // the picture's lower-left corner.
    const QRectF box(0, kExtent / 2.0 - 1, kExtent / 2.0 + 1, kExtent / 2.0 + 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 2, 2);
    switch (includeMethod) {
    case 0: {
        QPainterPath funnel;
        funnel.moveTo(box.left() + 1.5, box.top() + 1.5);
        funnel.lineTo(box.right() - 1.5, box.top() + 1.5);
        // The box's centre is (4.5, 11.5), so the stem runs from x 3.7 to 5.3 and its foot is
        // slanted.
        funnel.lineTo(box.center().x() + 0.8, box.center().y() + 0.5);
        funnel.lineTo(box.center().x() + 0.8, box.bottom() - 1);
        funnel.lineTo(box.center().x() - 0.8, box.bottom() - 1.8);
        funnel.lineTo(box.center().x() - 0.8, box.center().y() + 0.5);
        funnel.closeSubpath();
        // Without this the plate's white pen would outline the funnel and eat into its thin stem.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
        painter.drawPath(funnel);
        break;
    }
    case 1:
        painter.setPen(QPen(QColor(0x1a, 0x8f, 0x2a), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(box.left() + 2, box.center().y()),
                                        QPointF(box.center().x() - 0.5, box.bottom() - 2),
                                        QPointF(box.right() - 1.5, box.top() + 1.5)}));
        break;
    case 2:
        painter.setPen(QPen(QColor(0xcc, 0x1f, 0x1f), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.left() + 2, box.top() + 2), QPointF(box.right() - 2, box.bottom() - 2));
        painter.drawLine(QPointF(box.left() + 2, box.bottom() - 2), QPointF(box.right() - 2, box.top() + 2));
        break;
    default:
        break;
    }
}

QPixmap WithMark(const QIcon& base, int includeMethod, QIcon::Mode mode) {
    QPixmap pixmap(kExtent, kExtent);
    // A new QPixmap has undefined contents; the clear fill keeps the background around the picture
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    base.paint(&painter, QRect(0, 0, kExtent, kExtent), Qt::AlignCenter, mode);
    // Any other number, such as -1, skips the white plate too, not just the sign on it.
    if (includeMethod >= 0 && includeMethod <= 2)
        DrawMark(painter, includeMethod);
    return pixmap;
}

}  // namespace

QIcon ProjectTreeImages::Base(int image) const {
    switch (image) {
    case kAddRoot:
        return ThemeOr("folder-new", QStyle::SP_FileDialogNewFolder);
    case kFolderOpen:
        return ThemeOr("folder-open", QStyle::SP_DirOpenIcon);
    case kRoot:
    case kRootOpen:
        return ThemeOr("drive-harddisk", QStyle::SP_DriveHDIcon);
    case kListedOnly:
    case kListedOnlyOpen: {
        // A folder that is not on disk: the folder picture, faded.
        const QIcon folder = ThemeOr(image == kListedOnly ? "folder" : "folder-open",
                                     image == kListedOnly ? QStyle::SP_DirClosedIcon : QStyle::SP_DirOpenIcon);
        // The disabled look is stored as the new icon's normal pixmap, because WithMark asks for
        // the Normal mode and would otherwise get the unfaded folder.
        QIcon faded;
        faded.addPixmap(folder.pixmap(kExtent, kExtent, QIcon::Disabled));
        return faded;
    }
    case kFolder:
    default:
        return ThemeOr("folder", QStyle::SP_DirClosedIcon);
    }
}

QIcon ProjectTreeImages::Icon(int image, int selectedImage, int includeMethod) {
    const auto key = std::make_tuple(image, selectedImage, includeMethod);
    if (const auto found = m_made.find(key); found != m_made.end())
        return found->second;
    QIcon icon;
    icon.addPixmap(WithMark(Base(image), includeMethod, QIcon::Normal), QIcon::Normal);
    // Painted in Normal mode as well, so selection changes the picture and not its tint.
    icon.addPixmap(WithMark(Base(selectedImage), includeMethod, QIcon::Normal), QIcon::Selected);
    m_made.emplace(key, icon);
    return icon;
}
