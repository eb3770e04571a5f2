/*
 * Two event filters on a list's viewport do the work, each a child of the view and so deleted with
 * it. One answers tooltip requests over cells whose text is wider than its room by the measure in
 * IsCellCut; the other refits one column when the viewport is resized. Marks left as properties on
 * the view let the query functions tell what was set up, and keep a second ShowCutCellsInToolTips
 * from installing another filter.
 */
#include "gui/widgets/CutCellTips.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

#include "gui/widgets/WindowLayout.h"

namespace gui {
namespace {

constexpr const char* kTipsProperty = "qbCutCellTips";
constexpr const char* kRoomProperty = "qbRoomColumn";

// Shows the whole text of the cut cell under the pointer.
class CutCellTipFilter : public QObject {
public:
    explicit CutCellTipFilter(QAbstractItemView* view) : QObject(view), m_view(view), m_viewport(view->viewport()) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the viewport also has events while the list is being destroyed.
        if (event->type() != QEvent::ToolTip || watched != m_viewport)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;  // the list's own tip, if any
        // The cell's rectangle bounds the tip, so it goes when the pointer moves on to another
        // cell. Over a cell that is not cut, a tip still on show is taken down.
        if (IsCellCut(m_view, index))
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), m_view->viewport(),
                               m_view->visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }

private:
    QAbstractItemView* m_view;
    // Serves only for comparing addresses, so an event that comes during the view's destruction is
    // sorted out without a call on the view.
    const QObject* m_viewport;
};

// Widens a column by the room the others leave, whenever the view's width changes.
class RoomFilter : public QObject {
public:
    RoomFilter(QAbstractItemView* view, int column)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_column(column) {}

    void Fit() {
        QHeaderView* header = HeaderOf(m_view);
        if (!header || m_column >= header->count() || header->isSectionHidden(m_column))
            return;
        // A negative value means that no width is known yet: the first fit takes the column's
        // current one as the floor, unless a resize has set it before.
        if (m_least < 0)
            m_least = header->sectionSize(m_column);
        // With columns of 100, 80 and 120 and the last one fitted, a viewport of 400 gives others
        // 180 and room 220, so the column grows to 220. At a viewport of 250 the room is 70 and
        // the floor of 120 wins.
        const int others = header->length() - header->sectionSize(m_column);
        const int room = m_view->viewport()->width() - others;
        // resizeSection emits sectionResized, which reaches Resized before the call returns.
        // Without the flag each fitted width would become the new floor, and the column could grow
        // but not shrink again.
        m_fitting = true;
        header->resizeSection(m_column, std::max(m_least, room));
        m_fitting = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the viewport also has events while the list is being destroyed.
        if (event->type() == QEvent::Resize && watched == m_viewport)
            Fit();
        return false;
    }

    // A person's resize of the column sets the width below which it does not go.
    void Resized(int section, int size) {
        if (!m_fitting && section == m_column)
            m_least = size;
    }

private:
    QAbstractItemView* m_view;
    const QObject* m_viewport;
    int m_column;
    int m_least = -1;
    bool m_fitting = false;
};

}  // namespace

void ShowCutCellsInToolTips(QAbstractItemView* view) {
    if (!view || ShowsCutCellsInToolTips(view))
        return;
    view->viewport()->installEventFilter(new CutCellTipFilter(view));
    view->setProperty(kTipsProperty, true);
}

bool ShowsCutCellsInToolTips(const QAbstractItemView* view) { return view && view->property(kTipsProperty).toBool(); }

void GiveRoomToColumn(QAbstractItemView* view, int column) {
    QHeaderView* header = HeaderOf(view);
    if (!header)
        return;
    // A stretched last section would claim the same room as the fitted column.
    header->setStretchLastSection(false);
    view->setProperty(kRoomProperty, true);
    // Nothing is fitted yet at this point; the first fit comes with the viewport's next resize
    // event.
    auto* filter = new RoomFilter(view, column);
    view->viewport()->installEventFilter(filter);
    QObject::connect(header, &QHeaderView::sectionResized, filter,
                     [filter](int section, int, int size) { filter->Resized(section, size); });
}

bool FitsAColumnToItsRoom(const QAbstractItemView* view) {
    const QHeaderView* header = view ? HeaderOf(view) : nullptr;
    return header && (header->stretchLastSection() || view->property(kRoomProperty).toBool());
}

bool IsCellCut(const QAbstractItemView* view, const QModelIndex& index) {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    const QRect cell = view->visualRect(index);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = cell;
    option.index = index;
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    // The icon takes its share of the cell; left out, the text's room would come out too wide and
    // a cut text would pass as whole.
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.isValid() && !decoration.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    }
    const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : view->font();
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // the style keeps a margin each side of the text inside that rectangle
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // What lies beyond the viewport's right edge counts as hidden. For a text rectangle from 10 to
    // 109 in a viewport 80 wide, min(109, 79) - 10 + 1 leaves 70 pixels; a margin of 3 on each
    // side makes that 64, so a first line of 65 pixels is cut.
    const int visible = std::min(room.right(), view->viewport()->width() - 1) - room.left() + 1;
    return QFontMetrics(font).horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) > visible - 2 * margin;
}

}  // namespace gui
