#include "restore/zipview/ZipRecordList.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "restore/zipview/ZipRecordModel.h"
#include "restore/zipview/ZipRowSelection.h"

namespace restore {
namespace {

// Draws a cell as chosen when its record is.
class ChosenRowDelegate : public QStyledItemDelegate {
public:
    ChosenRowDelegate(const ZipRowSelection* selection, QObject* parent)
        : QStyledItemDelegate(parent), m_selection(selection) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        cell.state.setFlag(QStyle::State_Selected, m_selection->IsChosen(index.row()));
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    const ZipRowSelection* m_selection;
};

}  // namespace

ZipRecordList::ZipRecordList(ZipRecordModel* model, QWidget* parent) : QTableView(parent), m_model(model) {
    setModel(model);
    QItemSelectionModel* first = selectionModel();
    m_selection = new ZipRowSelection(model, this);
    setSelectionModel(m_selection);
    delete first;
    setItemDelegate(new ChosenRowDelegate(m_selection, this));
    // the table learns of no changed rows (selectionChanged names none): each change is drawn whole
    connect(m_selection, &QItemSelectionModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
}

void ZipRecordList::clearSelection() { m_selection->clearSelection(); }

void ZipRecordList::keyboardSearch(const QString& search) {
    const int rows = m_model->rowCount();
    if (rows == 0) return;
    const QModelIndex current = currentIndex();
    const bool goingOn = m_typedTime.isValid() && !search.isEmpty() &&
                         m_typedTime.elapsed() <= QApplication::keyboardInputInterval();
    m_typedTime.start();
    // a new search begins after the current row; a search typed on begins at it
    bool skipRow = false;
    if (goingOn) {
        m_typed += search;
    } else {
        m_typed = search;
        skipRow = current.isValid();
    }
    // the same key again and again: the next row that begins with it
    QString text = m_typed;
    if (text.size() > 1 && text.count(text.back()) == text.size()) {
        text = text.left(1);
        skipRow = true;
    }
    int from = current.isValid() ? current.row() : 0;
    if (skipRow) from = (from + 1) % rows;
    const int found = m_model->FindRow(text, from);
    if (found >= 0) setCurrentIndex(m_model->index(found, current.isValid() ? current.column() : 0));
}

void ZipRecordList::mousePressEvent(QMouseEvent* event) {
    m_pressed = indexAt(event->position().toPoint());
    m_ctrlDrag = QItemSelectionModel::NoUpdate;
    QTableView::mousePressEvent(event);
}

void ZipRecordList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    m_ctrlDrag = QItemSelectionModel::NoUpdate;
}

QItemSelectionModel::SelectionFlags ZipRecordList::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    using Flags = QItemSelectionModel::SelectionFlags;
    Flags command = QTableView::selectionCommand(index, event);
    if (!event || selectionMode() != ExtendedSelection) return command;
    // The base class answered as if no row were chosen: where a chosen row would change its
    // answer, answer here.
    const Qt::KeyboardModifiers modifiers = event->isInputEvent()
                                                ? static_cast<const QInputEvent*>(event)->modifiers()
                                                : QGuiApplication::keyboardModifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool chosen = index.isValid() && m_selection->IsChosen(index.row());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // a press on a chosen row changes nothing until the release (which may be a drag's)
        if (!shift && !ctrl && chosen) return QItemSelectionModel::NoUpdate;
        if (command & QItemSelectionModel::Toggle) {
            // Ctrl+press: the row is let go or chosen, and a drag does the same to the rows it meets
            m_ctrlDrag = chosen ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
            return (command & ~Flags(QItemSelectionModel::Toggle)) | m_ctrlDrag;
        }
        return command;
    }
    case QEvent::MouseMove:
        if (m_ctrlDrag != QItemSelectionModel::NoUpdate && (command & QItemSelectionModel::Toggle))
            return (command & ~Flags(QItemSelectionModel::Toggle)) | m_ctrlDrag;
        return command;
    case QEvent::MouseButtonRelease: {
        const bool right = static_cast<const QMouseEvent*>(event)->button() & Qt::RightButton;
        // the release of a plain press on a chosen row: that row alone stays chosen
        if (chosen && index == m_pressed && state() != DragSelectingState && !shift && !ctrl && !right)
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        return command;
    }
    default: return command;
    }
}

}  // namespace restore
