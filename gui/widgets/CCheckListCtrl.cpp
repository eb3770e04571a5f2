/*
 * Shows rows with tick boxes and reports changed ticks to one listener. Clicks and the space bar
 * go through ToggleItem, which like CheckAll sets rows with SetRowState first and calls
 * TellListener after, so the listener reads the new states. The delegate draws the rows and knows
 * where a box lies; mouseReleaseEvent asks it for that rectangle to tell a click on the box from
 * one on the text. m_checksOn gates both the drawing and these changes, while the states stay in
 * the items.
 */
#include "gui/widgets/CCheckListCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Draws the rows as usual, without the box while the boxes are off, and leaves every toggle to the
// list: Qt's own toggling would bypass the listener.
class CheckListDelegate : public QStyledItemDelegate {
public:
    explicit CheckListDelegate(CCheckListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }

    // Where the row's box is drawn; empty when it has none.
    QRect BoxRect(QStyleOptionViewItem option, const QModelIndex& index) const {
        // Runs the override below, so while the boxes are off the indicator flag is already gone
        // and the rectangle is empty.
        initStyleOption(&option, index);
        if (!(option.features & QStyleOptionViewItem::HasCheckIndicator))
            return QRect();
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : nullptr;
        return style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget) : QRect();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_list->IsCheckEnabled())
            option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    CCheckListCtrl* m_list;
};

}  // namespace

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new CheckListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
}

void CCheckListCtrl::SetCheckEnabled(bool on) {
    m_checksOn = on;
    // A box takes up room beside the text, so the rows need a new layout as well as a repaint.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int CCheckListCtrl::GetCheckState(int row) const {
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item)
        return kNoCheck;
    const QVariant state = item->data(0, Qt::CheckStateRole);
    if (!state.isValid())
        return kNoCheck;
    return state.toInt() == Qt::Checked ? kChecked : kUnchecked;
}

bool CCheckListCtrl::CheckAll(int state) {
    if (!m_checksOn)
        return false;
    bool anySet = false;
    // SetRowState stands left of the || on purpose: the other way round, the first row set would
    // short-circuit the call for all later rows.
    for (int row = 0; row < topLevelItemCount(); ++row)
        anySet = SetRowState(row, state) || anySet;
    TellListener();
    return anySet;
}

bool CCheckListCtrl::ToggleItem(int row, int state) {
    // Of the missing rows just -1 stops here: row 99 of a 5-row list passes, sets nothing and
    // still reaches the listener.
    if (!m_checksOn || row == -1 || state < kToggle || state > kChecked)
        return false;
    const bool set = SetRowState(row, state);
    TellListener();
    return set;
}

int CCheckListCtrl::GetCheckedCount() const {
    int count = 0;
    for (int row = 0; row < topLevelItemCount(); ++row)
        count += GetCheckState(row) == kChecked ? 1 : 0;
    return count;
}

bool CCheckListCtrl::SetRowState(int row, int state) {
    QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item)
        return false;
    // States 0, 1 and 2 become 1, 2 and 1, so toggling a row without a box gives it an unticked
    // one.
    if (state == kToggle)
        state = GetCheckState(row) == kUnchecked ? kChecked : kUnchecked;
    item->setCheckState(0, state == kChecked ? Qt::Checked : Qt::Unchecked);
    return true;
}

void CCheckListCtrl::TellListener() {
    if (m_listener)
        m_listener->OnCheckChanged();
}

void CCheckListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (!m_checksOn || event->button() != Qt::LeftButton)
        return;
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (!hit.isValid())
        return;
    const QModelIndex first = hit.siblingAtColumn(0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(first);
    const auto* delegate = dynamic_cast<const CheckListDelegate*>(itemDelegateForIndex(first));
    if (delegate && delegate->BoxRect(option, first).contains(event->position().toPoint()))
        ToggleItem(first.row(), kToggle);
}

void CCheckListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && m_checksOn) {
        int firstSelected = -1;
        for (int row = 0; row < topLevelItemCount() && firstSelected < 0; ++row) {
            if (topLevelItem(row)->isSelected())
                firstSelected = row;
        }
        ToggleItem(firstSelected, kToggle);
    }
    // The base class also offers the space key to the delegate, whose editorEvent declines it, so
    // the row is not toggled a second time.
    QTreeWidget::keyPressEvent(event);
}
